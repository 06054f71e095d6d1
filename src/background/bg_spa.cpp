// The space worlds. Type 6 is a meteorite field around a central core: it
// fills the effect pool with tumbling and drifting rocks, keeps launching
// new ones while the floor runs (faster as time runs out), lights the lens
// flare and draws the ringed planet in every view. Type 22 is a colony
// whose star clouds drift through their texture and are drawn twice, one
// dim copy under a bright one.
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/goal_flare.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

// Runs two unrelated worlds, each with its own work block that is reached only while its type is
// active. For type 6, init measures the core, then seeds two fields of rocks through
// effect_create; after that main counts down and launches single rocks, with density and pace
// setting how many and how fast. For type 22, init records up to two clouds, main scrolls their
// texture offsets, and draw queues them in the ordering table before the default draw. Core radius
// and density must be set before any rock is made.
static_assert(sizeof(bg_spa_work) <= 208);
static_assert(sizeof(bg_spa2_work) <= 368);

bg_spa_work* bg_spa_work_of() {
    return bg_type == 6 && bg_state.work ? static_cast<bg_spa_work*>(bg_state.work) : nullptr;
}

bg_spa2_work* bg_spa2_work_of() {
    return bg_type == 22 && bg_state.work ? static_cast<bg_spa2_work*>(bg_state.work) : nullptr;
}

