/*
 * Draws a stage: goals, wormholes and effect models first, then the group meshes and placed
 * models, or a debug or layered picture in their place. The common path builds mtx_a from the view
 * in mtx_b and the group's current frame, moves it to the item, tests the model against the view,
 * then loads the matrix and draws. Wormhole surfaces, fading wormhole frames and late models go to
 * the ordering table instead, in entries that carry copies of the matrices they need when drawn
 * later.
 */
#include "stage/stage_draw.h"

#include "world/bg_record.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "render/world_draw.h"
#include "stage/stage_curve.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// While set, model_lod_pick takes the last level of a multi-level model and draw_group_models
// leaves out the shadow models.
u8 stage_minimap_drawing;
// Steeply down, a little from one side.
s16 stage_shadow_pitch = -0x3000;
s16 stage_shadow_yaw = 0x1000;
void (*stage_nl_draw_hook)(s32 model, f32 alpha, s32 sorted);

namespace {

constexpr u32 PASS_NO_MAIN = 0x4;
constexpr u32 PASS_NO_WORMHOLES = 0x80; // also keeps the current light group
constexpr u32 LAYER_STAGE = 0x1;
constexpr u32 COMMON_EFFECT_MODEL = 41;
constexpr u32 COMMON_FALLOUT_BOX = 45;
constexpr u32 COMMON_TRIANGLE = 103;

// The wormhole surface's texture offset, running across frames.
f32 wormhole_scroll;

// The head must stay the first member, because the draw callback gets a pointer to it and casts
// that back to the whole entry.
struct wormhole_entry {
    ot_request head;
    mtx matrix;
    gcmf_model* model;
    f32 alpha;
    u32 surface; // advances the texture offset first
};

// The offset is shared by all wormhole surfaces and advances once per surface drawn, so its speed
// depends on how many are drawn. From 0, the 113th step reaches about 2.009 and wraps to 0.009.
void wormhole_entry_draw(ot_request* r) {
    auto* e = reinterpret_cast<wormhole_entry*>(r);
    mtx_a_from_mtx(&e->matrix);
    stage_load_matrix();
    bool scrolled = false;
    if (e->surface) {
        wormhole_scroll += 0.01777777f;
        if (wormhole_scroll >= 2.0f) wormhole_scroll -= std::floor(wormhole_scroll);
        mtx t;
        stage_tex_mtx(&t, wormhole_scroll, 0.0f);
        model_disp_set_tex_mtx(0, &t);
        model_disp_enable_tex_mtx(1);
        scrolled = true;
    }
    model_disp_set_alpha(e->alpha);
    model_draw(e->model);
    if (scrolled) model_disp_enable_tex_mtx(0);
}

void wormhole_queue(gcmf_model* model, f32 alpha, u32 surface) {
    if (!model) return;
    vec3 c = {model->centre[0], model->centre[1], model->centre[2]};
    vec3 p;
    mtx_a_tf_point(&c, &p);
    // The depth of the transformed centre plus the radius.
    const ot_request* key = ot_key_of_depth(p.z - model->radius);
    auto* e = reinterpret_cast<wormhole_entry*>(ot_alloc(sizeof(wormhole_entry)));
    if (!e) return;
    e->head.set_draw(wormhole_entry_draw);
    // mtx_a is overwritten by the next item, long before the table is drawn, so the entry keeps
    // its own copy.
    e->matrix = mtx_a;
    e->model = model;
    e->alpha = alpha;
    e->surface = surface;
    ot_insert(key, &e->head);
}

void draw_goals() {
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        for (u32 i = 0; i < h.goals.count; ++i) {
            const stage_goal& goal = h.goals.items[i];
            // The kind indexes stage_goal_models, so only 0 to 2 may reach the lookup.
            if (goal.kind >= 3) continue;
            gcmf_model* m = stage_goal_models[goal.kind];
            if (!m) continue;
            stage_group_matrix(g);
            stage_place(goal.pos, goal.rot);
            if (!stage_model_in_view(m, 1.0f)) continue;
            stage_load_matrix();
            model_draw_alpha(m);
        }
    }
}

// The stage-wide count decides whether anything is drawn; the items themselves come from each
// group's own list. A frame at full strength is drawn at once and a fading one is queued, while
// the surface is queued in both cases with the same fade.
void draw_wormholes() {
    gcmf_model* frame = stage_wormhole_models[0];
    if (!stage_def->wormholes.count || !frame || (draw_pass_flags & PASS_NO_WORMHOLES)) return;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        for (u32 i = 0; i < h.wormholes.count; ++i) {
            const stage_wormhole& w = h.wormholes.items[i];
            stage_group_matrix(g);
            stage_place(w.pos, w.rot);
            if (!stage_model_in_view(frame, 1.0f)) continue;
            f32 f = stage_group_fade(frame);
            if (f >= 1.0f) {
                stage_load_matrix();
                model_draw(frame);
            } else if (f > 0.0f) {
                wormhole_queue(frame, f, 0);
            }
            wormhole_queue(stage_wormhole_models[1], f, 1);
        }
    }
}

