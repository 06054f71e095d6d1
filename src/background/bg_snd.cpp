// The sand world: the pyramid clouds drift slowly through their texture,
// and every fountain is drawn as six translucent ripple sheets that turn
// and fade over their lives, two spinning water columns and three water
// surfaces with a scrolling texture. Both are depth-sorted through the
// ordering table instead of going through the default object draw.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "stage/stcoli_format.h"

#include <cmath>

// Finds the sand world's models and objects, moves their state each tick and queues their drawing.
// bg_snd_init must run first: it fills the shared bg_snd_work with model and object pointers and
// random starting motion. bg_snd_main then advances texture offsets and sheet phases, and
// bg_snd_draw hides the recorded objects from the default draw and puts one request per object
// into the ordering table. The two request callbacks do the real drawing later, reading offsets
// and phases from the work at that time.
static_assert(sizeof(bg_snd_work) <= 1388);

bg_snd_work* bg_snd_work_of() {
    return bg_type == 7 && bg_state.work ? static_cast<bg_snd_work*>(bg_state.work) : nullptr;
}

// Maps a life of 0 to 1 onto half a turn, so a sheet fades in from nothing, peaks and fades out
// again. Phase 0.5 gives angle 16384, a quarter turn, and so the peak alpha of 0.25.
f32 bg_snd_sheet_alpha(f32 phase) {
    return 0.25f * ang_sin(u16(s32(phase * 32768.0f)));
}