namespace {

// Gives -512 to 511, nearly even about zero, so rocks turn either way.
s32 spin_draw() {
    return s32(game_rand() & 0x3ff) - 512;
}

// A rock model picked at random; null (and no draw) when the set has none.
gcmf_model* pick_rock(const bg_spa_work& w) {
    if (w.model_count <= 0) return nullptr;
    // The mask keeps the number from being negative, so the remainder is a valid index: 20 with
    // eight models picks model 4.
    return w.models[s32(game_rand() & 0x7fff) % w.model_count].get();
}

// Keeps up to eight models from row 0 and skips entries without one, so model_count counts usable
// rocks only. A match on row 1 is not kept.
u8 bg_spa_model_cb(s32 row, gma_entry* entry) {
    bg_spa_work* w = bg_spa_work_of();
    if (w && row == 0 && w->model_count < 8 && entry->model) w->models[w->model_count++] = entry->model.get();
    return 1;
}

u8 bg_spa_object_cb(s32 row, bg_object* o) {
    bg_spa_work* w = bg_spa_work_of();
    if (!w) return 1;
    if (row == 0) {
        w->core_pos = {o->pos[0], o->pos[1], o->pos[2]};
        // The largest axis scale is used, so the radius still covers a core that is stretched
        // unevenly.
        w->core_radius = BG_SPA_CORE_RADIUS * std::max(o->scale[0], std::max(o->scale[1], o->scale[2]));
    } else if (row == 1 && o->model) {
        w->planet = o;
    }
    return 1;
}

constexpr bg_name_row spa_models[] = {{0, "SPA_INSEKI_"}, {1, "SPA_DOSEI_IND_MAP"}, {0, nullptr}};
constexpr bg_name_row spa_objects[] = {{1, "SPA_YOUSAI_CORE"}, {1, "SPA_DOSEI"}, {0, nullptr}};

void set_len(vec3& v, f32 len) {
    vec_set_len(&v, &v, len);
}

// Gives a random attitude and turning rates that shrink with size, so big rocks look heavy. A draw
// of 300 with gain 2 gives 150 at size 4 but 300 at size 2. The size must not be zero; the callers
// here pass 1 or more.
void spins(effect_entry& d, f32 size, f32 gain) {
    effect_work& w = effect_work_of(&d);
    for (s16& a : d.rot)
        a = bg_world_rand_angle();
    for (s16& s : w.angle)
        s = s16(s32((gain / size) * f32(spin_draw())));
}

void decaying_spins(effect_entry& d) {
    for (s16& s : d.spin)
        s = s16(s32(game_rand() & 0xff) - 128);
}

// Scatters the rocks through a long box, 2000 by 500 by 6000, and pushes out those too near the
// middle. One description is reused, with model, size, place and spins rewritten for each rock.
void tumbling_field(bg_spa_work& w) {
    effect_entry d = {};
    d.kind = EFFECT_TUMBLE_ROCK;
    // Full density gives 48 to 63 rocks; at 0.25 the result is cut to 12 to 15.
    const s32 n = s32(w.density * f32(48 + (game_rand() & 15)));
    const f32 reach = (40.0f / 23.0f) * w.core_radius;
    // Without a rock model the loop does not run, so no entry is created with a null model.
    for (s32 i = 0; i < n && w.model_count > 0; ++i) {
        d.model = pick_rock(w);
        d.scale[0] = 1.0f + 12.0f * bg_world_rand();
        vec3& p = d.pos;
        p.x = 2000.0f * (bg_world_rand() - 0.5f);
        // Subtracting half of x tilts the field: at x = 1000 the heights centre on -500.
        p.y = 500.0f * (bg_world_rand() - 0.5f) - 0.5f * p.x;
        p.z = 6000.0f * (bg_world_rand() - 0.5f);
        // Distance is measured from the world origin, not from core_pos. A rock inside the reach
        // keeps its direction but moves out to between one and two times the reach.
        if (std::sqrt(vec3_dot(p, p)) < reach) {
            // A height that truncates to zero becomes 0.01, so the vector has a direction to
            // stretch even if x and z are zero too.
            if (s32(p.y) == 0) p.y = 0.01f;
            set_len(p, reach * (1.0f + bg_world_rand()));
        }
        spins(d, d.scale[0], 2.0f);
        effect_work_of(&d).last = 1.0f;
        effect_create(&d);
    }
}

// Places the rocks in a shell about the origin, 30/23 to 60/23 of the core radius out, by
// stretching a random direction. They already move along z at the start, unlike the tumbling
// field, whose velocity is left at zero.
void drifting_field(bg_spa_work& w) {
    effect_entry d = {};
    d.kind = EFFECT_DRIFT_ROCK;
    effect_work& dw = effect_work_of(&d);
    dw.last = 1.0f;
    const s32 n = s32(w.density * f32(64 + (game_rand() & 15)));
    for (s32 i = 0; i < n && w.model_count > 0; ++i) {
        d.model = pick_rock(w);
        d.scale[0] = 1.0f + 8.0f * bg_world_rand();
        vec3& p = d.pos;
        p.x = bg_world_rand() - 0.5f;
        // Half the spread of x, less three quarters of x, makes a flatter and more steeply tilted
        // band than the tumbling field.
        p.y = 0.5f * (bg_world_rand() - 0.5f) - 0.75f * p.x;
        p.z = bg_world_rand() - 0.5f;
        // An exact zero is replaced so that set_len never gets a vector of no length.
        if (p.y == 0.0f) p.y = 0.1f;
        set_len(p, (30.0f / 23.0f) * w.core_radius * (1.0f + bg_world_rand()));
        dw.b = {0.0f, 0.0f, 1.2f + 0.2f * (bg_world_rand() - 0.5f)};
        d.vel.x = 0.2f * (bg_world_rand() - 0.5f);
        d.vel.y = 0.2f * (bg_world_rand() - 0.5f);
        // For draws of 0 to 1 the rock starts 0 to 0.5 faster than the value just stored in the
        // work, which is 1.1 to 1.3.
        d.vel.z = dw.b.z + 0.5f * bg_world_rand();
        spins(d, d.scale[0], 1.0f);
        decaying_spins(d);
        effect_create(&d);
    }
}

// Sends one rock in from far down the negative z axis. Returns before anything is created if there
// is no model to use.
void launch(bg_spa_work& w) {
    effect_entry d = {};
    d.kind = EFFECT_DRIFT_ROCK;
    effect_work& dw = effect_work_of(&d);
    d.model = pick_rock(w);
    if (!d.model) return;
    const f32 size = 1.0f + 8.0f * bg_world_rand();
    d.scale[0] = size;
    // Sideways spread and distance all grow with the size. A rock of size 8 starts eight times as
    // far back as one of size 1, so from the origin both look about equally large at first.
    d.pos.x = size * 175.0f * (bg_world_rand() - 0.5f);
    d.pos.y = size * 150.0f * (bg_world_rand() - 0.5f) - 0.75f * d.pos.x;
    d.pos.z = -(30.0f / 23.0f) * w.core_radius * size;
    // The pace multiplies the forward speed only; the small sideways drift below stays the same
    // late in the floor.
    dw.b = {0.0f, 0.0f, bg_spa_pace() * (1.2f + 0.2f * (bg_world_rand() - 0.5f))};
    d.vel.x = 0.2f * (bg_world_rand() - 0.5f);
    d.vel.y = 0.2f * (bg_world_rand() - 0.5f);
    d.vel.z = dw.b.z + 0.5f * bg_world_rand();
    spins(d, size, 1.0f);
    decaying_spins(d);
    // Launched rocks start this value at 0, where the two opening fields start it at 1.
    dw.last = 0.0f;
    effect_create(&d);
}

} // namespace

