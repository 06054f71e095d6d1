#include "frontend/demo.h"

#include "core/os/frame_clock.h"
#include "sound/movie.h"

namespace {

bool movie_started;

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
}

s32 demo_main() {
    return !movie_started || MovieGetState() == MOVIE_IDLE ? 1 : 0;
}

void demo_exit() {
    if (!movie_started) return;
    movie_started = false;
    MovieStop();
}