namespace {

// The row order is a contract with snd_model_slot, which is indexed by the same row number. Insert
// or move a name here and the slot table must change with it.
constexpr bg_name_row snd_models[] = {
    {1, "SND_KAGE_LOW_MAP_A"}, {1, "SND_STAGE_SAND_A"},   {1, "SND_FUNSUI_WATER_A_URA"},
    {1, "SND_FUNSUI_WATER_B"}, {1, "SND_FUNSUI_WATER_B_URA"}, {1, "SND_FUNSUI_IND_A"},
    {1, "SND_FUNSUI_GRAD_A"},  {1, "SND_FUNSUI_UP_TATE"}, {1, "SND_FUNSUI_UP_YOKO"},
    {1, "SND_FUNSUI_DOWN_TATE"}, {1, "SND_FUNSUI_DOWN_YOKO"}, {0, nullptr},
};
constexpr bg_name_row snd_objects[] = {{0, "SND_PIRAM_CLOUD"}, {0, "SND_FUNSUI_WATER"}, {0, nullptr}};

// The model slot of each model row (-1: found, never drawn with).
constexpr s32 snd_model_slot[] = {
    -1, -1, BG_SND_WATER_A_URA, BG_SND_WATER_B, BG_SND_WATER_B_URA, -1, -1,
    BG_SND_UP_TATE, BG_SND_UP_YOKO, BG_SND_DOWN_TATE, BG_SND_DOWN_YOKO,
};

// Stores a found model under the slot its row maps to; rows mapped to -1 are dropped. Row 3, for
// example, lands in BG_SND_WATER_B.
u8 bg_snd_model_cb(s32 row, gma_entry* e) {
    bg_snd_work* w = bg_snd_work_of();
    if (w && row >= 0 && row < s32(std::size(snd_model_slot)) && snd_model_slot[row] >= 0)
        w->models[snd_model_slot[row]] = e->model.get();
    return 1;
}

// Appends each match to its list, at most eight of each kind. A ninth cloud or fountain is not
// recorded, so bg_snd_draw neither hides it nor queues it.
u8 bg_snd_object_cb(s32 row, bg_object* o) {
    bg_snd_work* w = bg_snd_work_of();
    if (!w) return 1;
    if (row == 0 && w->cloud_count < 8) w->clouds[w->cloud_count++] = o;
    if (row == 1 && w->fountain_count < 8) w->fountain_objects[w->fountain_count++] = o;
    return 1;
}

void snd_efc_nothing(rend_efc_slot*) {}
void snd_efc_draw(s32, rend_efc_slot*) {}
constexpr rend_efc_kind snd_efc = {snd_efc_nothing, snd_efc_nothing, snd_efc_nothing, snd_efc_draw};

f32 snd_reduced(f32 v) {
    return (v < -4.0f || v > 4.0f) ? v - std::trunc(v) : v;
}

void snd_set_tex_translation(f32 x, f32 y, f32 z) {
    mtx t;
    mtx_identity(&t);
    t[3][0] = snd_reduced(x);
    t[3][1] = snd_reduced(y);
    t[3][2] = z;
    model_disp_set_tex_mtx(0, &t);
}

// Drawing uses the copy held by the graphics hardware, so this must follow every change to mtx_a,
// including a pop, before the next model is drawn.
void snd_load_a() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

void snd_draw_if(gcmf_model* m) {
    if (m) model_draw_culled(m);
}

// The head must stay the first member, because the callback casts the ot_request pointer back to
// the whole request. Matrix and light group are saved here since both may have changed by the time
// the table is drawn.
struct cloud_request {
    ot_request head;
    s32 light_group;
    ptr32<bg_object> object;
    u32 pad[2];
    mtx matrix;
};
// Carries an index instead of a matrix; the callback rebuilds the matrix from the fountain's
// object. The head comes first here for the same cast.
struct fountain_request {
    ot_request head;
    s32 light_group;
    s32 index;
};

void bg_snd_cloud_draw(ot_request* head) {
    auto* r = reinterpret_cast<cloud_request*>(head);
    const bg_snd_work* w = bg_snd_work_of();
    bg_object* o = r->object.get();
    if (!w || !o || !o->model) return;
    light_group_set(r->light_group);
    snd_set_tex_translation(w->cloud_offset[0], w->cloud_offset[1], w->cloud_offset[2]);
    model_disp_enable_tex_mtx(1);
    // Depth is tested but not written, so a cloud does not block surfaces drawn after it. Writing
    // is turned back on below for whatever draws next.
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    mtx_a_from_mtx(&r->matrix);
    snd_load_a();
    model_draw_culled(o->model.get());
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    model_disp_enable_tex_mtx(0);
}

void bg_snd_fountain_draw(ot_request* head) {
    auto* r = reinterpret_cast<fountain_request*>(head);
    bg_snd_work* w = bg_snd_work_of();
    if (!w || r->index < 0 || r->index >= s32(w->fountain_count)) return;
    const bg_object* o = w->fountain_objects[r->index].get();
    if (!o) return;
    bg_snd_fountain& f = w->fountains[r->index];
    light_group_set(r->light_group);
    w->current = &f;
    bg_world_object_matrix(&bg_world_flat_view(), *o);
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    // Each sheet turns inside its own push and pop, so its angle does not add to that of the next
    // one.
    for (bg_snd_sheet& s : f.sheets) {
        mtx_a_push();
        mtx_a_rotate_y(s.angle);
        snd_load_a();
        model_disp_set_color(1.0f, 1.0f, 1.0f, bg_snd_sheet_alpha(s.phase));
        snd_draw_if(s.model.get());
        mtx_a_pop();
    }
    // Back to full opacity; otherwise the columns and water would inherit the faint alpha of the
    // last sheet.
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    mtx_a_push();
    // One turn takes 65536 / 224, about 293 units of the clock. The cast through u16 wraps longer
    // times: clock 300 gives 67200, which becomes 1664.
    mtx_a_rotate_y(s16(u16(s64(224.0f * bg_state.clock))));
    snd_load_a();
    snd_draw_if(w->models[BG_SND_UP_TATE].get());
    snd_draw_if(w->models[BG_SND_DOWN_TATE].get());
    mtx_a_pop();
    snd_set_tex_translation(f.offset[0], -f.offset[1], f.offset[2]);
    model_disp_enable_tex_mtx(1);
    // The pop restored mtx_a but not the loaded copy, which still holds the columns' rotation.
    // Without this reload the water would spin along with them.
    snd_load_a();
    snd_draw_if(w->models[BG_SND_WATER_B_URA].get());
    snd_draw_if(w->models[BG_SND_WATER_A_URA].get());
    snd_draw_if(w->models[BG_SND_WATER_B].get());
    snd_draw_if(o->model.get());
    model_disp_enable_tex_mtx(0);
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}

// Starts a new life with a fresh direction, a spin of -512 to 511 and a phase speed of up to three
// times the base for draws of 0 to 1. With base 0.01 and a draw of 0.5 the speed is 0.015, which
// bg_snd_main then eases back towards 0.01.
void snd_respawn(bg_snd_sheet& s, f32 base) {
    s.phase_speed = 3.0f * std::fabs(base) * bg_world_rand();
    s.angle = bg_world_rand_angle();
    s.spin = s16(s32(game_rand() & 0x3ff) - 512);
}

} // namespace

