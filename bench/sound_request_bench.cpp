// The SOUND event's tick with eight players in a race: Auto Surround for
// every slot, the voice table's pass with the effect master moving, and a
// full cue of eight requests started. The goal is 20 us or less a tick.
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "sound/MusyXEmu.h"
#include "sound/soft_stream.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SoundMainEightPlayersFullCue(benchmark::State& state) {
    OSInit();
    system_heap_init();
    mxe_reset_for_tests();
    mxeInit();
    sound_init();
    SoundEffectInit();
    const mode_record keep = mode;
    mode.game_kind = GAME_KIND_RACE;
    mode.players_in_play = 4;
    for (s32 s = 0; s < 8; ++s) {
        ball_pool[s].status = 1;
        ball_pool[s].player = s8(s);
        ball_pool[s].position = {f32(s * 7), 0, f32(-20 - s)};
    }
    for (s32 c = 0; c < 4; ++c)
        camera_pool[c].eye = {f32(c * 5), 2, 0};
    const u32 labels[] = {2, 3, 4, 5, 33, 34, 12, 69};
    s32 tick = 0;
    for (auto _ : state) {
        for (s32 i = 0; i < SOUND_CUE_SIZE; ++i) {
            sound_req_player = i;
            SoundReqID(labels[i]);
        }
        se_master_prev = se_master;
        se_master = tick++ % 2 ? 0.9f : 1.0f;
        sound_event_main();
        benchmark::DoNotOptimize(sound_cue[0].sound_row);
    }
    for (s32 s = 0; s < 8; ++s)
        ball_pool[s].status = 0;
    mode = keep;
    mxe_reset_for_tests();
    soft_stream_reset();
    OSFreeArena();
}
BENCHMARK(BM_SoundMainEightPlayersFullCue);

} // namespace
