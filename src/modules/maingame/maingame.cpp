// The main game: a loadable module that runs the floors of every game kind.
// Its own code is not written yet: while linked it hands the resident program
// its per-tick hook, the VIEW event and its story next-stage answer, all
// empty, and takes them back when unlinked. It keeps no data.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "modules/module_list.h"

namespace {

void maingame_frame() {}

void view_init() {}
void view_main() {}
void view_dest(s32) {}

// The story's next-stage entry; until the story is written it answers -1.
s32 maingame_next_stage() {
    return -1;
}

s32 maingame_prolog() {
    rel_frame_hook = maingame_frame;
    event_view_set(view_init, view_main, view_dest);
    mode_story_next_stage_hook = maingame_next_stage;
    return 0;
}

void maingame_epilog() {
    event_dest(EVENT_VIEW);
    event_view_set(nullptr, nullptr, nullptr);
    rel_frame_hook = nullptr;
    mode_story_next_stage_hook = nullptr;
}

} // namespace

const module_desc maingame_module = {
    "maingame", nullptr, 0, nullptr, 0, {maingame_prolog, maingame_epilog, module_unresolved}};