void bg_snd_init() {
    bg_default_init();
    bg_snd_work* w = bg_snd_work_of();
    if (!w) return;
    // Models are looked up once per work block, while the objects below are searched again on each
    // init.
    if (!w->models_found) {
        bg_find_models_by_name(snd_models, bg_snd_model_cb);
        w->models_found = 1;
    }
    // The callback appends, so both counts must be zero before the search or old objects would
    // stay in the lists.
    w->cloud_count = 0;
    w->fountain_count = 0;
    bg_world_find_objects(snd_objects, bg_snd_object_cb);
    if (mode.players_in_play < 2) bg_theme_park_slot0(&snd_efc);
    for (f32& v : w->cloud_offset)
        v = bg_world_rand();
    f32 s, c;
    ang_sin_cos(bg_world_rand_angle(), &s, &c);
    // Sine and cosine of one angle give a random direction at a fixed speed: the texture moves
    // 1/600 of a repeat per tick, so one whole repeat takes 600 ticks.
    w->cloud_velocity[0] = c / 600.0f;
    w->cloud_velocity[1] = s / 600.0f;
    w->cloud_velocity[2] = 0.0f;
    for (u32 i = 0; i < w->fountain_count; ++i) {
        bg_snd_fountain& f = w->fountains[i];
        f.velocity[0] = (0.5f - bg_world_rand()) / 120.0f;
        f.velocity[1] = (1.0f + 0.1f * bg_world_rand()) / 120.0f;
        f.velocity[2] = 0.0f;
        f.speed_base = 0.01f * (1.0f + 0.1f * bg_world_rand());
        // Sheets 0 to 3 use the lower ripple model and 4 and 5 the upper one. Random phases keep
        // the six from fading in step, and the first spins, -64 to 63, are gentler than those of a
        // respawn.
        for (s32 k = 0; k < 6; ++k) {
            bg_snd_sheet& sh = f.sheets[k];
            sh.model = w->models[k < 4 ? BG_SND_DOWN_YOKO : BG_SND_UP_YOKO];
            sh.phase = bg_world_rand();
            sh.phase_speed = f.speed_base * bg_world_rand();
            sh.angle = bg_world_rand_angle();
            sh.spin = s16(s32(game_rand() & 127) - 64);
        }
    }
}

void bg_snd_main() {
    bg_default_main();
    bg_snd_work* w = bg_snd_work_of();
    // The default update has already run at this point; a pause stops only the drift, the
    // scrolling and the sheets.
    if (!w || bg_is_paused()) return;
    w->cloud_offset[0] += w->cloud_velocity[0];
    w->cloud_offset[1] += w->cloud_velocity[1];
    for (u32 i = 0; i < w->fountain_count; ++i) {
        bg_snd_fountain& f = w->fountains[i];
        for (s32 k = 0; k < 3; ++k)
            f.offset[k] += f.velocity[k];
        for (bg_snd_sheet& s : f.sheets) {
            // Closes a twentieth of the gap to the base speed each tick: 0.03 with a base of 0.01
            // becomes 0.029.
            s.phase_speed += 0.05f * (std::fabs(f.speed_base) - s.phase_speed);
            s.phase += s.phase_speed;
            // Loses about 1/32 per tick, so 512 becomes 496. The shift rounds down, so a negative
            // spin runs out to 0 while a positive one settles at 31.
            s.spin = s16(s.spin - (s.spin >> 5));
            s.angle = s16(s.angle + s.spin);
            // A phase of 2.3 loses 2 and goes on at 0.3, so the overshoot carries into the new
            // life. Exactly 1 is kept for that tick and draws with no visible alpha.
            if (s.phase > 1.0f) {
                // Whole lives drop away at once, as many as have passed.
                s.phase -= std::ceil(s.phase - 1.0f);
                snd_respawn(s, f.speed_base);
            }
        }
    }
}

void bg_snd_draw() {
    const u32 mask = bg_view_mask();
    bg_snd_work* w = bg_snd_work_of();
    if (w) {
        // The flags must be cleared before bg_default_draw, or the clouds and fountains would be
        // drawn there and again from the table.
        for (u32 i = 0; i < w->cloud_count; ++i)
            if (bg_object* o = w->clouds[i].get()) o->flags &= ~BG_OBJ_VISIBLE;
        for (u32 i = 0; i < w->fountain_count; ++i)
            if (bg_object* o = w->fountain_objects[i].get()) o->flags &= ~BG_OBJ_VISIBLE;
    }
    bg_default_draw();
    if (!w) return;
    for (u32 i = 0; i < w->cloud_count; ++i) {
        bg_object* o = w->clouds[i].get();
        if (!o || !o->model || !(o->flags & mask)) continue;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        // The centre is in model space, so the sort key is taken while mtx_a still holds this
        // object's matrix.
        const vec3 centre = bg_model_centre(o->model.get());
        const ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<cloud_request*>(ot_alloc(sizeof(cloud_request)));
        // When the table has no room left, this cloud is simply not drawn this frame.
        if (!r) continue;
        r->head.set_draw(bg_snd_cloud_draw);
        r->light_group = light_group_current();
        r->object = o;
        mtx_a_to_mtx(&r->matrix);
        ot_insert(key, &r->head);
    }
    for (u32 i = 0; i < w->fountain_count; ++i) {
        const bg_object* o = w->fountain_objects[i].get();
        if (!o || !(o->flags & mask)) continue;
        // A fountain is sorted by its world position, so mtx_a has to hold the plain view here and
        // not an object matrix.
        mtx_a_from_mtx(&bg_world_flat_view());
        const vec3 at = {o->pos[0], o->pos[1], o->pos[2]};
        const ot_request* key = ot_key_of_point(&at);
        auto* r = reinterpret_cast<fountain_request*>(ot_alloc(sizeof(fountain_request)));
        if (!r) continue;
        r->head.set_draw(bg_snd_fountain_draw);
        r->light_group = light_group_current();
        r->index = s32(i);
        ot_insert(key, &r->head);
    }
}
