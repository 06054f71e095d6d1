// Drawing the lava world: the flowing surfaces and breathing falls under
// their scrolling texture, the fires as depth-sorted flame sheets with a
// glow, and once per view, after everything sorted, the lava light laid
// over the whole view and the ember field around the eye.
#include "background/bg_fire.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "render/camera_select.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

namespace {

// The head comes first because the ordering table hands the draw callback an ot_request pointer,
// which is cast back to this type. The matrix is a copy taken while queueing: by the time the
// request is drawn, mtx_a has been reused for other objects.
struct lav2_fire_request {
    ot_request head;
    ptr32<bg_lav2_fire> fire;
    u32 pad[3];
    mtx matrix;
};
// Carries the work pointer it was queued with, so that the callback can compare it with the
// current work and draw nothing when they differ.
struct lav2_overlay_request {
    ot_request head;
    ptr32<bg_lav2_work> work;
    u32 pad[3];
};

// Tested against draw_pass_flags in bg_lav2_draw: with this bit set the surfaces are drawn without
// the glow hook. The falls do not look at it.
constexpr u32 LAV2_DRAW_NO_LAYERS = 0x80;
constexpr f32 LAV2_OVERLAY_Z = -100.0f;

// Loads mtx_a as it stands into matrix slot 0, so it has to come after the last change to mtx_a
// and before the model draw. The same matrix serves positions and normals.
void lav2_load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

// These matrices keep their translation in row 3, so the scroll goes into t[3], not into the last
// column.
void lav2_tex_translation(f32 x, f32 y) {
    mtx t;
    mtx_identity(&t);
    t[3][0] = x;
    t[3][1] = y;
    model_disp_set_tex_mtx(0, &t);
}

// A flat quad at one depth and in one colour. The loop must send exactly the four vertices
// announced to GsPrimBegin, each as position, colour, then texture coordinate, which is the order
// GX expects.
void lav2_quad(const f32 (&xy)[4][2], f32 z, const f32 (&st)[4][2], const u8 c[4]) {
    GsPrimBegin(GX_QUADS, 0, 4);
    for (s32 i = 0; i < 4; ++i) {
        prim_position3f(xy[i][0], xy[i][1], z);
        prim_color4u8(c[0], c[1], c[2], c[3]);
        prim_texcoord2f(st[i][0], st[i][1]);
    }
    GsPrimEnd();
}

// Called back from the ordering table for a request made by bg_lav2_fires_queue. It starts from
// the saved matrix, draws the flame sheets, then the glow at the fire's position, and puts the
// depth mode back at the end.
void bg_lav2_fire_draw(ot_request* head) {
    auto* r = reinterpret_cast<lav2_fire_request*>(head);
    const bg_lav2_work* w = bg_lav2_work_of();
    const bg_lav2_fire* f = r->fire.get();
    if (!w || !f) return;
    gcmf_model* fire = w->fire_model.get();
    // Depth is still tested but not written, so the crossing sheets of one fire do not cut each
    // other out.
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 0);
    mtx_a_from_mtx(&r->matrix);
    for (const bg_lav2_flame& fl : f->flames) {
        // A phase of zero or below marks a flame with nothing to show. Written as a negated test,
        // it also drops a phase that is not a number.
        if (!(fl.phase > 0.0f) || !fire) continue;
        // Each flame turns and scales its own copy of the fire's matrix; without the push and pop
        // the tilts and scales would pile up from flame to flame.
        mtx_a_push();
        mtx_a_rotate_z(fl.tilt);
        mtx_a_rotate_y(s16(fl.spin));
        // Over its phase a flame trades length for width: at 0.25 it has 0.75 of its length and
        // 0.25 of its width, at 1 no length is left.
        mtx_a_scale(fl.length * (1.0f - fl.phase), fl.width * fl.phase, 1.0f);
        // The second half of the phase fades out: 0.75 gives 1 - 2 * 0.25 = 0.5, and 1 gives 0.
        // The alpha is set back to 1 after the draw, so a flame in its first half is drawn solid.
        if (fl.phase > 0.5f) model_disp_set_alpha(1.0f - 2.0f * (fl.phase - 0.5f));
        lav2_load_a();
        model_draw(fire);
        model_disp_set_alpha(1.0f);
        mtx_a_pop();
    }
    if (gcmf_model* glow = w->glow_model.get()) {
        // Dropping the rotation leaves the glow square to the view however the fire is turned. The
        // position stays in row 3, and the flicker then sets the size from scratch.
        mtx_a_identity_rot();
        mtx_a_scale_uniform(f->flicker);
        const f32 z = mtx_a[3][2];
        const f32 radius = glow->radius;
        bool draw = true;
        if (z > -(radius + view_near_plane)) {
            // Scaled about the eye so that its projection stays while it
            // moves clear of the near plane; a glow at or behind the eye
            // has no such place and is left out.
            const f32 k = z < 0.0f ? (z + radius) / z : 0.0f;
            if (k > 0.0f) {
                mtx_a[3][0] *= k;
                mtx_a[3][1] *= k;
                mtx_a[3][2] = z + radius;
                mtx_a_scale_uniform(k);
            } else {
                draw = false;
            }
        }
        if (draw) {
            // Fog is a shared state, so it is switched off just around the glow and on again for
            // whatever is drawn next.
            model_disp_set_fog(0);
            lav2_load_a();
            model_draw(glow);
            model_disp_set_fog(1);
        }
    }
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 1);
}

