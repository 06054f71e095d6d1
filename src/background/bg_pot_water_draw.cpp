// Drawing the pots: the water and its bubble layer sorted by depth, the
// vapour puffs as camera-facing squares added over the sorted scenery, and
// the steam fog over the whole view of a camera near a pot.
#include "background/bg_fire.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/camera_select.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <cmath>

namespace {

// Draws a pot in two stages: request functions test what the current pass and camera may show and
// queue it in the ordering table, and the draw callbacks they store run later. Each request type
// starts with its ot_request head, so a callback casts the head back to the whole request.
// Whatever may have changed by then, such as the pot's matrix or its vapour fade, travels in the
// request. Every callback first checks through pot_live that the work area it was queued for is
// still the current one, and draws nothing otherwise.
struct pot_water_request {
    ot_request head;
    ptr32<bg_pot_work> work;
    ptr32<bg_pot_pot> pot;
    u32 pad[2];
    mtx matrix;
};
struct pot_puff_request {
    ot_request head;
    ptr32<bg_pot_work> work;
    ptr32<bg_pot_pot> pot;
    f32 fade;
    u32 pad;
};
struct pot_steam_request {
    ot_request head;
    ptr32<bg_pot_work> work;
    ptr32<bg_pot_steam> steam;
    u32 pad[2];
};

constexpr f32 POT_OVERLAY_Z = -100.0f;

// Matrix A must already hold the model's view transform; positions and normals both take it
// through slot 0.
void pot_water_load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

// The depth request is the world to view of its pot; the work area and
// the pot must still be the live ones (a restart may have come between).
bg_pot_work* pot_live(const ptr32<bg_pot_work>& work) {
    bg_pot_work* w = bg_pot_work_of();
    return w && work.get() == w ? w : nullptr;
}

} // namespace

// Bit 0x01 of the draw flags picks which vapour bit counts: with vapour_flags at 1 the vapour
// shows only in passes without 0x01, at 2 only in passes with it, at 3 in both.
bool bg_pot_vapour_shown(const bg_pot_work& w, u32 draw_flags) {
    if (draw_flags & POT_DRAW_HIDE_VAPOUR) return false;
    const u32 bit = (draw_flags & 0x01) ? 2u : 1u;
    return (w.vapour_flags & bit) != 0;
}

void bg_pot_pot_request(bg_pot_work& w, u32 mask) {
    if (draw_pass_flags & POT_DRAW_HIDE_POTS) return;
    const bool vapour = bg_pot_vapour_shown(w, draw_pass_flags);
    gcmf_model* water = w.water_model.get();
    if (!water) return;
    const vec3 centre = bg_model_centre(water);
    const view_box box = bg_model_box(water);
    for (s32 i = 0; i < w.pot_count; ++i) {
        bg_pot_pot& p = w.pots[i];
        const bg_object* o = p.object.get();
        if (!o || !(o->flags & mask)) continue;
        // Matrix A now holds this pot's transform; the visibility test, the sort key, the stored
        // copy and the eye calculation below all depend on it.
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        if (view_sphere_visible(&centre, &box, water->radius, o->scale[0])) {
            const ot_request* key = ot_key_of_point(&centre);
            auto* r = reinterpret_cast<pot_water_request*>(ot_alloc(sizeof(pot_water_request)));
            if (r) {
                r->head.set_draw(bg_pot_water_draw);
                r->work = &w;
                r->pot = &p;
                // Matrix A will hold something else when the callback runs, so the request keeps
                // its own copy.
                mtx_a_to_mtx(&r->matrix);
                ot_insert(key, &r->head);
            }
        }
        // Reached even if the water failed its visibility test, because each puff is tested by
        // itself when drawn. The radius check protects the division below.
        if (!vapour || !(water->radius > 0.0f)) continue;
        // The eye in the water's own frame: its horizontal distance from
        // the centre in water radii fades the vapour of a pot it is over.
        mtx_a_push();
        mtx_a_translate(centre.x, centre.y, centre.z);
        // Inverted, the matrix takes view space to the water's frame, so the view origin comes out
        // as the eye. An eye at x 6, z 8 over water of radius 5 gives a distance of 2, whatever
        // its height.
        mtx_a_invert();
        vec3 eye;
        mtx_a_tf_point_xyz(&eye, 0.0f, 0.0f, 0.0f);
        mtx_a_pop();
        const f32 f = bg_pot_vapour_fade(std::sqrt(eye.x * eye.x + eye.z * eye.z) / water->radius);
        if (!(f > 1.0f / 255.0f)) continue;
        auto* r = reinterpret_cast<pot_puff_request*>(ot_alloc(sizeof(pot_puff_request)));
        if (!r) continue;
        r->head.set_draw(bg_pot_puff_draw);
        r->work = &w;
        r->pot = &p;
        r->fade = f;
        ot_insert(ot_set_key(0), &r->head);
    }
}

