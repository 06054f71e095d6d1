// The sea of clouds. Cloud layers drift through their texture (twice as
// fast in the floor's last seconds), cloud generators turn two spray
// billboards each and keep releasing small rolling puffs into the effect
// pool, and the paradise islands get an effect that draws water under them.
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stcoli_format.h"

#include <cmath>
#include <initializer_list>

// Stops the build if the work grows beyond this size, so check it when adding fields or raising
// array lengths.
static_assert(sizeof(bg_mst_work) <= 3728);

// The work pointer is untyped and shared by the background themes, so it is cast only while this
// theme's type is active. Callers must be ready for null.
bg_mst_work* bg_mst_work_of() {
    return bg_type == 15 && bg_state.work ? static_cast<bg_mst_work*>(bg_state.work) : nullptr;
}

namespace {


// row is the index into mst_models, so the cases must keep that table's order. Returning 1 lets
// the search go on. Single slots keep the last match, while the small clouds are collected up to
// four and further ones are ignored.
u8 bg_mst_model_cb(s32 row, gma_entry* e) {
    bg_mst_work* w = bg_mst_work_of();
    if (!w || !e->model) return 1;
    switch (row) {
    case 0: w->cloud_tex = bg_model_texture(e); break;
    case 1:
        if (w->mini_count < 4) w->minis[w->mini_count++] = e->model.get();
        break;
    case 2: w->spray = e->model.get(); break;
    case 3: w->water = e->model.get(); break;
    case 4: w->water_tex = bg_model_texture(e); break;
    default: break;
    }
    return 1;
}

// row is the index into mst_objects: the first two rows are both drifting layers, the third the
// generators, and the rest get an effect. Objects beyond the eight slots of an array are not taken
// over, so they keep the default draw.
u8 bg_mst_object_cb(s32 row, bg_object* o) {
    bg_mst_work* w = bg_mst_work_of();
    if (!w) return 1;
    if (row <= 1) {
        if (w->cloud_count < 8) w->clouds[w->cloud_count++].object = o;
    } else if (row == 2) {
        if (w->generator_count < 8) w->generators[w->generator_count++].object = o;
    } else {
        // Made at once for each match, with the scenery object itself passed as the effect's
        // model.
        effect_entry d = {};
        d.kind = EFFECT_CLOUD_WATER;
        d.model = o;
        effect_create(&d);
    }
    return 1;
}

// Kind 0 matches the start of a name and kind 1 the whole name. The row with a null name ends the
// table and must stay last.
constexpr bg_name_row mst_models[] = {
    {0, "MST_STG_CLOUD_"}, {0, "MST_MINI_CLOUD_"}, {0, "MST_SPRA_CLOUD_"},
    {1, "MST_YOUSAI_WATER_C"}, {1, "MST_YOUSAI_WATER_SPEC"}, {0, nullptr},
};
constexpr bg_name_row mst_objects[] = {
    {0, "MST_BOTTOMCLOUD_"}, {0, "MST_PARADISE_CLOUD_"}, {0, "MST_CLOUD_GEN_"},
    {1, "MST_PARADISE_A"},   {1, "MST_PARADISE_B"},      {0, nullptr},
};

// A new drift of a cloud layer: a slight random heading, period ticks to
// cross the texture once.
void cloud_target(bg_mst_cloud& c, f32 period) {
    const s16 a = s16(s32((bg_world_rand() - 0.5f) * 8192.0f));
    const f32 speed = (0.9f + 0.2f * bg_world_rand()) / period;
    f32 s, co;
    ang_sin_cos(a, &s, &co);
    c.target[0] = speed * co;
    c.target[1] = speed * s;
    c.target[2] = 0.0f;
}

// A texture matrix's translation, brought back near 0 for the draw.
void reduce_translation(mtx& m) {
    for (s32 k = 0; k < 2; ++k)
        if (m[3][k] < -4.0f || m[3][k] > 4.0f) m[3][k] -= std::trunc(m[3][k]);
}

// Fills the shared effect entry for one puff and creates it. The velocity is made pointing up and
// along z, then turned about the vertical to the generator's heading. Fields not set here keep the
// zeros from generators_main, so anything newly set per puff must be set for every puff.
void release_puff(bg_mst_generator& g, gcmf_model* model, effect_entry& d) {
    const bg_object& o = *g.object.get();
    vec3 v = {0.0f, g.rate * (bg_world_rand() + 0.5f) * 2.5f, g.rate * (bg_world_rand() + 1.0f) * 7.5f};
    // A coin toss between the generator's angle and the opposite one, half a turn being 32768, so
    // puffs leave on both sides.
    const s16 heading = (game_rand() & 1) == 0 ? s16(g.angle - 32768) : s16(g.angle);
    mtx_a_from_rot_y(heading);
    mtx_a_tf_vec(&v, &v);
    d.kind = EFFECT_ROLLING_PUFF;
    d.model = model;
    d.vel = v;
    vec3 out;
    // The same direction at length 25: the puff starts that far out from the generator's centre,
    // already on its path.
    vec_set_len(&v, &out, 25.0f);
    d.pos = {o.pos[0] + out.x, o.pos[1] + out.y, o.pos[2] + out.z};
    d.rot[2] = s16(game_rand() & 0x7fff);
    d.spin[2] = s16(s32((bg_world_rand() - 0.5f) * 768.0f));
    d.scale[0] = 0.25f + 0.5f * bg_world_rand();
    d.surf_pos = {o.pos[0], o.pos[1], o.pos[2]};
    d.surf_normal = {0.0f, 1.0f, 0.0f};
    effect_work_of(&d).a.x = 100.0f * o.scale[0];
    effect_create(&d);
}

// One tick for the generators in the current view mask: turn, release the puffs that are due, and
// rebuild the two texture matrices that sprays_draw uses.
void generators_main(bg_mst_work& w, u32 mask) {
    if (w.generator_count <= 0) return;
    // A pick among no puff models releases nothing.
    gcmf_model* model = w.mini_count > 0 ? w.minis[s32(game_rand() & 0x7fff) % w.mini_count].get() : nullptr;
    effect_entry d = {};
    for (s32 i = 0; i < w.generator_count; ++i) {
        bg_mst_generator& g = w.generators[i];
        const bg_object* o = g.object.get();
        if (!o || !(o->flags & mask)) continue;
        g.angle = u16(g.angle + g.spin);
        g.accumulator += g.rate;
        // The rate is a fraction of a puff per tick, so at 0.15 one comes out about every seven
        // ticks. The accumulator goes down even without a model; otherwise it would grow without
        // end.
        while (g.accumulator > 1.0f) {
            if (model) release_puff(g, model, d);
            g.accumulator -= 1.0f;
        }
        g.offset[0] += g.speed[0];
        g.offset[1] += g.speed[1];
        mtx_a_from_translate(g.offset[0], g.offset[1], g.offset[2]);
        mtx_a_scale(g.scale[0], g.scale[1], g.scale[2]);
        mtx_a_to_mtx(&g.tex[0]);
        // Continues from the first matrix still in mtx_a: the second billboard gets the same
        // scroll, flipped in v and slightly rescaled, so the pair do not look alike.
        mtx_a_scale(1.05f, -1.0f, 1.0f);
        mtx_a_to_mtx(&g.tex[1]);
    }
}

// Draws two upright billboards per generator, on opposite sides of its centre. It is skipped in
// the clip-plane pass. Depth writing is off meanwhile, so that one billboard does not cut into
// another, and is switched on again at the end.
void sprays_draw(bg_mst_work& w, u32 mask) {
    gcmf_model* spray = w.spray.get();
    if ((draw_pass_flags & 0x4) || w.generator_count <= 0 || !spray) return;
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    model_disp_enable_tex_mtx(1);
    for (s32 i = 0; i < w.generator_count; ++i) {
        bg_mst_generator& g = w.generators[i];
        const bg_object* o = g.object.get();
        if (!o || !(o->flags & mask)) continue;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        // The billboards trail the generator's angle by 64 ticks of turning: a spin of 100 puts
        // them 6400 units, about 35 degrees, behind.
        mtx_a_rotate_y(s16(g.angle - 64 * g.spin));
        for (s32 k = 0; k < 2; ++k) {
            mtx_a_push();
            mtx_a_translate(k == 0 ? 150.0f : -150.0f, 0.0f, 0.0f);
            vec3 eye;
            // Gives the eye's position in the billboard's own space, so the atan2 of x and z is
            // the turn that brings its z axis round to the viewer. Turning about Y alone keeps it
            // upright.
            mtx_a_rigid_inv_origin(&eye);
            mtx_a_rotate_y(ang_atan2(eye.x, eye.z));
            GXLoadPosMtxImm(&mtx_a, 0);
            GXLoadNrmMtxImm(&mtx_a, 0);
            mtx tex;
            // The reduction works on a copy, leaving the generator's stored matrix as
            // generators_main made it.
            mtx_copy(&g.tex[k], &tex);
            reduce_translation(tex);
            model_disp_set_tex_mtx(0, &tex);
            model_draw_scaled(spray);
            mtx_a_pop();
        }
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    model_disp_enable_tex_mtx(0);
}

} // namespace

void bg_mst_water_tex_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    // Two layers: the water texture under the island's projection and the
    // cloud texture under the pulsing scroll.
    const bg_mst_work* w = bg_mst_work_of();
    if (!w) {
        // The counters still move on by two layers without the work, so the record's numbering
        // stays the same either way. GX numbers texture matrices in steps of three, hence 6.
        r->stages += 2;
        r->coords += 2;
        r->matrix_ids += 6;
        r->maps += 2;
        return;
    }
    const bg_mst_water_state& st = w->water_state;
    // Takes over the island's rotation and scale, made six times larger so the texture repeats
    // more densely, but replaces its translation with the scroll.
    mtx water = w->island;
    for (s32 row = 0; row < 3; ++row)
        for (s32 k = 0; k < 3; ++k)
            water[row][k] *= 6.0f;
    water[3][0] = st.offset_b[0];
    water[3][1] = st.offset_b[1];
    water[3][2] = 0.0f;
    bg_material_layer(*r, w->water_tex.get(), water, BG_LAYER_FROM_POSITION);
    mtx cloud;
    // The hook runs in the middle of a model draw, so the caller's mtx_a is saved before it is
    // used to build the cloud matrix.
    mtx_a_push();
    mtx_a_from_translate(st.offset_a[0], st.offset_a[1], 0.0f);
    mtx_a_scale(st.pulse_scale[0], st.pulse_scale[1], 1.0f);
    mtx_a_to_mtx(&cloud);
    mtx_a_pop();
    bg_material_layer(*r, w->cloud_tex.get(), cloud, BG_LAYER_FROM_TEXCOORD);
}

