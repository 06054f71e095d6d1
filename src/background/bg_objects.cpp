// The services every background theme builds on: which scenery objects
// belong to the current screen split, finding objects and models by name,
// texture scroll, and the per-object key-frame animation and draw.
#include "background/background.h"

#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/qeload.h"
#include "render/model_helpers.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_curve.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/camera_record.h"
#include "world/look_target.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstring>

// Shared by every scroll: scroll_matrix rewrites just the translation in row 3, and the rest must
// stay the identity.
mtx bg_tex_matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

namespace {

// Angle units per degree: 65536 to a full turn, divided by 360.
constexpr f32 DEG_TO_ANGLE = 182.04445f;
// The clip-plane (reflection) pass of the draw-control flags.
constexpr u32 DRAW_PASS_CLIP_PLANE = 0x4;

// Indices into the curves of a bg_anim. Scale, rotation and position take three places each in x,
// y, z order, which the loops reach by adding 0 to 2 to the X entry.
enum anim_channel : s32 {
    ANIM_SCALE_X,
    ANIM_ROT_X = 3,
    ANIM_POS_X = 6,
    ANIM_VISIBLE = 9,
    ANIM_FADE = 10,
};

// Kind 0 compares the start of the name, 1 the whole and 2 the end; an unknown kind matches
// nothing.
bool name_matches(s32 kind, const char* row, const char* name) {
    switch (kind) {
    case 0:
        return std::strncmp(name, row, std::strlen(row)) == 0;
    case 1:
        return std::strcmp(name, row) == 0;
    case 2: {
        size_t n = std::strlen(name), r = std::strlen(row);
        // The length test comes first, since a row longer than the name would put the pointer
        // before the string.
        return r <= n && std::strcmp(name + (n - r), row) == 0;
    }
    default:
        return false;
    }
}

// A curve with an address but no keys is no curve: read as one, it would
// hide the object and put it at the origin.
bool curve_set(const keyframe_curve& c) {
    return stage_curve_has_keys(c);
}

f32 curve_at(const keyframe_curve& c, f32 t) {
    return stage_curve_value(c, t);
}

// u and v of a scroll speed at the background clock, kept within [-1, 1].
void scroll_matrix(const f32 speed[2]) {
    // Speed is in texture repeats per 60 clock units: a speed of 0.5 at clock 150 gives 1.25, cut
    // to 0.25. Dropping whole repeats does not show on a repeating texture and keeps the offset
    // small as the clock grows.
    f32 u = speed[0] * bg_state.clock * 0.016666668f;
    f32 v = -(speed[1] * bg_state.clock) * 0.016666668f;
    if (u < -1.0f || u > 1.0f) u -= std::trunc(u);
    if (v < -1.0f || v > 1.0f) v -= std::trunc(v);
    bg_tex_matrix[3][0] = u;
    bg_tex_matrix[3][1] = v;
    model_disp_set_tex_mtx(0, &bg_tex_matrix);
}

// Leaves scale out: the caller adds it afterwards. The rotations are applied z, y, x, so a point
// is turned about x first; changing the order would change every posed object.
void object_matrix(const mtx* base, const bg_object& o) {
    mtx_a_from_mtx(base);
    mtx_a_translate(o.pos[0], o.pos[1], o.pos[2]);
    mtx_a_rotate_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
}

void load_matrix_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

// The model sequences of the frame-animated parts, by letter.
struct frame_sequence {
    s32 first, length;
};
// Each letter names a run of consecutive models in the background set. Any other letter falls back
// to models 18 to 31.
frame_sequence sequence_of(s8 letter) {
    switch (letter) {
    case 'B': return {32, 11};
    case 'C': return {43, 18};
    case 'D': return {61, 18};
    case 'E': return {79, 18};
    case 'F': return {101, 16};
    case 'G': return {117, 15};
    default: return {18, 14};
    }
}

gcmf_model* bg_set_model(s32 n) {
    return n < 0 ? nullptr : qeModelAt(bg_gma, u32(n));
}

// The parts are placed from the base matrix, not from the owning object's, so their positions do
// not follow its movement or scale.
void draw_extra(const mtx* base, const bg_object_extra& x) {
    const u32 frame = game_tick_counter;
    if (bg_type == 4) {
        for (s32 i = 0; i < x.frame_count; ++i) {
            const bg_frame_part& p = x.frames.get()[i];
            frame_sequence seq = sequence_of(p.letter);
            // Each model stays for two ticks: for letter B at tick 25, 12 % 11 = 1 selects model
            // 33.
            gcmf_model* m = bg_set_model(seq.first + s32((frame / 2) % u32(seq.length)));
            if (!m) continue;
            mtx_a_from_mtx(base);
            mtx_a_translate(p.pos[0], p.pos[1], p.pos[2]);
            mtx_a_rotate_z(p.rot[2]);
            mtx_a_rotate_y(p.rot[1]);
            mtx_a_rotate_x(p.rot[0]);
            load_matrix_a();
            model_draw(m);
        }
    }
    const s16 yaw = camera_current ? camera_current->yaw : 0;
    for (s32 i = 0; i < x.billboard_count; ++i) {
        const bg_billboard_part& p = x.billboards.get()[i];
        // Steps through 32 models from 5 on, with the phase shifting a part by four frames: tick
        // 30 and phase 1 give 34 & 31 = 2, so model 7. The unsigned sum and the mask also keep a
        // negative phase in range.
        gcmf_model* m = bg_set_model(5 + s32((frame + 4u * u32(s32(p.phase))) & 31u));
        if (!m) continue;
        mtx_a_from_mtx(base);
        mtx_a_translate(p.pos[0], p.pos[1], p.pos[2]);
        mtx_a_rotate_y(yaw);
        load_matrix_a();
        model_draw_alpha(m);
    }
}

} // namespace

