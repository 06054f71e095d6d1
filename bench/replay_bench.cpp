// Replays: a 3000-tick floor recorded by the ring recorder (slot 0) and the
// compact recorder (about 72 KB of byte planes); the packer both ways, the
// dry run, a slot-17 ball query at the oldest tick, and the ring's blended
// ball query and recorder tick.
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/rle_pack.h"
#include "stage/info.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// At the tick rate of 50 set below, this is 60 seconds of play.
constexpr s32 TICKS = 3000;

// A ball rolling over a floor: a curving path at a floor's pace, slowing,
// turning, now and then resting, with its spin following the distance.
void roll(s32 n) {
    // The ball moves on from where the last call left it, so a path depends on the calls before it
    // and not on n alone.
    ball& b = ball_pool[0];
    const f32 t = f32(n) * 0.02f;
    // The ball rests for the first 80 ticks of every 700, such as 0 to 79 and 700 to 779.
    // Otherwise the pace swings between 0.07 and 0.17 a tick.
    const f32 pace = n % 700 < 80 ? 0.0f : 0.12f + 0.05f * std::sin(t * 0.3f);
    b.position = {b.position.x + pace * std::cos(t * 0.4f), b.position.y - pace * 0.02f,
                  b.position.z - pace * std::sin(t * 0.4f)};
    // The outer cast to s16 lets the angle wrap round instead of growing without bound. A pace of
    // 0.12 adds 108 units to this angle and 36 to the third one.
    b.rotation[0] = s16(b.rotation[0] + s16(pace * 900.0f));
    b.rotation[2] = s16(b.rotation[2] + s16(pace * 300.0f));
    b.surface_direction = {0.0f, 1.0f, 0.0f};
    b.flags = BALL_FLAG_TOUCHING;
    // The tilt depends on the tick alone, so it keeps changing even while the ball rests.
    world_records[0].tilt_x = s16(4000.0f * std::sin(t * 0.4f));
    world_records[0].tilt_z = s16(3000.0f * std::cos(t * 0.2f));
}

// Building one of these records the whole floor through the game's global state, then keeps two
// byte copies of the compact replay. The ring and compact recordings themselves stay live in the
// globals, where the ball queries find them.
struct recorded {
    recorded() {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        const s32 heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
        StageHeap = heap;
        auto* mem = static_cast<u8*>(OSAllocFromHeap(heap, 1 << 20));
        // The replay heap is a 1 MiB block cut out of the main heap, so the main heap has to exist
        // first and must not be torn down while the recording is in use.
        ReplayHeap = OSCreateHeap(mem, mem + (1 << 20));
        replay_work_area = OSAllocFromHeap(heap, REPLAY_WORK_SIZE);
        replay_module_init();
        tick_rate = 50;
        // Clearing info comes first, since it would wipe the timer and the limit set after it.
        // Both equal TICKS, so the floor's time covers the whole recording.
        info = {};
        info.timer = TICKS;
        info.time_limit = TICKS;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.current_player = 0;
        ball_pool[0] = {};
        ball_pool[0].status = BALL_ACTIVE;
        nowball = &ball_pool[0];
        recplay_init();
        replay_recorder_set_slot(0, 0);
        replay_rec_start();
        for (s32 n = 0; n < TICKS; ++n) {
            // The ball moves before the recorder runs, so each tick stores the state just worked
            // out.
            roll(n);
            recplay_main();
        }
        creplay_set_score_gain();
        replay_rec_finish(1);
        // The copy is taken while the replay's pointers are relative, so the bytes hold no
        // addresses of this run. They are made absolute again straight after, because the live
        // replay is still read by the ball queries.
        creplay_ptrs_to_rel(creplay_current);
        plain.assign(reinterpret_cast<u8*>(creplay_current),
                     reinterpret_cast<u8*>(creplay_current) + creplay_current->size);
        creplay_ptrs_to_abs(creplay_current);
        // The buffer starts at the plain size plus the header, and is then cut to the length that
        // rle_pack returns.
        packed.resize(plain.size() + RLE_HEADER_SIZE);
        packed.resize(rle_pack(plain.data(), packed.data(), u32(plain.size())));
    }
    std::vector<u8> plain, packed;
};

