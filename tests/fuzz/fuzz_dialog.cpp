// The dialog-table target: the table loaded and relocated as the cut-scene
// player loads it, every key looked up, and one balloon run over each
// record for 600 updates with its sprite's per-tick callback between them.
#include "core/memory/pool.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "render/sprite.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"

#include <cstring>

namespace fuzz {

void dialog_target(const u8* data, size_t size) {
    console_boot();
    OSSetCurrentHeap(OSCreateHeap(OSGetArenaLo(), OSGetArenaHi()));
    tick_rate = 50;
    tick_rate_f = 50.0f;
    pool_init_all();
    sprite_init();
    const u8* image = place_file(data, size);
    if (!image) return;
    dialog_table* t = dialog_tbl_load_image("fuzz_e.bin", image, u32(size));
    for (u32 i = 0; i < t->count; ++i) {
        const dialog_record* r = dialog_tbl_get(t, s32(i));
        if (dialog_tbl_find(t, r->key.get()) == nullptr) std::abort();
        dialog_balloon b;
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        dialog_balloon_create(&b, 0x100);
        dialog_balloon_set(&b, r);
        dialog_balloon_resume(&b);
        dialog_balloon_open(&b);
        for (s32 u = 0; u < 600; ++u) {
            if (u == 300) dialog_balloon_close(&b, 0);
            dialog_balloon_update(&b);
            dialog_glyphs_animate(&b.text);
        }
        dialog_balloon_free(&b);
    }
    dialog_tbl_free(t);
}

} // namespace fuzz
