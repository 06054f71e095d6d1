// Cut-scene effects: one tick of 30 live default records running their
// continuous recipes into the effect pool (and the pool's own tick), and
// the heaviest single update, a hull breaking into 54 pieces; the core
// breakup's release with its rings full.
#include "effect/effect.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/qeload_format.h"
#include "scene/scene_fx_director.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_core.h"
#include "scene/scnplay_fx_default.h"
#include "scene/scnplay_fx_record.h"
#include "stage/stage_load.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Blocks taken here are not freed one by one; they go when teardown calls OSFreeArena.
void* alloc(u32 size) {
    return scnplay_test_alloc(size, OSGetCurrentHeap());
}

// The copy includes the closing zero and lives in the OS heap, because the strings passed in are
// often temporaries that are gone before the models are used.
const char* text(const std::string& s) {
    char* p = static_cast<char*>(alloc(u32(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Stage models of the given names, in the OS heap.
gma_model_set* stage_set(const std::vector<std::string>& names) {
    auto* set = static_cast<gma_model_set*>(alloc(sizeof(gma_model_set)));
    auto* entries = static_cast<gma_entry*>(alloc(u32(sizeof(gma_entry) * names.size())));
    for (size_t i = 0; i < names.size(); ++i) {
        auto* m = static_cast<gcmf_model*>(alloc(sizeof(gcmf_model)));
        // The centres differ a little from model to model: number 5 gets 0.2 and 0.1.
        m->centre[0] = 0.1f * f32(i % 3);
        m->centre[1] = 0.1f * f32(i % 2);
        m->radius = 1.0f;
        entries[i].model = m;
        entries[i].name = const_cast<char*>(text(names[i]));
    }
    set->count = u32(names.size());
    set->entries = entries;
    return set;
}

// An object standing at p. Its world matrix is the identity with the translation in row 3, and the
// scale sits in the first node, the only one marked as created.
scnplay_object* prop(vec3 p, f32 scale) {
    auto* o = static_cast<scnplay_object*>(alloc(sizeof(scnplay_object)));
    o->name = text("PROP");
    o->nodes = static_cast<scn_node_state*>(alloc(2 * sizeof(scn_node_state)));
    o->nodes[0].flags = SCN_NODE_CREATED;
    o->nodes[0].scale = {scale, scale, scale};
    mtx_identity(&o->world);
    o->world[3][0] = p.x;
    o->world[3][1] = p.y;
    o->world[3][2] = p.z;
    return o;
}

scnplay_fx_entry* record(s32 type, scnplay_object* o) {
    return scnplay_test_record(type, o, OSGetCurrentHeap());
}

// Runs at the start of each benchmark here. The heap has to come first, since stage_set and the
// records allocate from it, and the fixed seed makes the random numbers repeat from run to run.
void setup() {
    OSInit();
    void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
    OSSetCurrentHeap(OSCreateHeap(lo, OSGetArenaHi()));
    mtx_lib_init();
    tick_rate = 50;
    tick_rate_f = 50.0f;
    game_srand(71);
    // The pools outlive a benchmark, so they are set up only if no earlier one has done it.
    if (!pool_table[POOL_EFFECT].status) pool_init_all();
    effect_init();
    event_set_state(EVENT_EFFECT, STAT_NORMAL);
    scnplay_clear();
    scnplay_fx_list.next = nullptr;
    scene_fx_kinds_install();
    // The last name, PROP, is the one that prop gives its objects.
    stage_gma = stage_set({"BROKEN_GAWA_A", "BROKEN_GAWA_B", "BROKEN_GAWA_C", "BROKEN_GAWA_D",
                           "BROKEN_GAWA_E", "BROKEN_GAWA_F", "BROKEN_TEKKOTU_A", "BROKEN_TEKKOTU_B",
                           "GUN_LIGHT01", "GUN_LIGHT02", "GUN_BIGLIGHT01", "GUN_BIGLIGHT02", "PROP"});
}

// Undoes setup from the inside out: records and effects are let go while their heap still exists,
// stage_gma is cleared because its set lies in that heap, and the arena goes last.
void teardown() {
    scnplay_fx_free_all();
    scnplay_effect_kinds_reset();
    effect_exit(0);
    event_set_state(EVENT_EFFECT, STAT_NULL);
    stage_gma = nullptr;
    OSFreeArena();
}

void scene_fx_tick(benchmark::State& state) {
    setup();
    const s32 types[] = {20, 38, 44, 45, 46, 10};
    // Five records of each of the six types, on a grid five wide and six deep. Record 17, for
    // example, has type 10 and stands at x 2, z 3.
    for (s32 i = 0; i < 30; ++i) record(types[i % 6], prop({f32(i % 5), 0.0f, f32(i / 5)}, 0.25f));
    for (auto _ : state) {
        // The next pointer is read after the update, so this walk relies on a record not being
        // freed by its own update.
        for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) scnplay_fx_send(fx, SCNPLAY_FX_UPDATE);
        effect_main();
        // No main loop runs here, so the tick counter is moved on by hand.
        ++game_tick_counter;
        benchmark::DoNotOptimize(effect_pool);
    }
    state.counters["effects"] = f64(effect_high_water());
    teardown();
}
BENCHMARK(scene_fx_tick)->Unit(benchmark::kMicrosecond);

// Each round starts from no records and an empty effect pool. The first update is sent with the
// clock stopped and only the second one is timed, so the two sends must stay in this order.
void scene_fx_breakup(benchmark::State& state) {
    setup();
    scnplay_state.kind = 2;
    scnplay_object* o = prop({0, 1, 0}, 1.0f);
    for (auto _ : state) {
        state.PauseTiming();
        scnplay_fx_free_all();
        effect_init();
        scnplay_fx_entry* fx = record(13, o);
        scnplay_fx_send(fx, SCNPLAY_FX_UPDATE);
        state.ResumeTiming();
        scnplay_fx_send(fx, SCNPLAY_FX_UPDATE);
        benchmark::DoNotOptimize(effect_pool);
    }
    teardown();
}
BENCHMARK(scene_fx_breakup)->Unit(benchmark::kMicrosecond);

// The core breakup's release step with every ring full: 26 pieces set off,
// 64 sparks running and forking, 512 glows fading.
void scene_fx_core_release(benchmark::State& state) {
    setup();
    std::vector<std::string> names;
    // Names CORE_BROKEN_A to CORE_BROKEN_Z, one for each of the 26 pieces. This set replaces the
    // one from setup, whose memory stays in the heap until teardown.
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("CORE_BROKEN_") + c);
    stage_gma = stage_set(names);
    // The record of type 33 begins with the common entry, which allows this cast and the use of
    // its head when sending updates.
    auto* r = reinterpret_cast<scnplay_fx_core_record*>(record(33, prop({0, 0, 0}, 1.0f)));
    s32 sparks = 0;
    // Updates run until all the sparks are active at the same moment, with 5000 tries as the
    // limit. The count is made afresh each time, and the counter reported at the end shows how
    // many were really reached.
    for (s32 t = 0; t < 5000 && sparks < SCNPLAY_FX_CORE_SPARKS; ++t) {
        scnplay_fx_send(&r->head, SCNPLAY_FX_UPDATE);
        sparks = 0;
        for (const scnplay_fx_core_spark& k : r->sparks) sparks += k.active;
    }
    // Puts the record at the release step by hand, with every piece still waiting to be set off
    // and every glow alight.
    r->step = 4;
    for (scnplay_fx_core_piece& p : r->pieces) p.active = 0;
    for (scnplay_fx_core_glow& g : r->glows) g.life = 10;
    auto* saved = static_cast<scnplay_fx_core_record*>(alloc(sizeof *r));
    std::memcpy(static_cast<void*>(saved), r, sizeof *r);
    for (auto _ : state) {
        state.PauseTiming();
        // An update changes the record, so without this each later iteration would time a
        // different state. The bytes go back to the address they came from, so pointers to the
        // record still hold.
        std::memcpy(static_cast<void*>(r), saved, sizeof *r);
        state.ResumeTiming();
        scnplay_fx_send(&r->head, SCNPLAY_FX_UPDATE);
        benchmark::DoNotOptimize(r->glows);
    }
    state.counters["sparks"] = f64(sparks);
    teardown();
}
BENCHMARK(scene_fx_core_release)->Unit(benchmark::kMicrosecond);

} // namespace