// Gives the flag bit an object must carry to belong to the current view: 1, 2, 4 or 8 for one to
// four players, and 16 in the special passes. The tests run in order, so the passes win over the
// mode and player count.
u32 bg_view_mask() {
    if (draw_pass_flags & (0x01 | DRAW_PASS_COMMEND)) return 16;
    if (main_mode != MD_GAME && main_mode != MD_MINI) return 1;
    s32 n = mode.player_count;
    if (n < 1) n = 1;
    if (n > 4) n = 4;
    // Three players in split layout 3 use the four-player scenery, and so do two players in game
    // kind 3 just below.
    if (n == 3 && mode.split_layout == 3) return 8;
    if (mode.game_kind == 3 && n == 2) return 8;
    if (mode.game_kind == 1 && (stage_id == 921 || stage_id == 923)) return 1;
    return 1u << (n - 1);
}

void bg_clear_object_flags() {
    if (!stage_def) return;
    for (auto* l : {&stage_def->bg_objects, &stage_def->fg_objects}) {
        for (u32 i = 0; l->items && i < l->count; ++i) {
            bg_object& o = l->items[i];
            // Clears the top byte, whose upper four bits bg_draw_objects reads as the light group.
            // The view and visibility bits lower down are kept.
            if (o.model) o.flags &= 0x00ffffffu;
        }
    }
}

// The callback gets the row number as well as the object, so the order of the table is part of the
// agreement with it. An object can match several rows and is then reported for each. A callback
// returning 0 ends the whole search, and the table must end with a null name.
void bg_find_objects_by_name(bg_object* list, s32 count, const bg_name_row* table,
                             bg_object_cb callback) {
    for (s32 i = 0; list && i < count; ++i) {
        bg_object* o = &list[i];
        if (!o->model || !o->name) continue;
        for (s32 r = 0; table[r].name; ++r) {
            if (!name_matches(table[r].kind, table[r].name, o->name.get())) continue;
            if (!callback(r, o)) return;
        }
    }
}