// Needed because stage_curve_value gives 0 for a curve without keys, which would flatten a scale
// or blacken a colour that should default to 1.
f32 curve_or(const keyframe_curve& c, f32 t, f32 fallback) {
    return stage_curve_has_keys(c) ? stage_curve_value(c, t) : fallback;
}

void draw_effect_models() {
    // A floor without effect models never asks for their model: a common set
    // that lacks it is then no fault of this floor's and warns of nothing.
    if (!stage_def->effect_models.count) return;
    gcmf_model* m = stage_common_model(COMMON_EFFECT_MODEL);
    if (!m) return;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        for (u32 i = 0; i < h.effect_models.count; ++i) {
            const stage_effect_model& e = h.effect_models.items[i];
            // The frame count becomes seconds at 60 frames each, so frame 90 is 1.5, before it is
            // wrapped into the effect's loop.
            f32 t = f32(stage_state.frame) / 60.0f;
            t = stage_loop_wrap(t, e.loop_start, e.loop_end);
            f32 sx = curve_or(e.curves[0], t, 1.0f);
            f32 sy = curve_or(e.curves[1], t, 1.0f);
            f32 sz = curve_or(e.curves[2], t, 1.0f);
            f32 r = std::clamp(curve_or(e.curves[4], t, 1.0f), 0.0f, 1.0f);
            f32 gr = std::clamp(curve_or(e.curves[5], t, 1.0f), 0.0f, 1.0f);
            f32 b = std::clamp(curve_or(e.curves[6], t, 1.0f), 0.0f, 1.0f);
            f32 v = curve_or(e.curves[7], t, 0.0f);
            stage_group_matrix(g);
            stage_place(e.pos, e.rot);
            mtx_a_scale(sx, sy, sz);
            // A curve may give a negative scale, so the view test takes the largest magnitude.
            f32 s = std::max({std::fabs(sx), std::fabs(sy), std::fabs(sz)});
            if (!stage_model_in_view(m, s)) continue;
            stage_load_matrix();
            // The last curve is a transparency: 0, its default, draws opaque and 1 draws nothing
            // visible.
            model_disp_set_color(r, gr, b, 1.0f - v);
            model_draw_alpha(m);
        }
    }
    // Puts opaque white back so that the last effect's colour does not tint later models.
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_triangle_debug() {
    gcmf_model* m = stage_common_model(COMMON_TRIANGLE);
    if (!m) return;
    mtx_a_from_mtx_b();
    mtx_a_scale_uniform(10.0f);
    mtx_a_rotate_x(-0x4000);
    stage_load_matrix();
    model_disp_set_cull_scale(10.0f);
    model_draw_culled(m);
}

void draw_fallout_boxes() {
    gcmf_model* m = stage_common_model(COMMON_FALLOUT_BOX);
    if (!m) return;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        for (u32 i = 0; i < h.fallout_boxes.count; ++i) {
            const stage_fallout_box& b = h.fallout_boxes.items[i];
            stage_group_matrix(g);
            stage_place(b.centre, b.rot);
            mtx_a_scale(b.size[0], b.size[1], b.size[2]);
            stage_load_matrix();
            model_disp_set_alpha(0.5f);
            model_disp_set_cull_scale(std::max({b.size[0], b.size[1], b.size[2]}));
            model_draw_sorted_scaled(m);
        }
    }
}

// The index counts from 1: index 3 tests bit 2, mask 0x4. Index 0 wraps to a huge bit number,
// fails the range test and hides nothing.
bool draw_mask_hides(const coli_header& h) {
    if (!(stage_state.flags & STAGE_DRAW_MASK_ON)) return false;
    u32 bit = stage_state.draw_mask_index - 1u;
    return bit < 8 && (h.draw_mask & (1u << bit));
}

bool shadow_stage() {
    return stage_id == 9 || stage_id == 234;
}

