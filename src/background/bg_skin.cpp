// What the skin simulations share: the scratch for their matrices, the
// heaps their joints live in, the story-scene questions and the object
// transform.
#include "background/bg_skin.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "stage/stcoli_format.h"

#include <cstdint>

namespace {

// Lends out one scratch buffer for joint matrices, gives the cut-scene hooks harmless defaults so
// they can be called before a player is attached, and builds object transforms in matrix A. Both
// scratch functions return the same memory, so a later call reuses what an earlier one handed out.
void no_scene_bg(u8 out[2]) {
    out[0] = 0;
    out[1] = 0;
}
f32 no_scene_progress() {
    return 0.0f;
}
bool no_scene_event() {
    return false;
}

alignas(64) u8 skin_scratch[BG_SKIN_SCRATCH_SIZE];

} // namespace

void (*bg_scene_status_bg_hook)(u8 out[2]) = no_scene_bg;
f32 (*bg_scene_status_progress_hook)() = no_scene_progress;
bool (*bg_scene_status_event_hook)() = no_scene_event;

bool bg_story_scene() {
    return (mode.flag & BG_MODE_STORY_SCENE) != 0;
}

mtx** bg_skin_scratch_list(s32 n) {
    if (n <= 0) return nullptr;
    // Ten 8-byte pointers take 80 bytes, so the matrices start at 96.
    const u64 list = (u64(n) * sizeof(mtx*) + 31) & ~u64(31);
    // The 64-bit sums keep a huge n from wrapping past this check.
    if (list + u64(n) * sizeof(mtx) > BG_SKIN_SCRATCH_SIZE) return nullptr;
    auto** pointers = reinterpret_cast<mtx**>(skin_scratch);
    auto* matrices = reinterpret_cast<mtx*>(skin_scratch + list);
    for (s32 i = 0; i < n; ++i)
        pointers[i] = &matrices[i];
    return pointers;
}

mtx* bg_skin_scratch_table(s32 n) {
    if (n <= 0 || u64(n) * sizeof(mtx) > BG_SKIN_SCRATCH_SIZE) return nullptr;
    return reinterpret_cast<mtx*>(skin_scratch);
}

s32 bg_skin_heap(s32 heap) {
    return heap >= 0 ? heap : OSGetCurrentHeap();
}

// Without a base the result is the plain object-to-world transform.
void bg_skin_object_matrix(const mtx* base, const bg_object& o, bool with_scale) {
    if (base)
        mtx_a_from_mtx(base);
    else
        mtx_a_identity();
    mtx_a_translate(o.pos[0], o.pos[1], o.pos[2]);
    mtx_a_rotate_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
    if (with_scale) mtx_a_scale(o.scale[0], o.scale[1], o.scale[2]);
}