void bg_find_models_by_name(const bg_name_row* table, bg_model_cb callback) {
    if (!bg_gma || !bg_gma->count || !bg_gma->entries) return;
    for (u32 i = 0; i < bg_gma->count; ++i) {
        gma_entry* e = &bg_gma->entries.get()[i];
        if (!e->name) continue;
        for (s32 r = 0; table[r].name; ++r) {
            if (!name_matches(table[r].kind, table[r].name, e->name.get())) continue;
            if (!callback(r, e)) return;
        }
    }
}

void bg_tex_scroll(const f32 speed[2]) {
    scroll_matrix(speed);
}

// Maps a running time onto a curve's loop. Bit 0 of the mode holds the end instead of repeating.
// With start 10, end 70 and b = 65, u is 75: looping wraps it to 15 and returns 25, holding limits
// it to 60 and returns 70.
f32 bg_anim_time(f32 loop_start, f32 loop_end, u16 anim_mode, f32 b) {
    const f32 s = loop_start, length = loop_end - loop_start;
    // A loop of no length (or a backward one) holds its start.
    if (!(length > 0.0f)) return s;
    f32 u = b + s;
    if (anim_mode & 1)
        u = std::min(u, length);
    else
        u = u - length * std::floor(u / length);
    return u + s;
}

// Decides anew which objects are visible and poses them from their curves. Run it before
// bg_draw_objects, which relies on the flag and pose left here. Objects without an animation
// become visible with their pose unchanged.
void bg_animate_objects(bg_object* list, s32 count) {
    if (!list) return;
    const u32 mask = bg_view_mask();
    for (s32 i = 0; i < count; ++i) {
        bg_object& o = list[i];
        o.flags &= ~BG_OBJ_VISIBLE;
        if (!(o.flags & mask) || !o.model) continue;
        o.flags |= BG_OBJ_VISIBLE;
        const bg_anim* a = o.anim.get();
        if (!a) continue;
        // The top two bits of the mode choose one of four clocks, turned into seconds here.
        // Objects flagged for the stage clock use the stage frame instead.
        f32 b = bg_state.anim_clock[(o.anim_mode >> 14) & 3] / 60.0f;
        if (o.flags & BG_OBJ_STAGE_CLOCK) b = f32(stage_state.frame) / tick_rate_f;
        const f32 t = bg_anim_time(a->loop_start, a->loop_end, o.anim_mode, b);
        if (curve_set(a->curves[ANIM_VISIBLE]) && curve_at(a->curves[ANIM_VISIBLE], t) < 0.5f) {
            o.flags &= ~BG_OBJ_VISIBLE;
            continue;
        }
        if (curve_set(a->curves[ANIM_FADE])) {
            o.fade = curve_at(a->curves[ANIM_FADE], t);
            // A fully faded object is not drawn, so the rest of its pose is skipped. The negated
            // test treats a value that is not a number the same way.
            if (!(o.fade < 1.0f)) continue;
        }
        for (s32 k = 0; k < 3; ++k) {
            // A channel without keys leaves the object's own value in place.
            if (curve_set(a->curves[ANIM_SCALE_X + k]))
                o.scale[k] = curve_at(a->curves[ANIM_SCALE_X + k], t);
        }
        for (s32 k = 0; k < 3; ++k) {
            if (!curve_set(a->curves[ANIM_ROT_X + k])) continue;
            f32 deg = curve_at(a->curves[ANIM_ROT_X + k], t) * DEG_TO_ANGLE;
            // Converting a float outside the s32 range is undefined, so such a value, or one that
            // is not a number, becomes 0. The cut to 16 bits just wraps whole turns: 270 degrees
            // is 49152, stored as -16384, the same angle.
            o.rot[k] = std::fabs(deg) < 2147483648.0f ? s16(s32(deg)) : 0;
        }
        for (s32 k = 0; k < 3; ++k) {
            if (curve_set(a->curves[ANIM_POS_X + k]))
                o.pos[k] = curve_at(a->curves[ANIM_POS_X + k], t);
        }
        // Offers the model's centre, moved by the pose just set, as a look target. Hidden and
        // fully faded objects have already left the loop and are not offered.
        if ((o.flags & BG_OBJ_LOOK_TARGET) && sub_mode != SMD_ADV_INFO_MAIN) {
            mtx_a_from_translate(o.pos[0], o.pos[1], o.pos[2]);
            mtx_a_rotate_z(o.rot[2]);
            mtx_a_rotate_y(o.rot[1]);
            mtx_a_rotate_x(o.rot[0]);
            const gcmf_model* m = o.model.get();
            vec3 centre = {m->centre[0], m->centre[1], m->centre[2]};
            vec3 point;
            mtx_a_tf_point(&centre, &point);
            ape_look_target_offer(5, &point, 1.0f);
        }
    }
}

