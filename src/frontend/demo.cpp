#include "frontend/demo.h"

#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "render/screen_fade.h"
#include "sound/movie.h"

namespace {

bool movie_started;
bool skipped;

bool start_or_a_pressed() {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & (PAD_BTN_START | PAD_BTN_A)) return true;
    return false;
}

void demo_dest(const char*, s32) {
    demo_exit();
}

} // namespace

void demo_preload() {}

bool demo_stage_ready() {
    return true;
}

// The 60-Hz display shows the movie made for it; every other rate the one
// in "25fps".
void demo_init() {
    MovieStart(tick_rate == 60 ? "KOVIR\\Data\\movies\\movie_de.sfd"
                               : "KOVIR\\Data\\movies\\25fps\\movie_de.sfd",
               0);
    movie_started = true;
    skipped = false;
    // The logos leave the screen covered; the movie comes up out of black.
    fade_screen(FADE_IN, 0x000000, 30);
}

// The demo ends at the movie's end or on Start or A.
s32 demo_main() {
    if (movie_started && !skipped && start_or_a_pressed()) skipped = true;
    return !movie_started || skipped || MovieGetState() == MOVIE_IDLE ? 1 : 0;
}

void demo_exit() {
    // As the demo's sub-mode destructor it only re-arms itself while the
    // demo's own sub-modes are current.
    if (sub_mode == SMD_ADV_DEMO_INIT || sub_mode == SMD_ADV_DEMO_MAIN) {
        if (!sub_mode_dest) set_sub_mode_dest(demo_dest);
        return;
    }
    if (!movie_started) return;
    movie_started = false;
    MovieStop();
}