// The camera id indexes the steam array, hence the range check. One corner level above the
// threshold is enough to queue the fog. The request holds a pointer, so the callback reads the
// levels as they stand at drawing time.
void bg_pot_steam_request(bg_pot_work& w) {
    if (draw_pass_flags & POT_DRAW_HIDE_STEAM) return;
    if (camera_current_id < 0 || camera_current_id >= POT_STEAM_VIEWS) return;
    bg_pot_steam& s = w.steam[camera_current_id];
    bool shown = false;
    for (f32 l : s.level)
        shown = shown || l > POT_STEAM_SHOWN;
    if (!shown) return;
    auto* r = reinterpret_cast<pot_steam_request*>(ot_alloc(sizeof(pot_steam_request)));
    if (!r) return;
    r->head.set_draw(bg_pot_steam_draw);
    r->work = &w;
    r->steam = &s;
    ot_insert(ot_set_key(0), &r->head);
}

void bg_pot_water_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_water_request*>(head);
    const bg_pot_work* w = pot_live(r->work);
    const bg_pot_pot* p = r->pot.get();
    if (!w || !p) return;
    mtx_a_from_mtx(&r->matrix);
    // The earlier texture-matrix setting is kept and put back before the water, which must not be
    // drawn with the bubbles' setting.
    const u8 tex_was = model_disp_enable_tex_mtx(1);
    // Both layers test depth without writing it, so the bubbles cannot hide the water drawn after
    // them.
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 0);
    if (gcmf_model* bubbles = w->bubble_model.get()) {
        mtx t;
        mtx_identity(&t);
        // Only v changes: v becomes v * stretch + offset_v, so a stretch of 2 and an offset of
        // 0.25 take 0.5 to 1.25.
        t[1][1] = p->stretch;
        t[3][1] = p->offset_v;
        model_disp_set_tex_mtx(0, &t);
        pot_water_load_a();
        model_draw(bubbles);
    }
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 1);
    model_disp_enable_tex_mtx(tex_was);
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 0);
    if (gcmf_model* water = w->water_model.get()) {
        model_disp_set_color(p->colour[0], p->colour[1], p->colour[2], 1.0f);
        model_disp_set_ambient(0.0f, 0.0f, 0.0f, p->ambient);
        pot_water_load_a();
        model_draw(water);
        // The ambient returns to zero so that this pot's value does not carry over to the next
        // model.
        model_disp_set_ambient(0.0f, 0.0f, 0.0f, 0.0f);
        model_color_apply();
    }
    model_disp_set_depth_mode(1, GX_CMP_LEQUAL, 1);
}

// With both blend factors at one, the source colour is simply added, so a puff's strength has to
// be in its colour and not in its alpha.
void bg_pot_puff_setup(const bg_pot_work& w) {
    bg_view_quad_state(w.vapour_tex[0].get(), GX_BLEND_ONE, GX_BLEND_ONE, 1, false);
}

