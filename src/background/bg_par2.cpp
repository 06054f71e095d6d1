// The park: its objects, the planes among them, fly by the default object
// handling alone. The theme gathers the planes into a block of the
// background heap and hands their list to the object-list hook.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "stage/stage_load.h"

#include <cstring>

static_assert(sizeof(bg_par2_work) <= 8);

bg_par2_work* bg_par2_work_of() {
    return bg_type == 20 && bg_state.work ? static_cast<bg_par2_work*>(bg_state.work) : nullptr;
}

namespace {

// Stages whose planes are not handed over (ended by -1).
constexpr s16 par2_quiet_stages[] = {229, 30, -1};

s32 par2_heap() {
    return BackgroundHeap >= 0 ? BackgroundHeap : OSGetCurrentHeap();
}

u8 bg_par2_object_cb(s32, bg_object* o) {
    bg_par2_work* w = bg_par2_work_of();
    bg_par2_block* b = w ? w->block.get() : nullptr;
    if (b && b->plane_count < 8) b->planes[b->plane_count++] = o;
    return 1;
}

constexpr bg_name_row par2_objects[] = {{0, "PAR_PLANE"}, {0, nullptr}};

bool par2_quiet_stage(s32 stage) {
    for (const s16* s = par2_quiet_stages; *s != -1; ++s)
        if (*s == stage) return true;
    return false;
}

} // namespace

void bg_par2_init() {
    bg_default_init();
    bg_par2_work* w = bg_par2_work_of();
    if (!w) return;
    auto* b = static_cast<bg_par2_block*>(heap_alloc_or_panic(par2_heap(), sizeof(bg_par2_block), "bg_park.cpp", __LINE__));
    std::memset(b, 0, sizeof *b);
    w->block = b;
    bg_world_find_objects(par2_objects, bg_par2_object_cb);
    if (par2_quiet_stage(stage_id)) return;
    b->record.count = b->plane_count;
    b->record.planes = b->planes;
    b->record.one = 1.0f;
    b->record.size = 32;
    b->record.rest = b->rest;
    bg_callback_stub(&b->record);
}

void bg_par2_main() {
    bg_default_main();
}

void bg_par2_draw() {
    bg_default_draw();
}

void bg_par2_exit() {
    bg_par2_work* w = bg_par2_work_of();
    if (!w || !w->block) return;
    OSFreeToHeap(par2_heap(), w->block.get());
    w->block = nullptr;
}
