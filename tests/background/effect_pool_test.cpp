// The effect pool: creation, serials, kill and find, the kind tables, the
// per-tick sweep and the view-filtered draw; a seeded random sequence of
// every operation checked against the pool's invariants after each step.
#include "effect/effect.h"
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "render/ordering_table.h"
#include "render/world_draw.h"
#include "support/effect_walk.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <set>

namespace {

// Operations of a module kind that count what the pool asks of them.
struct probe_counts {
    std::array<s32, EFFECT_POOL_SIZE> inits{}, exits{}, mains{}, draws{};
    s32 seen_life = 99, seen_mask = 99;
    s32 set_status = 0; // a main writes this into its own status when non-zero
};
probe_counts probe;

constexpr s32 MODULE_KIND = 40;

void probe_init(effect_entry* e) {
    probe.inits[size_t(e->slot)]++;
    probe.seen_life = e->life;
    probe.seen_mask = e->view_mask;
}
void probe_main(effect_entry* e) {
    probe.mains[size_t(e->slot)]++;
    if (probe.set_status) *effect_status(e) = u8(probe.set_status);
}
void probe_draw(effect_entry* e) {
    probe.draws[size_t(e->slot)]++;
}
void probe_exit(effect_entry* e) {
    probe.exits[size_t(e->slot)]++;
}
const effect_ops probe_ops = {probe_init, probe_main, probe_draw, probe_exit};

class EffectPool : public testing::Test {
  protected:
    void SetUp() override {
        // The ordering table as start-up leaves it: the kinds queue into it.
        alignas(16) static u8 ot_buffer[0x8000];
        ot_pool_init(ot_buffer, sizeof ot_buffer);
        ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
        effect_walk_reset();
        probe = {};
        effect_kind_set(MODULE_KIND, &probe_ops);
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        debug_flags = 0;
        dip_switch = 0;
        draw_layer_mask = 0xffffffff;
        for (camera& c : camera_pool)
            c = camera{};
        camera_current = &camera_pool[0];
        camera_current_id = 0;
    }
    void TearDown() override {
        effect_exit(0);
        effect_kind_set(MODULE_KIND, nullptr);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        camera_current = nullptr;
    }
    static s32 make(s32 life = 0, u16 mask = 0, u32 flags = 0) {
        effect_entry d = {};
        d.kind = MODULE_KIND;
        d.life = life;
        d.view_mask = mask;
        d.flags = flags;
        return effect_create(&d);
    }
    static void tick() {
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
    }
    static void draw_view(s32 cam, bool placed = false) {
        camera_current_id = cam;
        camera_current = &camera_pool[cam];
        camera_current->flags = placed ? CAMERA_FLAG_RESET : 0;
        effect_draw();
        ot_reset();
    }
};

TEST_F(EffectPool, LifecycleEdges) {
    struct row {
        const char* what;
        s32 life;
        u16 mask;
        u32 flags;
        s32 own_status;  // written by the main
        s32 killed;      // killed before the first tick
        s32 mains;       // mains run before the exit
        s32 exit_tick;   // the tick whose main pass runs the exit (1 = first)
    } rows[] = {
        {"endless, all views", 0, 0, 0, 0, 0, 3, 0},
        {"life 1: exit first tick, no main", 1, 0, 0, 0, 0, 0, 1},
        {"life 3", 3, 0, 0, 0, 0, 2, 3},
        {"killed", 0, 0, 0, 0, 1, 0, 1},
        {"own status 3", 0, 0, 0, 3, 0, 1, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        probe.set_status = r.own_status;
        s32 s = make(r.life, r.mask, r.flags);
        ASSERT_EQ(s, 0); // the first serial after init
        EXPECT_EQ(probe.seen_life, r.life);
        EXPECT_EQ(probe.seen_mask, r.mask);
        const effect_entry* e = effect_find(s);
        ASSERT_NE(e, nullptr);
        if (r.life == 0) {
            EXPECT_EQ(e->life, -1);
        }
        if (r.mask == 0) {
            EXPECT_EQ(e->view_mask, 31);
        }
        if (r.killed) {
            effect_kill(s);
            EXPECT_EQ(effect_find(s), e); // found until its exit runs
            draw_view(0);
            EXPECT_EQ(probe.draws[0], 0); // hidden at once
        }
        for (s32 t = 1; t <= 3; ++t) {
            tick();
            bool ended = r.exit_tick != 0 && t >= r.exit_tick;
            EXPECT_EQ(probe.exits[0], ended ? 1 : 0) << "tick " << t;
            EXPECT_EQ(effect_find(s) != nullptr, !ended) << "tick " << t;
            if (!ended && !r.killed) {
                s32 before = probe.draws[0];
                draw_view(0); // still drawn while ending by its own hand
                EXPECT_EQ(probe.draws[0], before + 1);
            }
        }
        EXPECT_EQ(probe.mains[0], r.mains);
        EXPECT_EQ(probe.inits[0], 1);
        TearDown();
    }
}

TEST_F(EffectPool, SerialsWrapAndStaleOnesFindNothing) {
    effect_next_serial = 32767;
    EXPECT_EQ(make(), 32767);
    EXPECT_EQ(make(), 0);
    EXPECT_EQ(effect_find(-1), nullptr);
    effect_kill(-1);
    EXPECT_EQ(effect_walk_count(), 2);
    effect_exit(0);
    EXPECT_EQ(effect_next_serial, 1); // the event's end keeps the counter
    effect_init();
    EXPECT_EQ(make(), 0);
}

TEST_F(EffectPool, FullPoolRefusesAndLeavesTheRestAlone) {
    for (s32 i = 0; i < EFFECT_POOL_SIZE; ++i)
        ASSERT_EQ(make(), i);
    std::vector<u8> before(reinterpret_cast<u8*>(effect_pool),
                           reinterpret_cast<u8*>(effect_pool) + sizeof(effect_pool));
    EXPECT_EQ(make(), -1);
    EXPECT_EQ(std::memcmp(before.data(), effect_pool, before.size()), 0);
    EXPECT_EQ(probe.inits[0], 1);
}

TEST_F(EffectPool, KindsOutsideTheTablesAreRefused) {
    for (s32 kind : {-1, 71, 200, 32767}) {
        effect_entry d = {};
        d.kind = s16(kind);
        EXPECT_EQ(effect_create(&d), -1) << kind;
        effect_kind_set(kind, &probe_ops); // ignored, nothing written out of range
    }
    EXPECT_EQ(effect_walk_count(), 0);
    EXPECT_EQ(effect_create(nullptr), -1);
    // A registered kind removed again runs the empty defaults.
    effect_kind_set(MODULE_KIND, nullptr);
    EXPECT_EQ(make(), 0);
    tick();
    EXPECT_EQ(probe.inits[0] + probe.mains[0], 0);
    effect_kind_set(MODULE_KIND, &probe_ops);
}

TEST_F(EffectPool, ViewsByGameAndCameraPlacement) {
    struct row {
        s32 game;
        s32 cam;
        u16 mask;
        bool drawn;
    } rows[] = {
        {GAME_KIND_CHALLENGE, 0, 1, true}, {GAME_KIND_CHALLENGE, 1, 1, false},
        {GAME_KIND_CHALLENGE, 1, 2, true}, {GAME_KIND_FIGHT, 3, 1, true},
        {GAME_KIND_GOLF, 2, 1, true},      {GAME_KIND_SHOT, 1, 1, true},
        {GAME_KIND_RACE, 1, 1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.game << " cam " << r.cam);
        SetUp();
        mode.game_kind = r.game;
        make(0, r.mask);
        draw_view(r.cam);
        EXPECT_EQ(probe.draws[0], r.drawn ? 1 : 0);
        TearDown();
    }
    // A placement ends flag-16 effects in that view's draw (exit, no draw)
    // and restarts the trail of flag 2, 4 and 8 ones before their draw.
    SetUp();
    s32 ender = make(0, 1, EFFECT_FLAG_END_ON_PLACE);
    s32 trail = make(0, 1, 4);
    s32 other = make(0, 2, EFFECT_FLAG_END_ON_PLACE);
    effect_find(trail)->pos = {1, 2, 3};
    draw_view(0, true);
    EXPECT_EQ(effect_find(ender), nullptr);
    EXPECT_EQ(probe.exits[0], 1);
    EXPECT_EQ(probe.draws[0], 0);
    EXPECT_EQ(effect_find(trail)->prev_pos.z, 3.0f);
    EXPECT_NE(effect_find(other), nullptr); // not in this view
    // Pause freezes the lives; the draw goes on.
    debug_flags = DEBUG_FLAG_HOLD;
    s32 lived = make(2, 1);
    tick();
    tick();
    EXPECT_NE(effect_find(lived), nullptr);
    draw_view(0);
    EXPECT_GT(probe.draws[size_t(effect_find(lived)->slot)], 0);
    debug_flags = 0;
    dip_switch = DIP_NO_STAGE;
    s32 drawn = probe.draws[1];
    draw_view(0);
    EXPECT_EQ(probe.draws[1], drawn);
}

// Every operation in a seeded random order; after each step the pool must
// agree with itself and with the counts its kinds kept.
TEST_F(EffectPool, RandomOperationsKeepThePoolConsistent) {
    std::mt19937 rng(58);
    auto pick = [&](s32 n) { return s32(rng() % u32(n)); };
    const s16 kinds[] = {0, 1, 2, 3, 4, 5, 10, 15, 16, 18, 20, 23, MODULE_KIND, 6, 30};
    std::vector<s32> serials;
    // Every kind counts its inits and exits through the probe's slot counts.
    static effect_op saved_init[EFFECT_KIND_COUNT], saved_exit[EFFECT_KIND_COUNT];
    for (s32 k = 0; k < EFFECT_KIND_COUNT; ++k) {
        if (k == MODULE_KIND) continue;
        saved_init[k] = effect_kind_tables.init[k];
        saved_exit[k] = effect_kind_tables.exit[k];
        effect_kind_tables.init[k] = [](effect_entry* e) {
            probe.inits[size_t(e->slot)]++;
            saved_init[e->kind](e);
        };
        effect_kind_tables.exit[k] = [](effect_entry* e) {
            probe.exits[size_t(e->slot)]++;
            saved_exit[e->kind](e);
        };
    }
    for (s32 p = 0; p < BALL_SLOTS; ++p)
        ball_pool[p].position = {0, 0, 0};
    static vec3 centre = {0, 0, 0};

    auto check = [&](s32 step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const pool_info& p = pool_table[POOL_EFFECT];
        std::set<s32> live;
        for (s32 i = 0; i < EFFECT_POOL_SIZE; ++i) {
            const effect_entry& e = effect_pool[i];
            u8 st = p.status[i];
            ASSERT_TRUE(st == EFFECT_FREE || st == EFFECT_LIVE || st == EFFECT_ENDING) << i;
            ASSERT_EQ(e.slot, i);
            ASSERT_EQ(probe.inits[size_t(i)] - probe.exits[size_t(i)], st ? 1 : 0) << i;
            if (st == EFFECT_FREE) {
                ASSERT_EQ(e.serial, -1) << i;
                continue;
            }
            ASSERT_LT(i, p.high_water);
            ASSERT_GE(e.serial, 0);
            ASSERT_TRUE(live.insert(e.serial).second) << "serial twice " << e.serial;
            ASSERT_NE(e.view_mask, 0);
            ASSERT_NE(e.life, 0);
            ASSERT_EQ(effect_find(e.serial), &e);
        }
    };

    for (s32 step = 0; step < 4000; ++step) {
        s32 op = pick(100);
        if (op < 45) {
            effect_entry d = {};
            d.kind = kinds[pick(s32(std::size(kinds)))];
            d.player = s16(pick(5) - (pick(20) == 0 ? 3 : 0)); // now and then outside
            d.life = pick(4) == 0 ? pick(40) : 0;
            d.view_mask = u16(pick(3) == 0 ? 0 : 1u << pick(5));
            d.pos = {f32(pick(20)) - 10, f32(pick(10)), f32(pick(20)) - 10};
            d.vel = {0.01f * f32(pick(10) - 5), 0.05f, 0.01f * f32(pick(10) - 5)};
            d.timer = pick(20);
            d.flags = pick(8) == 0 ? u32(EFFECT_FLAG_END_ON_PLACE) : 0u;
            if (d.kind == EFFECT_POP_BIT && pick(4)) d.model = &centre;
            effect_work_of(&d).last = 0.05f * f32(pick(10));
            s32 s = effect_create(&d);
            if (s >= 0) serials.push_back(s);
        } else if (op < 55 && !serials.empty()) {
            effect_kill(serials[size_t(pick(s32(serials.size())))]);
        } else if (op < 58) {
            effect_kill_kind(kinds[pick(s32(std::size(kinds)))]);
        } else if (op < 65 && !serials.empty()) {
            s32 s = serials[size_t(pick(s32(serials.size())))];
            if (effect_entry* e = effect_find(s)) {
                ASSERT_EQ(e->serial, s);
            }
        } else if (op < 90) {
            debug_flags = pick(10) == 0 ? u32(DEBUG_FLAG_PAUSE) : 0u;
            tick();
            debug_flags = 0;
        } else if (op < 97) {
            draw_view(pick(5), pick(6) == 0);
        } else if (op < 99) {
            event_set_state(EVENT_EFFECT, STAT_FREEZE);
            draw_view(0);
            event_set_state(EVENT_EFFECT, STAT_NORMAL);
        } else {
            // The event stops and starts again: every exit runs, the sweep
            // then holds the pool at nothing until the next start.
            effect_exit(0);
            event_set_state(EVENT_EFFECT, STAT_NULL);
            pool_sweep(POOL_EFFECT, EVENT_EFFECT);
            EXPECT_EQ(pool_table[POOL_EFFECT].high_water, 0);
            EXPECT_EQ(effect_walk_count(), 0);
            event_set_state(EVENT_EFFECT, STAT_NORMAL);
            effect_init();
            probe.inits.fill(0);
            probe.exits.fill(0);
            serials.clear();
        }
        check(step);
        if (HasFatalFailure()) break;
    }
    // Kill everything left; the pool empties within two ticks.
    for (s32 k = 0; k < EFFECT_KIND_COUNT; ++k)
        effect_kill_kind(k);
    tick();
    tick();
    EXPECT_EQ(effect_walk_count(), 0);
    for (s32 k = 0; k < EFFECT_KIND_COUNT; ++k) {
        if (k == MODULE_KIND) continue;
        effect_kind_tables.init[k] = saved_init[k];
        effect_kind_tables.exit[k] = saved_exit[k];
    }
}

} // namespace
