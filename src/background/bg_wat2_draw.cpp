// Drawing the second water world: the surface under its turning projected
// light, the vents' glows (a second, coloured one while a vent swells), the
// bubbles one by one in depth order and the snow in one pass over the 27
// cells round the eye, each particle a view-space quad stretched along its
// motion.
#include "background/bg_wat2.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "render/camera_select.h"
#include "render/common_sets.h"
#include "render/gs_draw.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_fog.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 WAT2_NO_LAYERS = 0x80;
constexpr u32 WAT2_SURFACE_TEXMTX = 30;
constexpr f32 WAT2_NEAR = -0.1f;
constexpr f32 WAT2_CELL = 10.0f;
constexpr f32 WAT2_SNOW_REACH = 11.0f;

struct wat2_bubble_request {
    ot_request head;
    ptr32<bg_wat2_particle> record;
    ptr32<bg_wat2_work> work;
    u32 pad[2];
};
struct wat2_snow_request {
    ot_request head;
    ptr32<bg_wat2_work> work;
    u32 pad[3];
};

// One particle: four view-space corners and the picture once across; the
// colour is the constant colour of the moment.
void wat2_quad(const f32 (&xy)[4][2], f32 z) {
    constexpr f32 st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GsPrimBegin(GX_QUADS, 0, 4);
    for (s32 i = 0; i < 4; ++i) {
        prim_position3f(xy[i][0], xy[i][1], z);
        prim_texcoord2f(st[i][0], st[i][1]);
    }
    GsPrimEnd();
}

// White at an alpha byte of 0-255. The drawing unit takes 128 as one for
// the alpha and for a colour that scales a texture (an untextured quad
// shows its colour as it stands), so 255 is halved, rounding up.
void wat2_set_alpha(const texture_object* t, u8 alpha) {
    const u32 white = t ? 128u : 255u;
    const u32 a = (u32(alpha) + 1u) / 2u;
    GsSetColorReg(0, white | white << 8 | white << 16 | a << 24);
}

// The particles' state: the dot picture on one stage, tested against the
// scene's depth without writing it, fogged as the world is, and coloured by
// the constant colour so that one alpha serves a run of quads. The model
// renderers' fog follows the world's setting: a world without fog does
// not get one switched on for the rest of its view.
void wat2_particle_state(const texture_object* t) {
    bg_view_quad_state(t, GX_BLEND_SRC_ALPHA, GX_BLEND_INV_SRC_ALPHA, 1, true);
    fog_enable_stored();
    fog_setup();
    gx->vtx_attr_mask = 1u << GX_VA_POS | 1u << GX_VA_TEX0;
}

u8 wat2_alpha_byte(f32 a) {
    return u8(s32(255.0f * std::clamp(a, 0.0f, 1.0f)));
}

// A point through the view matrix.
vec3 wat2_through(const mtx& view, const vec3& p) {
    mtx_a_from_mtx(&view);
    vec3 out;
    mtx_a_tf_point(&p, &out);
    return out;
}

// The tail brought to the head's depth; one at or behind the eye stays on
// the head (no stretch).
vec3 wat2_tail_at_depth(const vec3& head, const vec3& tail) {
    if (!(tail.z < WAT2_NEAR)) return head;
    const f32 k = head.z / tail.z;
    return {tail.x * k, tail.y * k, head.z};
}