// Runs the two full-view effects in order, light first and embers over it. It does nothing if the
// work is gone or is no longer the one the request was queued for.
void bg_lav2_overlay_draw(ot_request* head) {
    auto* r = reinterpret_cast<lav2_overlay_request*>(head);
    const bg_lav2_work* w = bg_lav2_work_of();
    if (!w || r->work.get() != w) return;
    bg_lav2_light_draw();
    if (w->embers_enabled) bg_lav2_embers_draw();
}

} // namespace

// Turns a light level into a vertex colour, slightly warm because red and green are raised above
// blue. Each product is cut to a whole number before halving: a level of 0.5, if the limit allows
// it, gives 153 / 2 = 76, 146 / 2 = 73 and 127 / 2 = 63. There is no lower bound here;
// bg_lav2_light_draw skips levels that are not above zero.
void bg_lav2_light_colour(f32 level, u8 out[4]) {
    const f32 a = std::min(level, LAV2_LIGHT_MAX);
    out[0] = u8(s32(255.0f * a * 1.2f) / 2);
    out[1] = u8(s32(255.0f * a * 1.15f) / 2);
    out[2] = u8(s32(255.0f * a) / 2);
    out[3] = 127;
}

// Dims the embers when the eye has moved far since the previous view. Up to a distance of 1 they
// keep full strength, 1.25 gives 0.5, and from 1.45 on they stay at 0.1 instead of vanishing.
f32 bg_lav2_ember_fade(f32 d) {
    return std::clamp(1.0f - 2.0f * (d - 1.0f), 0.1f, 1.0f);
}

// Returns how many of the two matrices were written; with fewer than two stages out[1] is left
// untouched and must not be read. For an offset of 0.5 the first layer moves by (0, 0.5) and the
// second by (0.1, 0.6).
u32 bg_lav2_glow_tex_matrices(f32 offset_b, u32 stages, mtx out[2]) {
    mtx_identity(&out[0]);
    out[0][3][1] = offset_b;
    if (stages < 2) return 1;
    // Over a two-stage material a second glow crosses the first, slower
    // across and faster along.
    mtx_identity(&out[1]);
    out[1][3][0] = 0.2f * offset_b;
    out[1][3][1] = 1.2f * offset_b;
    return 2;
}

