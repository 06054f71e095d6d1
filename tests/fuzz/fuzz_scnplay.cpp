// The scene-file target: the file loaded and relocated as the player loads
// it, then every scene's objects built and every channel evaluated across
// the scene's length, objects updated as the player updates them.
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <algorithm>

namespace fuzz {

void scnplay_target(const u8* data, size_t size) {
    console_boot();
    OSSetCurrentHeap(OSCreateHeap(OSGetArenaLo(), OSGetArenaHi()));
    tick_rate = 50;
    tick_rate_f = 50.0f;
    scndat_file = nullptr;
    scndat_scene_count = 0;
    scndat_category = SCNDAT_NO_CATEGORY;
    scnplay_clear();
    if (!scnplay_load_image(0, "fuzz.bin", data, u32(size))) return;
    // Samples of the length keep a long scene within the time-out.
    constexpr u32 SAMPLES = 64;
    for (s32 n = 1; n <= std::min(scndat_scene_count, 16); ++n) {
        const scn_entry* e = scnplay_entry(n);
        scnplay_clear();
        scnplay_state.scene = u16(n);
        scnplay_state.kind = s32(e->kind);
        scnplay_state.length = u16(u32(e->length) * 50u / 60u);
        scnplay_objects_build(e);
        for (u32 k = 0; k <= SAMPLES && scnplay_state.scene; ++k) {
            scnplay_state.tick = u16(u32(scnplay_state.length) * k / SAMPLES);
            scnplay_state.started = 1;
            for (s32 i = 0; i < scnplay_state.object_count; ++i)
                scnplay_object_update(&scnplay_state.objects[i]);
        }
        u8 bg[2];
        scnplay_status_bg(bg);
        scnplay_status_event();
        scnplay_status_progress();
        scnplay_objects_free();
    }
    scnplay_file_free();
}

} // namespace fuzz