void bg_mst_init() {
    bg_default_init();
    bg_mst_work* w = bg_mst_work_of();
    if (!w) return;
    // Models are looked up once per work. mini_count is reset inside this branch because clearing
    // it on a later init would lose the list without refilling it.
    if (!w->models_found) {
        w->mini_count = 0;
        bg_find_models_by_name(mst_models, bg_mst_model_cb);
        w->models_found = 1;
    }
    // The object callback appends, so both counts must be zero before the search or a second init
    // would add to the old entries.
    w->cloud_count = 0;
    w->generator_count = 0;
    bg_world_find_objects(mst_objects, bg_mst_object_cb);
    if (w->cloud_count > 0) {
        w->speed_up = 0;
        for (s32 i = 0; i < w->cloud_count; ++i) {
            bg_mst_cloud& c = w->clouds[i];
            c.offset[0] = bg_world_rand();
            c.offset[1] = bg_world_rand();
            c.offset[2] = bg_world_rand();
            cloud_target(c, 840.0f);
            // Starting at the target velocity makes the layers drift at full speed from the first
            // tick.
            for (s32 k = 0; k < 3; ++k)
                c.velocity[k] = c.target[k];
            mtx_identity(&c.tex);
        }
    }
    for (s32 i = 0; i < w->generator_count; ++i) {
        bg_mst_generator& g = w->generators[i];
        const s32 countdown = w->generator_count - i;
        g.accumulator = bg_world_rand();
        g.rate = g.base_rate = 0.1f + 0.1f * bg_world_rand();
        g.angle = u16(game_rand() & 0x7fff);
        // The 64 is added so that every generator turns: a random value of 0.5 gives a spin of
        // 128.
        g.spin = s16(s32(128.0f * bg_world_rand()) + 64);
        // Neighbours turn opposite ways. With three generators the countdown runs 3, 2, 1, so the
        // first and last are reversed.
        if (countdown & 1) g.spin = s16(-g.spin);
        g.speed[0] = (1.0f + 0.2f * bg_world_rand()) / 240.0f;
        g.speed[1] = (bg_world_rand() - 0.5f) / 720.0f;
        g.scale[0] = 0.9f + 0.2f * bg_world_rand();
        g.scale[1] = 0.9f + 0.2f * bg_world_rand();
        g.scale[2] = 1.0f;
        mtx_identity(&g.tex[0]);
        mtx_identity(&g.tex[1]);
    }
    w->water_hook = bg_mst_water_tex_hook;
    bg_mst_water_state& s = w->water_state;
    for (s32 k = 0; k < 2; ++k) {
        s.speed_a[k] = (bg_world_rand() - 0.5f) / 600.0f;
        s.scale[k] = 0.9f + 0.2f * bg_world_rand();
        s.speed_b[k] = (bg_world_rand() - 0.5f) / 900.0f;
    }
    // The indices are fixed places in this one stage's scenery list, so they hold for no other
    // stage. The count check guards against a shorter list.
    if (stage_id == 785) {
        bg_object* list = bg_world_bg_list();
        for (s32 i : {22, 24})
            if (list && i < bg_world_bg_count()) list[i].flags |= BG_OBJ_HIDDEN;
    }
}