// Installed as the material hook while falls and surfaces are drawn. It gets no entry of its own,
// so it depends on the draw loop having set w->current before the model draw.
void bg_lav2_glow_tex_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    // The glow map as one more stage scrolled by the drawn entry's second
    // offset; a material that already has two gets a second glow stage.
    // The glow follows the mesh's own texture coordinates.
    f32 offset_b = 0.0f;
    const texture_object* glow = nullptr;
    // The current entry is an untyped pointer that may lie in either array, so it is found by
    // address in both. If it matches neither, the offset stays 0 and the glow does not scroll.
    if (const bg_lav2_work* w = bg_lav2_work_of()) {
        const void* current = w->current.get();
        for (const bg_lav2_surface& e : w->surfaces)
            if (current == &e) offset_b = e.offset_b;
        for (const bg_lav2_fall& e : w->falls)
            if (current == &e) offset_b = e.offset_b;
        glow = w->glow_map.get();
    }
    mtx layers[2];
    // The stage count is read once, before the first layer is added, so the choice rests on the
    // material's own stages and not on the glow just put on it.
    const u32 count = bg_lav2_glow_tex_matrices(offset_b, r->stages, layers);
    for (u32 k = 0; k < count; ++k)
        bg_material_layer(*r, glow, layers[k], BG_LAYER_FROM_TEXCOORD);
}

// Draws the falls with joint matrices made afresh from the joint phases. The previous hook is kept
// and put back, and the texture matrix is switched off again, so later draws are not affected.
void bg_lav2_falls_draw() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w || w->fall_count == 0) return;
    const model_material_hook previous = model_disp_set_material_hook(bg_lav2_glow_tex_hook);
    model_disp_enable_tex_mtx(1);
    for (s32 i = 0; i < w->fall_count; ++i) {
        bg_lav2_fall& f = w->falls[i];
        // Must be set before model_draw_culled, since bg_lav2_glow_tex_hook looks up the scroll
        // offset through it.
        w->current = &f;
        bg_object* o = f.object.get();
        gcmf_model* model = o ? o->model.get() : nullptr;
        if (!model) continue;
        // bg_draw_objects passes over objects without this flag, which keeps the fall from being
        // drawn a second time. bg_animate_objects sets the flag again for objects in the view
        // mask.
        o->flags &= ~BG_OBJ_VISIBLE;
        if (model->matrix_count == 0) continue;
        lav2_tex_translation(0.0f, f.offset_a);
        mtx* table = f.joint_count > 0 ? bg_skin_scratch_table(f.joint_count) : nullptr;
        if (table) {
            const bg_lav2_joint* joints = f.joints.get();
            for (s32 k = 0; k < f.joint_count; ++k) {
                const bg_lav2_joint& j = joints[k];
                const f32 sa = ang_sin(j.phase_a);
                const f32 sb = ang_sin(j.phase_b);
                // Joint order: base position, base rotation, then the sway on top. With both sines
                // between -1 and 1 the scale runs from 0.85 to 1.45, the Y turn reaches 1536 angle
                // units (about 8.4 degrees) and the X turn 2560 (about 14 degrees). Two separate
                // phases keep swelling and twisting out of step.
                mtx_a_from_translate(j.base_pos[0], j.base_pos[1], j.base_pos[2]);
                mtx_a_mul_right(&j.base_rot);
                mtx_a_scale_uniform(1.15f + 0.15f * (sa + sb));
                mtx_a_rotate_y(s16(s32(768.0f * (sa - sb))));
                mtx_a_rotate_x(s16(s32(1280.0f * (sa + sb))));
                mtx_a_to_mtx(&table[k]);
            }
            qedisp_set_mesh_matrices(model, table);
        } else {
            // Left unsimulated: the bind pose.
            qedisp_copy_rest_matrices(model, nullptr);
        }
        // Has to follow the joint loop, which uses mtx_a as its workspace and would overwrite the
        // object matrix.
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        lav2_load_a();
        model_draw_culled(model);
    }
    model_disp_enable_tex_mtx(0);
    model_disp_set_material_hook(previous);
}