void bg_pot_puff_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_puff_request*>(head);
    const bg_pot_work* w = pot_live(r->work);
    const bg_pot_pot* p = r->pot.get();
    if (!w || !p) return;
    const f32 k = 0.25f * r->fade;
    const mtx& view = bg_world_flat_view();
    bg_pot_puff_setup(*w);
    constexpr f32 corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    constexpr f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const bg_pot_puff& f : p->puffs) {
        if (f.life == 0 || !(f.alpha > 0.0f)) continue;
        // Puff positions are in world space, and the previous puff overwrote matrix A, so the view
        // is loaded again each time round.
        mtx_a_from_mtx(&view);
        if (!view_point_visible_b(&f.pos, f.size)) continue;
        // Facing the camera: the view-space place, then the puff's own
        // size and turn.
        vec3 at;
        mtx_a_tf_point(&f.pos, &at);
        mtx_a_from_translate(at.x, at.y, at.z);
        mtx_a_scale_uniform(f.size);
        mtx_a_rotate_z(f.angle);
        // At full alpha and fade this is 255 * 0.25 = 63.75, cut to 63. The mask wraps instead of
        // clamping, so alpha times k must not exceed 1.
        const u8 a = u8(u32(s32(255.0f * f.alpha * k)) & 255u);
        GsPrimBegin(GX_QUADS, 0, 4);
        for (s32 i = 0; i < 4; ++i) {
            vec3 c;
            // The corners lie one unit from the centre along each axis, so size is half the
            // square's side.
            mtx_a_tf_point_xyz(&c, corners[i][0], corners[i][1], 0.0f);
            prim_position3f(c.x, c.y, c.z);
            prim_color4u8(a, a, a, 255);
            prim_texcoord2f(uv[i][0], uv[i][1]);
        }
        GsPrimEnd();
    }
    bg_view_quad_state_end();
}

void bg_pot_steam_draw(ot_request* head) {
    auto* r = reinterpret_cast<pot_steam_request*>(head);
    const bg_pot_work* w = pot_live(r->work);
    const bg_pot_steam* s = r->steam.get();
    if (!w || !s) return;
    f32 proj[7];
    GXGetProjectionv(proj);
    const f32 p1 = proj[1], p2 = proj[2], p3 = proj[3], p4 = proj[4];
    // Both terms are divisors below.
    if (p1 == 0.0f || p3 == 0.0f) return;
    bg_view_quad_state(w->steam_tex.get(), GX_BLEND_SRC_ALPHA, GX_BLEND_ONE, 0, false);
    // The corners the projection takes to the view's edges at depth -100.
    const f32 d = -POT_OVERLAY_Z;
    // Solves the perspective equation for x where the projected value is 1 or -1. With p1 = 1 and
    // p2 = 0 the edges are 100 and -100; an off-centre p2 of 0.5 moves them to 150 and -50.
    const f32 right = d * (1.0f + p2) / p1, left = d * (-1.0f + p2) / p1;
    const f32 top = d * (1.0f + p4) / p3, bottom = d * (-1.0f + p4) / p3;
    struct corner {
        f32 x, y, s, t;
        s32 level;
    };
    // The corners go round the quad, while the levels are stored row by row from the right, which
    // is why the indices run 0, 1, 3, 2.
    const corner corners[4] = {
        {right, top, 0, 0, 0}, {left, top, 1, 0, 1}, {left, bottom, 1, 1, 3}, {right, bottom, 0, 1, 2}};
    GsPrimBegin(GX_QUADS, 0, 4);
    for (const corner& c : corners) {
        prim_position3f(c.x, c.y, POT_OVERLAY_Z);
        prim_color4u8(255, 255, 255, bg_pot_steam_alpha(s->level[c.level]));
        prim_texcoord2f(c.s + s->u, c.t + s->v);
    }
    GsPrimEnd();
    bg_view_quad_state_end();
}