// The models share the group's matrix, so it is loaded just once, before the first one drawn.
// mtx_a is still reset for each model, since picking a level and testing the view both read it.
void draw_group_models(u32 g, const coli_header& h) {
    mtx group;
    stage_group_matrix(g);
    mtx_a_to_mtx(&group);
    bool loaded = false;
    for (u32 i = 0; i < h.model_defs.count; ++i) {
        const stage_model_def* d = h.model_defs.items[i];
        if (d->flags & STAGE_MODEL_LATE) continue;
        mtx_a_from_mtx(&group);
        gcmf_model* m = model_lod_pick_default(d);
        if (!m || !stage_model_in_view(m, 1.0f)) continue;
        bool shadow = shadow_stage() && d->lod_count && stage_model_is_shadow(d->lods[0].name);
        if (shadow && stage_minimap_drawing) continue;
        if (h.scroll) stage_scroll_apply(h.scroll.get());
        if (!loaded) {
            stage_load_matrix();
            loaded = true;
        }
        // The depth bias applies to this one queued model and is cleared at once, so that other
        // sorted draws keep their true depth.
        if (d->flags & STAGE_MODEL_SORTED) {
            ot_set_depth_bias(400.0f);
            model_draw_sorted(m);
            ot_set_depth_bias(0.0f);
        } else if (shadow) {
            // Shadows are drawn without writing depth, so they cannot hide what is drawn after
            // them at nearly the same depth.
            model_disp_set_zupdate(0);
            model_draw(m);
            model_disp_set_zupdate(1);
        } else {
            model_draw(m);
        }
        if (h.scroll) model_disp_enable_tex_mtx(0);
    }
}

void draw_placed_models(u32 g, const coli_header& h) {
    for (u32 i = 0; i < h.model_places.count; ++i) {
        const stage_model_place& p = h.model_places.items[i];
        // A set bit hides the model from the views that carry it: a mask of 0x2 is skipped
        // wherever the view's mask also has 0x2.
        if (p.view_mask & stage_view.view_mask) continue;
        stage_group_matrix(g);
        stage_place(p.pos, p.rot);
        mtx_a_scale(p.scale[0], p.scale[1], p.scale[2]);
        // The model's radius is unscaled, so the largest scale goes to both the level choice and
        // the view test.
        f32 s = std::max({p.scale[0], p.scale[1], p.scale[2]});
        gcmf_model* m = model_lod_pick(p.def.get(), s);
        if (!m || !stage_model_in_view(m, s)) continue;
        stage_load_matrix();
        model_draw(m);
    }
}

struct late_entry {
    ot_request head;
    mtx view;
};

// Runs from the ordering table, when mtx_b may hold another view. The stored one is put in place
// because stage_group_matrix builds on mtx_b, and the old one is restored at the end. Depth is
// tested but not written during the pass.
void late_pass_draw(ot_request* r) {
    auto* e = reinterpret_cast<late_entry*>(r);
    mtx saved_b = mtx_b;
    mtx_b = e->view;
    model_disp_set_zmode(1, 3, 0);
    for (u32 g = 0; stage_def && g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        mtx group;
        stage_group_matrix(g);
        mtx_a_to_mtx(&group);
        stage_load_matrix();
        for (u32 i = 0; i < h.model_defs.count; ++i) {
            const stage_model_def* d = h.model_defs.items[i];
            if (!(d->flags & STAGE_MODEL_LATE)) continue;
            mtx_a_from_mtx(&group);
            gcmf_model* m = model_lod_pick_default(d);
            if (!m) continue;
            if (h.scroll) stage_scroll_apply(h.scroll.get());
            model_draw_culled(m);
            if (h.scroll) model_disp_enable_tex_mtx(0);
        }
    }
    model_disp_set_zmode(1, 3, 1);
    mtx_b = saved_b;
}

} // namespace

void stage_display() {
    if ((dip_switch & DIP_NO_STAGE) || !(draw_layer_mask & LAYER_STAGE)) return;
    // The group states are required because stage_group_matrix reads them for each group above 0.
    if (!stage_def || !coli_group_states) return;
    bool lights = !(draw_pass_flags & PASS_NO_WORMHOLES);
    if (lights) light_group_set(0);
    draw_goals();
    draw_wormholes();
    draw_effect_models();
    // A water theme's material layers over the stage's own meshes.
    const bool hooked = bg_state.stage_mesh_hook != nullptr;
    if (hooked) model_disp_set_material_hook(bg_state.stage_mesh_hook);
    if (dip_switch & DIP_TRIANGLE) {
        draw_triangle_debug();
    } else if (stage_is_348()) {
        stage_layered_draw();
    } else if (!(draw_pass_flags & PASS_NO_MAIN)) {
        stage_main_pass();
        stage_start_marker_draw();
    }
    if (hooked) model_disp_set_material_hook(nullptr);
    if (dip_switch & DIP_STCOLI) draw_fallout_boxes();
    if (lights) light_group_set(0);
}