// Culls the fires and puts the visible ones into the ordering table; nothing is drawn here. The
// flames and glow come later, when bg_lav2_fire_draw is called for the request.
void bg_lav2_fires_queue() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    const u32 mask = bg_view_mask();
    for (s32 i = 0; i < w->fire_count; ++i) {
        bg_lav2_fire& f = w->fires[i];
        bg_object* o = f.object.get();
        if (!o || !(o->flags & mask)) continue;
        o->flags &= ~BG_OBJ_VISIBLE;
        // The glow model supplies the bounds for culling and sorting, with the fire model standing
        // in if there is none. With neither there is nothing to draw.
        gcmf_model* glow = w->glow_model.get();
        if (!glow) glow = w->fire_model.get();
        if (!glow) continue;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        const vec3 centre = bg_model_centre(glow);
        const view_box box = bg_model_box(glow);
        if (!view_sphere_visible(&centre, &box, glow->radius, o->scale[0])) continue;
        const ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<lav2_fire_request*>(ot_alloc(sizeof(lav2_fire_request)));
        // When the table has no room the fire is left out of this view.
        if (!r) continue;
        r->head.set_draw(bg_lav2_fire_draw);
        r->fire = &f;
        // mtx_a still holds the object matrix set above; the copy has to be made before the loop
        // moves on to the next fire.
        mtx_a_to_mtx(&r->matrix);
        ot_insert(key, &r->head);
    }
}