// Picks the direction by stage number, with one shared default for the rest. The vectors are not
// of unit length; the default is about 1430 long.
vec3 bg_spa_flare_dir(s32 stage) {
    switch (stage) {
    case 101: return {-913.7f, 464.7f, 1066.2f};
    case 105: return {-1005.8f, 469.1f, 974.0f};
    case 109: return {4200.0f, 1407.3f, 0.0f};
    case 112: return {2089.0f, 718.6f, 10.6f};
    default: return {1350.0f, 470.0f, 0.0f};
    }
}

// Thins the rocks as the screen is split: one player gets 1, two 0.75, three 0.5 and four 0.25.
// The clamp keeps the result above zero, which matters because bg_spa_main divides by it.
f32 bg_spa_density() {
    if (mode.game_kind != GAME_KIND_COMPETITION || main_mode == MD_SEL) return 1.0f;
    const s32 players = std::clamp(mode.player_count, 1, 4);
    return f32(5 - players) / 4.0f;
}

// Rises from 1 with a full timer to 2 at zero. With a limit of 3600 and 900 left it is 2 - 0.25 =
// 1.75. A floor without a limit returns early, which also avoids dividing by zero.
f32 bg_spa_pace() {
    if (info.time_limit == 0) return 1.0f;
    return 2.0f - f32(info.timer) / f32(info.time_limit);
}

void bg_spa_init() {
    bg_default_init();
    flare_reset();
    const vec3 dir = bg_spa_flare_dir(stage_id);
    flare_set_dir(&dir);
    flare_set_scale(0.5f);
    // Flare and flag are set up before the work is checked, so they do not depend on the work
    // block.
    bg_state.flags |= BG_FLAG_LENS_FLARE;
    bg_spa_work* w = bg_spa_work_of();
    if (!w) return;
    if (!w->models_found) {
        w->model_count = 0;
        bg_find_models_by_name(spa_models, bg_spa_model_cb);
        w->models_found = 1;
    }
    // Defaults go in before the search, so a stage without a core object still has a radius for
    // placing rocks, and one without a planet has a null pointer.
    w->core_pos = {0.0f, 0.0f, 0.0f};
    w->core_radius = BG_SPA_CORE_RADIUS;
    w->planet = nullptr;
    bg_world_find_objects(spa_objects, bg_spa_object_cb);
    w->density = bg_spa_density();
    w->launch_countdown = 15;
    tumbling_field(*w);
    drifting_field(*w);
}