void bg_mst_main() {
    const u32 mask = bg_view_mask();
    bg_default_main();
    bg_mst_work* w = bg_mst_work_of();
    // The default step has already run by now; a pause holds back just the clouds, generators and
    // water.
    if (bg_is_paused() || !w) return;
    if (w->cloud_count > 0) {
        // The flag makes this happen once. Without it every later tick would draw a new random
        // heading and the layers would never settle. Half the period of bg_mst_init means twice
        // the speed.
        if (!w->speed_up && info.timer < 660) {
            w->speed_up = 1;
            for (s32 i = 0; i < w->cloud_count; ++i)
                cloud_target(w->clouds[i], 420.0f);
        }
        for (s32 i = 0; i < w->cloud_count; ++i) {
            bg_mst_cloud& c = w->clouds[i];
            bg_cloud_drift(c.offset, c.velocity, c.target, &c.tex);
        }
    }
    generators_main(*w, mask);
    bg_mst_water_state& s = w->water_state;
    // Multiplying by 256 takes the 16-bit angle through a full turn every 256 frames. The scale
    // swings between 0.95 and 1.05 of its base.
    const f32 pulse = 1.0f + 0.05f * ang_sin(u16(frame_counter * 256u));
    for (s32 k = 0; k < 2; ++k) {
        s.offset_a[k] += s.speed_a[k];
        s.offset_b[k] += s.speed_b[k];
        s.pulse_scale[k] = s.scale[k] * pulse;
    }
}

void bg_mst_draw() {
    const u32 mask = bg_view_mask();
    bg_mst_work* w = bg_mst_work_of();
    if (!w) {
        bg_default_draw();
        return;
    }
    // Cleared first so that bg_draw_objects leaves the layers alone; they are drawn below with
    // their own texture matrices.
    for (s32 i = 0; i < w->cloud_count; ++i)
        if (bg_object* o = w->clouds[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
    model_disp_enable_tex_mtx(1);
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_mst_cloud& c = w->clouds[i];
        bg_object* o = c.object.get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        reduce_translation(c.tex);
        model_disp_set_tex_mtx(0, &c.tex);
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw_scaled(o->model.get());
    }
    model_disp_enable_tex_mtx(0);
    bg_default_draw();
    // The sprays come last because they test depth without writing it, so scenery already drawn in
    // front can hide them.
    sprays_draw(*w, mask);
}