// Draws the objects of the list that belong to this view, culling each one and setting up its
// lights, texture scroll, hook and fade. Each of these changes shared render state, so a new early
// exit must not skip the matching restore.
void bg_draw_objects(const mtx* base, bg_object* list, s32 count) {
    if (!list) return;
    const u32 mask = bg_view_mask();
    const bool clip_pass = (draw_pass_flags & DRAW_PASS_CLIP_PLANE) != 0;
    bool tex_on = false;
    for (s32 i = 0; i < count; ++i) {
        bg_object& o = list[i];
        if (!(o.flags & mask) || !(o.flags & BG_OBJ_VISIBLE) || (o.flags & BG_OBJ_HIDDEN)) continue;
        if (clip_pass && (o.flags & BG_OBJ_NO_CLIP_PASS)) continue;
        gcmf_model* m = o.model.get();
        // Models with mesh matrices are passed over here; they need their matrices filled in
        // first, as bg_lav2_falls_draw does.
        if (!(o.fade < 1.0f) || !m || m->matrix_count) continue;
        object_matrix(base, o);
        mtx_a_scale(o.scale[0], o.scale[1], o.scale[2]);
        // The largest axis scale, so that the bounding sphere still encloses an unevenly scaled
        // model.
        const f32 s = std::max(o.scale[0], std::max(o.scale[1], o.scale[2]));
        const vec3 centre = {m->centre[0], m->centre[1], m->centre[2]};
        // In the clip-plane pass an object wholly behind the plane is dropped: with a scale of 2
        // and a radius of 5 that means a distance below -10.
        if (clip_pass && plane_dist_c(&centre) < -(s * m->radius)) continue;
        if (!view_point_visible(&centre, m->radius, s)) continue;
        load_matrix_a();
        // Group 0 means the object uses the lights already loaded. Other groups are loaded inside
        // a push and pop, so they do not carry over to the next object.
        const u32 group = o.flags >> 28;
        if (group > 0) {
            PushLightGroup();
            light_group_load(s32(group) + 11);
        }
        const bg_object_extra* x = o.extra.get();
        if (x && x->scroll) {
            // tex_on remembers the state between objects, so texture matrices are switched only
            // when a scrolling object follows a still one or the reverse.
            if (!tex_on) model_disp_enable_tex_mtx(1);
            tex_on = true;
            scroll_matrix(x->scroll.get());
        } else if (tex_on) {
            model_disp_enable_tex_mtx(0);
            tex_on = false;
        }
        model_disp_set_cull_scale(s);
        const bool hooked = (o.flags & BG_OBJ_MESH_HOOK) != 0;
        model_material_hook saved = nullptr;
        if (hooked) saved = model_disp_set_material_hook(bg_state.object_mesh_hook);
        // An object with practically no fade is drawn directly; a fading one is drawn through the
        // sorted path with its remaining opacity.
        if (o.fade < 1.19209e-07f) {
            model_draw_alpha(m);
        } else {
            model_disp_set_alpha(1.0f - o.fade);
            model_draw_sorted(m);
        }
        if (hooked) model_disp_set_material_hook(saved);
        // Drawn after the hook is put back but before the lights are popped, so the parts share
        // the object's light group and not its hook.
        if (x) draw_extra(base, *x);
        if (group > 0) PopLightGroup();
    }
    // The last object drawn may have been a scrolling one, which would leave texture matrices on
    // for later draws.
    if (tex_on) model_disp_enable_tex_mtx(0);
}

s32 bg_callback_stub(void*) {
    return 1;
}