// Group 0 does not move, so its matrix is the plain view. Callers place their item on top of the
// result in mtx_a.
void stage_group_matrix(u32 group) {
    mtx_a_from_mtx_b();
    if (group != 0) mtx_a_mul_right(&coli_group_states[group].current);
}

gcmf_model* stage_model_def_first(const stage_model_def* def) {
    return def && def->lod_count ? def->lods[0].model.get() : nullptr;
}

// Expects mtx_a to hold the model's full matrix. The first level whose threshold lies below the
// projected size wins, so levels must run from high threshold to low. With viewport height 1,
// tan_half_fov 0.5, radius 2, scale 1 and depth -40 the size is 48: thresholds 60, 40, 10 give the
// second level. Below every threshold the result is null and the model is not drawn.
gcmf_model* model_lod_pick(const stage_model_def* def, f32 scale) {
    gcmf_model* first = stage_model_def_first(def);
    if (!first) return nullptr;
    if (def->lod_count == 1) return first;
    if (stage_minimap_drawing) return def->lods[def->lod_count - 1].model;
    vec3 p;
    mtx_a_tf_point_xyz(&p, first->centre[0], first->centre[1], first->centre[2]);
    if (p.z > -1.1920929e-7f) return first; // at or behind the eye
    f32 size = 240.0f * stage_view.viewport_height * (2.0f * first->radius * scale) /
               (-p.z * stage_view.tan_half_fov);
    for (u32 i = 0; i < def->lod_count; ++i) {
        if (def->lods[i].threshold < size) return def->lods[i].model;
    }
    return nullptr;
}

gcmf_model* model_lod_pick_default(const stage_model_def* def) {
    return model_lod_pick(def, 1.0f);
}

// Opacity rises from 0.2 to 1 over 2.5 units of distance. The near limit shrinks when the model's
// z axis points along the line of sight: radius 4 counts as 1 face on and as 4 edge on. Face on,
// the limit is 1.1, so distance 2.35 gives 0.2 + 0.32 * 1.25 = 0.6, and 3.6 gives 1.
f32 stage_group_fade(const gcmf_model* model) {
    vec3 p, axis;
    mtx_a_tf_point_xyz(&p, model->centre[0], model->centre[1], model->centre[2]);
    mtx_a_tf_vec_xyz(&axis, 0.0f, 0.0f, -1.0f);
    f32 d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    f32 c = std::fabs(vec_cos_between(&p, &axis));
    f32 r = model->radius / (1.0f + 3.0f * c);
    f32 near = r + 0.1f;
    if (d < near) return 0.2f;
    if (d >= 2.5f + r + 0.1f) return 1.0f;
    return 0.2f + 0.8f * 0.4f * (d - near);
}

s32 stage_model_is_shadow(const char* name) {
    static const char yingzi[] = "MOT_CLASS1_YINGZI_";
    static const char hop[] = "MOT_CLASS1_HOPSHADOW_";
    // The name must be the prefix plus exactly one capital letter up to last; a longer suffix does
    // not match.
    auto one_letter_after = [name](const char* prefix, char last) {
        size_t n = std::strlen(prefix);
        return std::strncmp(name, prefix, n) == 0 && name[n] >= 'A' && name[n] <= last &&
               name[n + 1] == '\0';
    };
    if (stage_id == 234) return one_letter_after(yingzi, 'J');
    if (stage_id == 9) return one_letter_after(hop, 'B');
    return 0;
}

void stage_main_pass() {
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        if (draw_mask_hides(h)) continue;
        draw_group_models(g, h);
        draw_placed_models(g, h);
    }
    stage_special_draw();
    stage_shapes_draw();
    stage_blur_draw();
    if ((stage_state.flags & STAGE_HAS_LATE_MODELS) || (dip_switch & DIP_STCOLI)) {
        stage_late_pass_queue();
    }
}

// The whole pass is a single entry keyed by one point, the origin under the view matrix, so late
// models are not sorted against each other. If no entry can be allocated, the pass is left out for
// this frame.
void stage_late_pass_queue() {
    mtx_a_from_mtx_b();
    const vec3 origin = {0.0f, 0.0f, 0.0f};
    const ot_request* key = ot_key_of_point(&origin);
    auto* e = reinterpret_cast<late_entry*>(ot_alloc(sizeof(late_entry)));
    if (!e) return;
    e->head.set_draw(late_pass_draw);
    e->view = mtx_b;
    ot_insert(key, &e->head);
}