// The recording is made on the first call and shared by every later one, so its cost is paid once.
// It has to be called outside the timed loops. The ball queries ignore the result and call it only
// to have the global recording in place.
const recorded& replay() {
    static const recorded r;
    return r;
}

void BM_Creplay_Pack(benchmark::State& state) {
    const recorded& r = replay();
    std::vector<u8> out(r.plain.size() + RLE_HEADER_SIZE);
    for (auto _ : state)
        benchmark::DoNotOptimize(rle_pack(r.plain.data(), out.data(), u32(r.plain.size())));
    // The rate counts plain bytes, here as in the dry run and the unpacking, so the three figures
    // can be compared directly.
    state.SetBytesProcessed(s64(state.iterations()) * s64(r.plain.size()));
    state.counters["packed_bytes"] = f64(r.packed.size());
    state.counters["plain_bytes"] = f64(r.plain.size());
}
BENCHMARK(BM_Creplay_Pack);

// Passing null for the output is what makes this the dry run: the input is still gone through but
// no packed bytes are stored.
void BM_Creplay_PackDryRun(benchmark::State& state) {
    const recorded& r = replay();
    for (auto _ : state)
        benchmark::DoNotOptimize(rle_pack(r.plain.data(), nullptr, u32(r.plain.size())));
    state.SetBytesProcessed(s64(state.iterations()) * s64(r.plain.size()));
}
BENCHMARK(BM_Creplay_PackDryRun);

void BM_Creplay_Unpack(benchmark::State& state) {
    const recorded& r = replay();
    std::vector<u8> out(r.plain.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rle_unpack(r.packed.data(), u32(r.packed.size()), out.data(), u32(out.size())));
    state.SetBytesProcessed(s64(state.iterations()) * s64(r.plain.size()));
}
BENCHMARK(BM_Creplay_Unpack);

void BM_Creplay_BallQueryOldest(benchmark::State& state) {
    replay();
    // The slot's full frame count, used as the frame argument, asks for the oldest tick.
    const f32 oldest = replay_frame_count(REPLAY_COMPACT_SLOT);
    replay_ball_frame f{};
    for (auto _ : state) {
        replay_get_ball(REPLAY_COMPACT_SLOT, &f, oldest);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Creplay_BallQueryOldest);

void BM_Replay_RingBallQueryBlended(benchmark::State& state) {
    replay();
    replay_ball_frame f{};
    for (auto _ : state) {
        // Frame 360.5 lies halfway between two stored frames, which forces the blend; a whole
        // number would not.
        replay_get_ball(0, &f, 360.5f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_Replay_RingBallQueryBlended);

// One RECPLAY tick: the ring frame, the motion statistics and the compact
// tick of a running recording.
void BM_Replay_RecorderTick(benchmark::State& state) {
    // Needed for the heaps and the recorder's set-up; the recording it made is not what is
    // measured here.
    replay();
    // Raised above the 29000 ticks at which the loop starts over, so a recording never reaches its
    // time limit during the timing.
    info.time_limit = 30000;
    replay_rec_start();
    s32 n = 0;
    for (auto _ : state) {
        roll(n++);
        recplay_main();
        // However many iterations run, the recording is begun again every 29000 ticks with the
        // clock stopped. The count n restarts as well, but the ball carries on from its last
        // position.
        if (n == 29000) {
            state.PauseTiming();
            replay_rec_start();
            n = 0;
            state.ResumeTiming();
        }
    }
    replay_rec_finish(0);
}
BENCHMARK(BM_Replay_RecorderTick);

} // namespace