void bg_spa_main() {
    // The flare is updated ahead of the pause test, so it keeps following the view while the rocks
    // wait.
    flare_update();
    bg_default_main();
    bg_spa_work* w = bg_spa_work_of();
    if (bg_is_paused() || !w) return;
    // Launches when the count drops below zero, so the opening value of 15 means the sixteenth
    // unpaused call.
    if (--w->launch_countdown >= 0) return;
    // The wait is 15 to 30 ticks at full density and longer as it falls: a draw of 0.5 gives 22 at
    // density 1 and 90 at 0.25.
    w->launch_countdown = s32(15.0f * (1.0f + bg_world_rand()) / w->density);
    launch(*w);
}

void bg_spa_draw() {
    bg_spa_work* w = bg_spa_work_of();
    bg_object* planet = w ? w->planet.get() : nullptr;
    if (planet && planet->model) {
        // Cleared before the default draw below, so the planet is not drawn a second time. The
        // view mask is not consulted here.
        planet->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&bg_world_flat_view(), *planet);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        // The largest axis scale keeps the culling sphere big enough for a planet scaled unevenly.
        model_disp_set_cull_scale(std::max(planet->scale[0], std::max(planet->scale[1], planet->scale[2])));
        model_draw_scaled(planet->model.get());
    }
    bg_default_draw();
}

// Type 22.
namespace {

// Row 5 is the star cloud row of spa2_objects, so moving names in that table breaks this test.
// Other rows are ignored, as are clouds after the second.
u8 bg_spa2_object_cb(s32 row, bg_object* o) {
    bg_spa2_work* w = bg_spa2_work_of();
    if (w && row == 5 && w->cloud_count < 2) w->clouds[w->cloud_count++].object = o;
    return 1;
}

constexpr bg_name_row spa2_objects[] = {
    {0, "SPA_CORO_ARM_"}, {0, "SPA_CORO_CENTRE_"}, {0, "SPA_CORO_DOME_"}, {1, "SPA_CORO_RING_A"},
    {1, "SPA_CORO_RING_C"}, {0, "SPA_CLOUD_STAR_"}, {0, nullptr},
};

// The colony's own models. The colony is drawn as its objects by the default
// object draw, so finding these keeps nothing.
constexpr bg_name_row spa2_models[] = {
    {1, "SPA_CORO_SHADOW_A"},    {1, "SPA_CORO_SHADOW_BOX_vtx"}, {1, "SPA_CORO_DOME_SPEC_A"},
    {1, "SPA_CORO_DOME_SPEC_B"}, {1, "SPA_CORO_DOME_SPEC_C"},    {1, "SPA_CORO_DOME_BOX"},
    {1, "SPA_CORO_DOME_BOX_B"},  {1, "SPA_CORO_DOME_BOX_C"},     {0, nullptr},
};
u8 bg_spa2_model_cb(s32, gma_entry*) {
    return 1;
}

// Parks render-effect slot 0 on an effect that ends at once, so the call
// only stops whatever held the slot.
void ends_at_once(rend_efc_slot* slot) {
    slot->state = REND_EFC_END;
}
void rend_nothing(rend_efc_slot*) {}
void rend_draw_nothing(s32, rend_efc_slot*) {}
constexpr rend_efc_kind spa2_rend_kind = {ends_at_once, rend_nothing, rend_nothing, rend_draw_nothing};

// Drops the whole part once a value passes 4 either way, as 4.25 becomes 0.25. bg_spa2_main stores
// the result, so the offsets stay small however long the stage runs.
f32 reduced(f32 v) {
    return (v < -4.0f || v > 4.0f) ? v - std::trunc(v) : v;
}

// Holds the cloud by pointer, so the texture offsets are read when the table is drawn, while the
// matrix is a copy from queuing time. The head must stay first for the cast in the callback.
struct spa2_request {
    ot_request head;
    bg_spa2_cloud* cloud;
    s32 light_group;
    mtx matrix;
};

void bg_spa2_cloud_draw(ot_request* head) {
    auto* r = reinterpret_cast<spa2_request*>(head);
    const bg_object* o = r->cloud->object.get();
    if (!o || !o->model) return;
    gcmf_model* m = o->model.get();
    model_disp_enable_tex_mtx(1);
    // With depth writing off, the dim copy cannot hide the bright one drawn after it.
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    light_group_set(r->light_group);
    mtx tex;
    mtx_identity(&tex);
    tex[3][0] = r->cloud->u;
    tex[3][1] = r->cloud->v;
    model_disp_set_tex_mtx(0, &tex);
    mtx_a_from_mtx(&r->matrix);
    // In passes with either flag set the cloud is drawn once, with no tint and no second copy.
    if (draw_pass_flags & (0x04 | 0x80)) {
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw(m);
    } else {
        model_disp_set_color(0.2f, 0.2f, 0.25f, 1.0f);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw(m);
        // The shift is 15 units along the model's own y axis, since mtx_a holds the object matrix.
        // The matrix has to be loaded again for the second copy to move.
        mtx_a_translate(0.0f, 15.0f, 0.0f);
        model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw(m);
        model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    model_disp_enable_tex_mtx(0);
}

} // namespace

void bg_spa2_cloud_request() {
    bg_spa2_work* w = bg_spa2_work_of();
    if (!w) return;
    const u32 mask = bg_view_mask();
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_spa2_cloud& c = w->clouds[i];
        bg_object* o = c.object.get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        // Cleared before the visibility test, so a cloud that is out of view is not handed to the
        // default draw instead.
        o->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        const gcmf_model* m = o->model.get();
        const vec3 centre = {m->centre[0], m->centre[1], m->centre[2]};
        // The centre is in model space and relies on mtx_a from the line above; the x scale alone
        // enlarges the radius.
        if (!view_point_visible(&centre, m->radius, o->scale[0])) continue;
        auto* r = reinterpret_cast<spa2_request*>(ot_alloc(sizeof(spa2_request)));
        if (!r) continue;
        r->head.set_draw(bg_spa2_cloud_draw);
        r->cloud = &c;
        r->light_group = light_group_current();
        mtx_a_to_mtx(&r->matrix);
        ot_insert(ot_key_of_point(&centre), &r->head);
    }
}

