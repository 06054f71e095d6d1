/*
 * A request searches the whole pool for its rate and phase; a miss fills the slot at plan_victim
 * in place, so a reference handed out earlier changes once 32 further misses have come round to
 * its slot.
 */
#include "platform/sound/mixer/mixer_plan.h"

#include "platform/sound/mixer/mixer.h"

namespace {

mixer_plan plans[MIXER_PLANS];
u32 plan_victim; // the next made over: they go round in the order they were made
u64 plans_worked_out;

void work_out(mixer_plan* p, u32 rate, u32 phase0) {
    p->rate = rate;
    p->phase0 = phase0;
    p->made = true;
    for (u32 i = 0; i < MIXER_PASS_FRAMES; ++i) {
        // At rate 192 000 the last total is 47 999 + 239 x 192 000 = 45 935 999, well inside 32
        // bits.
        const u32 total = phase0 + i * rate;
        const u32 from = total / MIXER_RATE;
        p->from[i] = s32(from);
        p->weight[i] = mixer_weight(total - from * MIXER_RATE);
        // Reads the from stored just above when i starts an eight.
        p->spread[i] = s32(from) - p->from[i & ~7u];
    }
    ++plans_worked_out;
}

} // namespace

const mixer_plan& mixer_plan_for(u32 rate, u32 phase0) {
    for (const mixer_plan& p : plans)
        if (p.made && p.rate == rate && p.phase0 == phase0) return p;
    mixer_plan* p = &plans[plan_victim];
    plan_victim = (plan_victim + 1) % MIXER_PLANS;
    work_out(p, rate, phase0);
    return *p;
}

u64 mixer_plans_made() {
    return plans_worked_out;
}

void mixer_plans_reset() {
    for (mixer_plan& p : plans)
        p.made = false;
    plan_victim = 0;
    plans_worked_out = 0;
}