void wat2_vents_glow(bg_wat2_work& w, u32 mask, gcmf_model* glow) {
    const f32 g = glow->radius > 0.0f ? glow->radius : 1.0f;
    const mtx& view = bg_world_flat_view();
    for (u32 i = 0; i < w.vent_count; ++i) {
        const bg_wat2_vent& vent = w.vents[i];
        const bg_object* o = vent.object.get();
        const gcmf_model* m = o ? o->model.get() : nullptr;
        if (!m || !(o->flags & mask)) continue;
        const f32 r = m->radius;
        const f32 sy = o->scale[1];
        mtx t;
        mtx_identity(&t);
        t[3][0] = vent.offset;
        t[3][1] = vent.wobble;
        model_disp_set_tex_mtx(0, &t);
        for (s32 pass = 0; pass < 2; ++pass) {
            if (pass == 1 && !(sy > 1.0f)) break;
            mtx_a_from_mtx(&view);
            mtx_a_translate(o->pos[0], o->pos[1], o->pos[2]);
            mtx_a_rotate_z(o->rot[2]);
            mtx_a_rotate_y(o->rot[1]);
            mtx_a_rotate_x(o->rot[0]);
            mtx_a_translate(m->centre[0], m->centre[1], m->centre[2]);
            if (pass == 1) mtx_a_translate(0.0f, r * sy, 0.0f);
            vec3 b = {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
            mtx_a_identity();
            if (!(b.z < -(0.1f + r))) continue;
            // Pulled toward the eye by its radius so the glow sits in front.
            const f32 k = (b.z + r) / b.z;
            b = {b.x * k, b.y * k, b.z + r};
            mtx_a_from_translate(b.x, b.y, b.z);
            f32 scale;
            if (pass == 0) {
                const f32 s = std::max(o->scale[0], o->scale[1]);
                scale = (1.0f + 0.5f * (s - 1.0f)) * 3.5f * r / g * k;
            } else {
                scale = 3.0f * r / g * k;
            }
            mtx_a_scale_uniform(scale);
            const vec3 origin = {glow->centre[0], glow->centre[1], glow->centre[2]};
            if (!view_point_visible_b(&origin, glow->radius)) continue;
            GXLoadPosMtxImm(&mtx_a, 0);
            GXLoadNrmMtxImm(&mtx_a, 0);
            if (pass == 0) {
                model_draw_sorted(glow);
            } else {
                const f32 c = std::min(0.75f * (sy - 1.0f), 1.0f);
                model_disp_set_color(c, c, c, 1.0f);
                model_draw_sorted(glow);
                model_color_apply();
            }
        }
    }
}

} // namespace

void bg_wat2_surface_matrix(mtx* out, s32 frame, f32 clock) {
    mtx_a_push();
    mtx_a_identity();
    mtx_a_rotate_x(16384);
    mtx_a_rotate_y(s16(u16(u32(frame) & 0xffff)));
    mtx_a_translate(clock / 2160.0f, clock / 2160.0f, clock / -5280.0f);
    mtx_a_scale_uniform(1.0f / (214.0f + 20.0f * ang_sin(u16(u32(frame) * 64u))));
    mtx_a_to_mtx(out);
    mtx_a_pop();
}

void bg_wat2_surface_texgen(gcmf_mesh*, gcmf_texture*) {
    bg_wat2_work* w = bg_wat2_work_of();
    if (!w) return;
    if (const texture_object* t = w->surface_tex.get()) {
        GsTexBind(t);
        GsSetTestFlag(0, 0, 0, 255);
    }
    mtx m;
    bg_wat2_surface_matrix(&m, bg_state.frame_count, bg_state.clock);
    GXLoadTexMtxImm(&m, WAT2_SURFACE_TEXMTX);
    GsSetTexGenMtx(0, WAT2_SURFACE_TEXMTX, 0, 0x7d);
}

void bg_wat2_prim_flush() {
    // Sends the waiting state (a new constant colour above all) now rather
    // than with the next quad; draws nothing.
    GsFlushState();
}

