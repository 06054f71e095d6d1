#include "render/gx_light.h"

#include "render/gx_state.h"

#include <cmath>
#include <cstring>

namespace {

// One vector for all slots: loading the same direction twice in a row is
// skipped even when the slots differ.
f32 last_vector[3];
bool last_valid;

u32 slot_of_mask(u32 mask) {
    u32 n = 0;
    while (n < 7 && (1u << n) < mask)
        ++n;
    return n;
}

} // namespace

void GXLightObjEmptyCall() {}

void GXGetLightPos(const gx_light_obj* obj, f32* x, f32* y, f32* z) {
    *x = obj->pos[0];
    *y = obj->pos[1];
    *z = obj->pos[2];
}

void gx_light_forget_last() {
    last_valid = false;
}

void GXLoadLightObjImm(const gx_light_obj* obj, u32 light_mask) {
    f32 v[3] = {obj->pos[0], obj->pos[1], obj->pos[2]};
    f32 len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A zero vector stays zero instead of turning into NaN.
    if (len2 > 0.0f) {
        f32 inv = 1.0f / std::sqrt(len2);
        for (f32& c : v)
            c *= inv;
    }
    if (last_valid && std::memcmp(v, last_vector, sizeof v) == 0) return;
    std::memcpy(last_vector, v, sizeof v);
    last_valid = true;

    gx_light_block& l = gx->lights;
    u32 n = slot_of_mask(light_mask);
    std::memcpy(l.dir[n], v, sizeof v);
    std::memcpy(l.rgba[n], obj->colour, sizeof obj->colour);
    for (u32 r = 0; r < 3; ++r) {
        for (u32 c = 0; c < 3; ++c)
            l.dir_mtx[r][c] = l.dir[c][r];
        l.dir_mtx[r][3] = l.dir[0][r];
    }
    gx->dirty |= GX_DIRTY_MATRICES;
}