// Draws the light of the current camera as two added layers over the view. Once the quad state is
// set, every way out must pass through bg_view_quad_state_end.
void bg_lav2_light_draw() {
    bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    // The camera id indexes the lights, so an id outside the array is brought to its nearest end.
    const s32 c = std::clamp(camera_current_id, 0, LAV2_LIGHTS - 1);
    bg_lav2_light& l = w->lights[c];
    // The stored levels are limited, not only the drawn ones: a level left
    // above the limit would hold the light up when the camera comes down.
    l.level_a = std::min(l.level_a, LAV2_LIGHT_MAX);
    l.level_b = std::min(l.level_b, LAV2_LIGHT_MAX);
    // Both blend factors are one, so the light is added to the picture: it can brighten it but
    // never darken it, and black texels leave it unchanged.
    bg_view_quad_state(w->light_map.get(), GX_BLEND_ONE, GX_BLEND_ONE, 0, false);
    f32 proj[7];
    GXGetProjectionv(proj);
    const f32 p1 = proj[1], p2 = proj[2], p3 = proj[3], p4 = proj[4];
    // The projection vector holds the type first, then the scale and offset pairs. p1 and p3 are
    // divisors below, so a zero in either ends the draw.
    if (p1 == 0.0f || p3 == 0.0f) {
        bg_view_quad_state_end();
        return;
    }
    // Solves the perspective equation for the x of the view's side edges at depth -100, the depth
    // of the quad. With p1 = 1 and p2 = 0 this gives x0 = 100 and x1 = -100.
    const f32 x0 = -100.0f * (-1.0f - p2) / p1, x1 = -100.0f * (1.0f - p2) / p1;
    const f32 y0 = -200.0f * (-1.0f - p4) / p3, y1 = -200.0f * (1.0f - p4) / p3;
    const f32 xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // The texture matrix: stretched about (0.5, 1), then scrolled along s.
    const f32 st = l.stretch > 0.0f ? l.stretch : 1.0f;
    // With a stretch of 2 and a scroll of 0.1, the corner (1, 0) becomes s = 2 * 0.5 + 0.1 + 0.5 =
    // 1.6 and t = -1 / 2 + 1 = 0.5.
    auto through = [&](f32 s, f32 t, f32 out[2]) {
        out[0] = st * (s - 0.5f) + l.scroll + 0.5f;
        out[1] = (t - 1.0f) / st + 1.0f;
    };
    struct layer {
        f32 level;
        f32 st[4][2];
    };
    // The second layer runs t the other way, so the same map lies over itself upside down, each
    // copy with its own level.
    const layer layers[2] = {
        {l.level_a, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {l.level_b, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const layer& ly : layers) {
        if (!(ly.level > 0.0f)) continue;
        u8 colour[4];
        bg_lav2_light_colour(ly.level, colour);
        f32 uv[4][2];
        for (s32 i = 0; i < 4; ++i)
            through(ly.st[i][0], ly.st[i][1], uv[i]);
        lav2_quad(xy, LAV2_OVERLAY_Z, uv, colour);
    }
    bg_view_quad_state_end();
}

// Draws one stored set of embers repeated in the 27 cells around the eye, which lets a small set
// fill space wherever the camera goes. Each ember becomes a quad facing the view, drawn out along
// its apparent motion since the previous view.
void bg_lav2_embers_draw() {
    const bg_lav2_work* w = bg_lav2_work_of();
    if (!w) return;
    const mtx* work = camera_draw_work();
    const mtx& view = work[DRAW_WORK_FLAT_VIEW];
    const mtx& before = work[DRAW_WORK_PREVIOUS_FLAT_VIEW];
    vec3 eye, eye_before;
    // mtx_a is used as a workspace here: the origin of the inverted view matrix is the eye's
    // position in the world.
    mtx_a_from_mtx(&view);
    mtx_a_rigid_inv_origin(&eye);
    mtx_a_from_mtx(&before);
    mtx_a_rigid_inv_origin(&eye_before);
    const vec3 jump = {eye.x - eye_before.x, eye.y - eye_before.y, eye.z - eye_before.z};
    const f32 fade = bg_lav2_ember_fade(std::sqrt(vec3_dot(jump, jump)));
    const f32 near = view_near_plane;
    bg_view_quad_state(w->ember_tex.get(), GX_BLEND_ONE, GX_BLEND_ONE, 1, false);
    // Lower corner of the 8-unit cell holding v. Plain truncation would round negatives towards
    // zero, hence the shift by 8: 3 gives 0, while -3 gives 8 * trunc(-1.375) = -8.
    auto cell = [](f32 v) {
        return v < 0.0f ? 8.0f * std::trunc((v - 8.0f) / 8.0f) : 8.0f * std::trunc(v / 8.0f);
    };
    const f32 base[3] = {cell(eye.x), cell(eye.y), cell(eye.z)};
    constexpr f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (s32 k = -1; k <= 1; ++k) {
        for (s32 j = -1; j <= 1; ++j) {
            for (s32 i = -1; i <= 1; ++i) {
                const f32 corner[3] = {base[0] + 8.0f * f32(i), base[1] + 8.0f * f32(j),
                                       base[2] + 8.0f * f32(k)};
                for (const bg_lav2_ember& e : w->embers) {
                    f32 a = e.alpha * fade;
                    if (!(a > 0.0f)) continue;
                    const vec3 at = {corner[0] + e.pos[0], corner[1] + e.pos[1], corner[2] + e.pos[2]};
                    // Reloaded for every ember, because the streak code further down leaves the
                    // previous view in mtx_a.
                    mtx_a_from_mtx(&view);
                    if (!view_point_visible_b(&at, e.size)) continue;
                    vec3 p;
                    mtx_a_tf_point(&at, &p);
                    const f32 dist = std::sqrt(vec3_dot(p, p));
                    if (!(p.z < -near) || dist > 15.0f) continue;
                    // Fades instead of popping at both ends of the range: a distance of 14.5
                    // halves the alpha on the way to the cut at 15, and one of 0.25 leaves a
                    // quarter, so embers do not flash up right at the eye.
                    if (dist > 14.0f) a *= 15.0f - dist;
                    if (dist < 1.0f) a *= dist;
                    // One step of velocity back, seen through the previous view, so the streak
                    // takes in the ember's motion and the camera's together.
                    const vec3 was = {at.x - e.vel[0], at.y - e.vel[1], at.z - e.vel[2]};
                    vec3 q;
                    mtx_a_from_mtx(&before);
                    mtx_a_tf_point(&was, &q);
                    // An ember that was not in front of the near plane before has no usable
                    // projection; the test also keeps a zero q.z out of the divisions below.
                    if (!(q.z < -near)) continue;
                    // Slides the old position along its line of sight to the present depth, so
                    // both points can be compared in one plane. With p = (0, 0, -4) and q = (1, 0,
                    // -8) the old point lands at x = 0.5, giving mx = 0.5.
                    const f32 mx = q.x * p.z / q.z - p.x;
                    const f32 my = q.y * p.z / q.z - p.y;
                    const f32 s = e.size;
                    f32 xy[4][2] = {{p.x - s, p.y + s}, {p.x + s, p.y + s}, {p.x + s, p.y - s},
                                    {p.x - s, p.y - s}};
                    const f32 ml = std::sqrt(mx * mx + my * my);
                    if (ml > 0.0f && s > 0.0f) {
                        // Stretched back along the motion, from P - s u to
                        // past where the ember was.
                        const f32 ux = mx / ml, uy = my / ml;
                        // The factor that takes the quad's length 2s to 2s plus the motion. For s
                        // = 0.1 and a motion of 0.6 it is 0.8 / 0.2 = 4.
                        const f32 f = (ml + 2.0f * s) / (2.0f * s);
                        const f32 ox = p.x - s * ux, oy = p.y - s * uy;
                        // Moves each corner along the motion in proportion to its distance from
                        // the fixed point; the width across the motion is unchanged. In the
                        // example above, a corner 0.2 along moves on by 0.6.
                        for (auto& v : xy) {
                            const f32 dx = v[0] - ox, dy = v[1] - oy;
                            const f32 along = (dx * ux + dy * uy) * (f - 1.0f);
                            v[0] += along * ux;
                            v[1] += along * uy;
                        }
                    }
                    // With additive blending the fade has to be in the colour itself, so the alpha
                    // byte stays at 255. For a = 0.5 this is 108, 61, 38.
                    const u8 colour[4] = {u8(s32(216.75f * a)), u8(s32(122.4f * a)),
                                          u8(s32(76.5f * a)), 255};
                    lav2_quad(xy, p.z, uv, colour);
                }
            }
        }
    }
    bg_view_quad_state_end();
}

// Order matters: surfaces, falls and fires lose their visible flag before bg_default_draw, so it
// does not draw them again. The surfaces follow with their scroll and glow, and the overlay is
// queued last. Without the work there is just the default draw.
void bg_lav2_draw() {
    const u32 mask = bg_view_mask();
    bg_lav2_work* w = bg_lav2_work_of();
    if (w) {
        for (s32 i = 0; i < w->surface_count; ++i)
            if (bg_object* o = w->surfaces[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
        bg_lav2_falls_draw();
        bg_lav2_fires_queue();
    }
    bg_default_draw();
    if (!w) return;
    if (w->surface_count > 0) {
        model_material_hook previous = nullptr;
        const bool layers = !(draw_pass_flags & LAV2_DRAW_NO_LAYERS);
        // The old hook is saved only when it is replaced, and the restore below tests the same
        // condition; otherwise a null would be installed in its place.
        if (layers) previous = model_disp_set_material_hook(bg_lav2_glow_tex_hook);
        model_disp_enable_tex_mtx(1);
        for (s32 i = 0; i < w->surface_count; ++i) {
            bg_lav2_surface& s = w->surfaces[i];
            w->current = &s;
            bg_object* o = s.object.get();
            gcmf_model* m = o ? o->model.get() : nullptr;
            // m is null whenever o is, so the flags are read only from a real object.
            if (!m || !(o->flags & mask)) continue;
            lav2_tex_translation(0.0f, s.offset_a);
            bg_world_object_matrix(&bg_world_flat_view(), *o);
            const vec3 centre = bg_model_centre(m);
            const view_box box = bg_model_box(m);
            if (!view_sphere_visible(&centre, &box, m->radius, o->scale[0])) continue;
            lav2_load_a();
            model_draw(m);
        }
        model_disp_enable_tex_mtx(0);
        if (layers) model_disp_set_material_hook(previous);
    }
    auto* r = reinterpret_cast<lav2_overlay_request*>(ot_alloc(sizeof(lav2_overlay_request)));
    // If the request cannot be allocated, this view simply goes without light and embers.
    if (!r) return;
    r->head.set_draw(bg_lav2_overlay_draw);
    r->work = w;
    ot_insert(ot_set_key(0), &r->head);
}