void bg_wat2_quad_corners(const vec3& head, const vec3& tail, f32 s, f32 out[4][2]) {
    const f32 corner[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    for (s32 i = 0; i < 4; ++i) {
        out[i][0] = head.x + corner[i][0];
        out[i][1] = head.y + corner[i][1];
    }
    const f32 mx = tail.x - head.x, my = tail.y - head.y;
    const f32 len = std::sqrt(mx * mx + my * my);
    if (!(len > 0.0f) || !(s > 0.0f)) return;
    // Stretched along the motion about the head's far edge, to reach s
    // beyond the tail.
    const f32 ux = mx / len, uy = my / len;
    const f32 f = (len + 2.0f * s) / (2.0f * s);
    const f32 ox = head.x - s * ux, oy = head.y - s * uy;
    for (s32 i = 0; i < 4; ++i) {
        const f32 along = ((out[i][0] - ox) * ux + (out[i][1] - oy) * uy) * (f - 1.0f);
        out[i][0] += along * ux;
        out[i][1] += along * uy;
    }
}

f32 bg_wat2_snow_cell(f32 e) {
    return WAT2_CELL * std::trunc(0.1f * (e < 0.0f ? e - WAT2_CELL : e));
}

void bg_wat2_vents_draw(bg_wat2_work* w) {
    gcmf_model* glow = common_model(36);
    if (!glow || w->vent_count == 0) return;
    const u32 mask = bg_view_mask();
    model_disp_enable_tex_mtx(1);
    model_disp_set_blend(1, 3, 0);
    wat2_vents_glow(*w, mask, glow);
    model_disp_set_blend(1, 3, 1);
    model_disp_enable_tex_mtx(0);
}

void bg_wat2_particles_draw(bg_wat2_work* w) {
    bg_wat2_particle_block* b = w->particles.get();
    const gcmf_model* snow = w->snow_model.get();
    // Without the particle model there is nothing to draw them with.
    if (!b || !snow) return;
    const mtx& view = bg_world_flat_view();
    const vec3 centre = bg_model_centre(snow);
    const s32 n = std::min(b->bubble_count, WAT2_BUBBLES);
    for (s32 i = 0; i < n; ++i) {
        bg_wat2_particle& p = b->bubbles[i];
        if (p.state != WAT2_BUBBLE || p.alpha == 0.0f || p.size == 0.0f) continue;
        mtx_a_from_mtx(&view);
        mtx_a_translate(p.pos[0], p.pos[1], p.pos[2]);
        if (!view_point_visible_b(&centre, p.size * snow->radius)) continue;
        const ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<wat2_bubble_request*>(ot_alloc(sizeof(wat2_bubble_request)));
        if (!r) break;
        r->head.set_draw(bg_wat2_bubble_draw);
        r->record = &p;
        r->work = w;
        ot_insert(key, &r->head);
    }
    const ot_request* key = ot_key_of_depth(0.0f);
    if (auto* r = reinterpret_cast<wat2_snow_request*>(ot_alloc(sizeof(wat2_snow_request)))) {
        r->head.set_draw(bg_wat2_snow_draw);
        r->work = w;
        ot_insert(key, &r->head);
    }
}

void bg_wat2_bubble_draw(ot_request* request) {
    auto* r = reinterpret_cast<wat2_bubble_request*>(request);
    const bg_wat2_work* w = r->work.get();
    const bg_wat2_particle* p = r->record.get();
    const gcmf_model* snow = w ? w->snow_model.get() : nullptr;
    if (!p || !snow) return;
    wat2_particle_state(w->snow_tex.get());
    wat2_set_alpha(w->snow_tex.get(), wat2_alpha_byte(p->alpha));
    const mtx& view = bg_world_flat_view();
    const f32 s = p->size * snow->radius;
    const vec3 at = {p->pos[0], p->pos[1], p->pos[2]};
    const vec3 was = {p->pos[0] - 2.0f * p->vel[0], p->pos[1] - 2.0f * p->vel[1], p->pos[2] - 2.0f * p->vel[2]};
    const vec3 head = wat2_through(view, at);
    const vec3 tail = wat2_tail_at_depth(head, wat2_through(view, was));
    f32 xy[4][2];
    bg_wat2_quad_corners(head, tail, s, xy);
    wat2_quad(xy, head.z);
    bg_view_quad_state_end();
}

void bg_wat2_snow_draw(ot_request* request) {
    const bg_wat2_work* w = reinterpret_cast<wat2_snow_request*>(request)->work.get();
    const bg_wat2_particle_block* b = w ? w->particles.get() : nullptr;
    const gcmf_model* snow = w ? w->snow_model.get() : nullptr;
    if (!b || !snow) return;
    wat2_particle_state(w->snow_tex.get());
    wat2_set_alpha(w->snow_tex.get(), 255);
    bg_wat2_prim_flush();
    const mtx& view = bg_world_flat_view();
    vec3 eye;
    mtx_a_from_mtx(&view);
    mtx_a_rigid_inv_origin(&eye);
    const f32 base[3] = {bg_wat2_snow_cell(eye.x), bg_wat2_snow_cell(eye.y), bg_wat2_snow_cell(eye.z)};
    const s32 count = std::min(b->snow_count, WAT2_SNOW);
    s32 last_alpha = 255;
    for (s32 c = -1; c <= 1; ++c) {
        for (s32 bb = -1; bb <= 1; ++bb) {
            for (s32 a = -1; a <= 1; ++a) {
                const f32 cell[3] = {base[0] + WAT2_CELL * f32(a), base[1] + WAT2_CELL * f32(bb),
                                     base[2] + WAT2_CELL * f32(c)};
                for (s32 i = 0; i < count; ++i) {
                    const bg_wat2_particle& p = b->snow[i];
                    if (!(p.alpha > 0.0f)) continue;
                    const f32 s = p.size * snow->radius;
                    const vec3 at = {cell[0] + p.pos[0], cell[1] + p.pos[1], cell[2] + p.pos[2]};
                    mtx_a_from_mtx(&view);
                    if (!view_point_visible_b(&at, s)) continue;
                    const vec3 head = wat2_through(view, at);
                    if (!(head.z < WAT2_NEAR)) continue;
                    const f32 d = std::sqrt(vec3_dot(head, head));
                    if (d > WAT2_SNOW_REACH) continue;
                    f32 alpha = p.alpha;
                    if (d > WAT2_CELL) alpha *= WAT2_SNOW_REACH - d;
                    if (d < 1.0f) alpha *= d;
                    const vec3 was = {at.x - p.vel[0], at.y - p.vel[1], at.z - p.vel[2]};
                    const vec3 back = wat2_through(view, was);
                    if (!(back.z < WAT2_NEAR)) continue;
                    const vec3 tail = wat2_tail_at_depth(head, back);
                    const u8 ab = wat2_alpha_byte(alpha);
                    if (ab != last_alpha) {
                        last_alpha = ab;
                        wat2_set_alpha(w->snow_tex.get(), ab);
                        bg_wat2_prim_flush();
                    }
                    f32 xy[4][2];
                    bg_wat2_quad_corners(head, tail, s, xy);
                    wat2_quad(xy, head.z);
                }
            }
        }
    }
    bg_view_quad_state_end();
}

void bg_wat2_draw() {
    (void)bg_view_mask();
    bg_wat2_work* w = bg_wat2_work_of();
    if (w && !(draw_state_flags & WAT2_NO_LAYERS)) {
        const mtx& view = bg_world_flat_view();
        mtx_a_from_mtx(&view);
        if (bg_object* s = w->surface.get()) {
            s->flags &= ~BG_OBJ_VISIBLE;
            bg_world_object_matrix(&view, *s);
        }
        if (gcmf_model* surface = w->surface_model.get()) {
            GXLoadPosMtxImm(&mtx_a, 0);
            GXLoadNrmMtxImm(&mtx_a, 0);
            const qedisp_tex_hook previous = qedisp_swap_mode(bg_wat2_surface_texgen);
            model_draw_culled(surface);
            qedisp_swap_mode(previous);
        }
        bg_wat2_particle_block* b = w->particles.get();
        if (b && b->on) bg_wat2_particles_draw(w);
        bg_wat2_rope_draw(w);
    }
    if (w) {
        bg_wat2_vents_draw(w);
        bg_wat2_sail_queue(w);
    }
    bg_default_draw();
}
