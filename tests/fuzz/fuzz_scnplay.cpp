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
    // The file's block fills a heap of its own in the file area, so that a
    // read past the file (or into the block's padding) is a report rather
    // than a quiet read of the next heap cell.
    const u32 padded = (u32(size) + 31) & ~31u;
    const u32 block = padded ? padded : 32;
    u8* file_heap_area = take(block + OS_HEAP_HEADER_SIZE);
    if (!file_heap_area) return;
    const s32 file_heap = OSCreateHeap(file_heap_area, file_heap_area + block + OS_HEAP_HEADER_SIZE);
    const s32 play_heap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
    tick_rate = 50;
    tick_rate_f = 50.0f;
    scndat_file = nullptr;
    scndat_scene_count = 0;
    scndat_category = SCNDAT_NO_CATEGORY;
    scnplay_clear();
    OSSetCurrentHeap(file_heap);
    if (!scnplay_load_image(0, "fuzz.bin", data, u32(size))) return;
    poison(reinterpret_cast<u8*>(scndat_file) + size, block - size);
    OSSetCurrentHeap(play_heap);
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
    OSSetCurrentHeap(file_heap);
    scnplay_file_free();
}

} // namespace fuzz