void bg_spa2_init() {
    bg_default_init();
    bg_spa2_work* w = bg_spa2_work_of();
    if (w) {
        w->cloud_count = 0;
        bg_find_models_by_name(spa2_models, bg_spa2_model_cb);
        bg_world_find_objects(spa2_objects, bg_spa2_object_cb);
        for (s32 i = 0; i < w->cloud_count; ++i) {
            bg_spa2_cloud& c = w->clouds[i];
            c.u = bg_world_rand();
            c.v = bg_world_rand();
            // At most 1/600 of a repeat per tick in either direction, so crossing the texture once
            // takes 600 ticks or more.
            c.du = (bg_world_rand() - 0.5f) / 300.0f;
            c.dv = (bg_world_rand() - 0.5f) / 300.0f;
        }
    }
    rend_efc_slot record = {};
    record.kind_row = &spa2_rend_kind;
    rend_efc_set(0, 0, &record);
}

void bg_spa2_main() {
    bg_default_main();
    bg_spa2_work* w = bg_spa2_work_of();
    if (bg_is_paused() || !w) return;
    for (s32 i = 0; i < w->cloud_count; ++i) {
        bg_spa2_cloud& c = w->clouds[i];
        c.u = reduced(c.u + c.du);
        c.v = reduced(c.v + c.dv);
    }
}

void bg_spa2_draw() {
    bg_view_mask();
    mtx_a_from_mtx(&bg_world_flat_view());
    light_group_load(4);
    // Queuing clears the clouds' visible flags, so it has to come before the default draw.
    bg_spa2_cloud_request();
    bg_default_draw();
}
