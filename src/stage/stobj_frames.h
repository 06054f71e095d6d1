// Frames the stage objects share: a collision group's current and previous
// matrix (the identity for the static world) and an object's own frame.
#pragma once
#include "core/math/math_mtx.h"
#include "stage/stage_coli_impl.h"
#include "stage/stobj.h"

namespace stobj_frames {

using namespace coli_detail;

inline const mtx& identity() {
    static const mtx id = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return id;
}
inline bool group_moves(s32 g) {
    return g > 0 && coli_group_states != nullptr;
}
inline const mtx& group_current(s32 g) {
    return group_moves(g) ? coli_group_states[g].current : identity();
}
inline const mtx& group_previous(s32 g) {
    return group_moves(g) ? coli_group_states[g].previous : identity();
}
// translate(position) x rotate z, y, x (the object's frame in its group).
inline mtx object_frame(const stobj* obj) {
    mtx m;
    frame_zyx(m, obj->position, obj->rot);
    return m;
}
inline mtx rotation_zyx(const s16 rot[3]) {
    mtx m;
    frame_zyx(m, vec3{0, 0, 0}, rot);
    return m;
}
inline mtx compose(const mtx& outer, const mtx& inner) {
    mtx out;
    mtx_mul(&outer, &inner, &out);
    return out;
}
inline vec3 unit(const vec3& v) {
    f32 l2 = len2(v);
    return l2 > 0.0f ? vec3_scale(v, 1.0f / std::sqrt(l2)) : v;
}
inline f32 length(const vec3& v) {
    return std::sqrt(len2(v));
}

} // namespace stobj_frames
