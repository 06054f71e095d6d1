// The banana: a single one or a bunch. Touched, it jumps off the ball; the
// first touch by a ball the player drives counts it and swaps it for a
// pick-up effect, any other touch lets it fly off and shrink away.
#include "effect/effect.h"
#include "core/debug/debug_text.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "render/camera_select.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stage_coli.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/stobj.h"
#include "stage/stobj_frames.h"
#include "world/ball_record.h"
#include "world/camera_record.h"
#include "world/look_target.h"
#include "render/world_draw.h"

#include <cmath>
#include <cstdio>

void (*item_bananas_hook)(s32 player, s32 count);
void (*item_score_hook)(s32 kind, s32 score);
s32 (*item_pickup_effect_hook)(const effect_entry* desc);
void (*item_bg_notify_hook)(s32 bunch);

namespace {
const item_lod single_lods[] = {{77, 150}, {76, 100}, {78, 50}, {75, 0}, {-1, 0}};
const item_lod bunch_lods[] = {{80, 100}, {79, 0}, {-1, 0}};

const banana_row& row_of(const item_entry* it) {
    return banana_rows[it->sub_kind == 1 ? 1 : 0];
}

// The info replay clock runs (flag 0x10 without 0x800): no voices.
bool replay_clock() {
    return (info.flags & 0x10) && !(info.flags & 0x800);
}

// The picked-up banana's effect, where and as the banana was, sized to the
// banana's radius.
void pickup_effect(const item_entry* it, s8 player) {
    if (!item_pickup_effect_hook) return;
    const mtx& gm = stobj_frames::group_current(it->group);
    effect_entry e = {};
    e.kind = EFFECT_BANANA_PICKUP;
    e.player = player;
    e.pos = stobj_frames::from_local(gm, it->position);
    e.vel = stobj_frames::from_local_dir(gm, it->velocity);
    for (s32 i = 0; i < 3; i++)
        e.rot[i] = it->rot[i];
    gcmf_model* m = item_lod_select(it->lods);
    e.model = m;
    f32 size = m && m->radius > 0.0f ? 1.5f * it->scale / m->radius : 1.5f * it->scale;
    for (f32& s : e.scale)
        s = size;
    item_pickup_effect_hook(&e);
}
} // namespace

const banana_row banana_rows[2] = {
    {single_lods, 0.5f, 1, 0, 100, {0, 1024, 0}},
    {bunch_lods, 0.75f, 10, 1, 1000, {0, 768, 0}},
};

void item_coin_init(item_entry* it) {
    const banana_row& r = row_of(it);
    it->life = -1;
    it->state = 1;
    it->lods = r.lods;
    it->scale = r.scale;
    for (s32 i = 0; i < 3; i++)
        it->rot_speed[i] = r.rot_speed[i];
    it->flags = ITEM_FLAG_TOUCHABLE | ITEM_FLAG_SHADOW;
    it->mass = 0.25f;
    it->shadow_model = stage_common_model(87);
    it->shadow_colour[0] = 70;
    it->shadow_colour[1] = 71;
    it->shadow_colour[2] = 95;
    it->shadow_colour[3] = 0;
    it->shadow_size = {it->scale, 0.8f * it->scale, it->scale};
    if (stage_id == 300) {
        it->flags |= ITEM_FLAG_GROUND | ITEM_FLAG_FIXED_GROUND;
        it->probe.flags = 1;
        it->probe.point = {0, 0, 0};
        it->probe.normal = {0, 1, 0};
    }
}

void item_coin_main(item_entry* it) {
    switch (it->state) {
    case 0:
        return;
    case 1:
        it->state = 2;
        break;
    case 3:
    case 4:
        it->state = 5;
        it->timer = 15;
        break;
    case 5:
        it->timer--;
        if (it->timer < 0) it->state = 6;
        break;
    case 6:
        it->scale -= 0.033333335f;
        if (it->scale <= 1.1920929e-7f) {
            it->scale = 1.1920929e-7f;
            it->state = 0;
            it->flags |= ITEM_FLAG_TAKEN;
        }
        break;
    default:
        break;
    }
    it->prev_position = it->position;
    for (s32 i = 0; i < 3; i++)
        it->prev_rot[i] = it->rot[i];
    it->position.x += it->velocity.x;
    it->position.y += it->velocity.y;
    it->position.z += it->velocity.z;
    for (s32 i = 0; i < 3; i++)
        it->rot[i] = s16(it->rot[i] + it->rot_speed[i]);
    vec3 look = it->position;
    if (it->group != 0 && coli_group_states) {
        mtx_a_from_mtx(&coli_group_states[it->group].current);
        mtx_a_tf_point(&it->position, &look);
    }
    ape_look_target_offer(2, &look, 1.0f);
    it->shadow_turn = s16(-it->rot[1]);
    it->shadow_size = {it->scale, 0.7f * it->scale, it->scale};
}

namespace {

f32 row_length(const mtx& m) {
    return std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
}

// The minimap shows a banana from above, where its two upright crescents
// stand edge-on: there it is turned to face the map's eye (the view's
// rotation undone) and drawn at the map's banana scale, which its banana
// matrix (the draw work area's view) carries on top of the map's own.
// Elsewhere the scale is 1 and nothing turns.
f32 banana_on_map() {
    if (!(draw_pass_flags & DRAW_PASS_IN_MINIMAP)) return 1.0f;
    const f32 view = row_length(mtx_b);
    if (view <= 0.0f) return 1.0f;
    mtx facing{};
    for (s32 i = 0; i < 3; ++i)
        for (s32 j = 0; j < 3; ++j)
            facing[i][j] = mtx_b[j][i] / view;
    facing[3][3] = 1.0f;
    mtx_a_mul_right(&facing);
    return row_length(camera_draw_work()[DRAW_WORK_VIEW]) / view;
}

} // namespace

void item_coin_draw(item_entry* it) {
    mtx_a_from_mtx_b();
    mtx_a_translate_v(&it->position);
    const f32 view_scale = banana_on_map();
    if (view_scale <= 0.0f) return;
    mtx_a_rotate_y(it->rot[1]);
    mtx_a_rotate_x(it->rot[0]);
    mtx_a_rotate_z(it->rot[2]);
    gcmf_model* m = item_lod_select(it->lods);
    if (!m || m->radius <= 0.0f) return;
    f32 s = 1.5f * it->scale * view_scale / m->radius;
    vec3 c = {m->centre[0], m->centre[1], m->centre[2]};
    vec3 v;
    mtx_a_tf_point(&c, &v);
    mtx_a_scale_uniform(s);
    if (!stage_model_in_view(m, s)) return;
    f32 near = view_near_plane > 0.0f ? view_near_plane : 0.1f;
    f32 alpha = -(near + v.z + it->scale) / it->scale;
    if (mode.game_kind == GAME_KIND_COMPETITION && nowball && (nowball->flags & BALL_FLAG_GOAL))
        alpha = 0.25f;
    if (alpha <= 0.0f) return;
    stage_load_matrix();
    if (alpha < 1.0f) {
        model_disp_set_alpha(alpha);
        model_draw_sorted(m);
    } else if (draw_pass_flags & DRAW_PASS_SORTED_BANANAS) {
        model_draw_sorted(m);
    } else {
        model_draw(m);
    }
}

void item_coin_hit(item_entry* it, ball_contact* rec) {
    ball* b = nowball;
    if (mode.game_kind == GAME_KIND_COMPETITION && b && (b->flags & BALL_FLAG_GOAL)) return;
    const banana_row& r = row_of(it);
    it->flags &= ~ITEM_FLAG_TOUCHABLE;
    it->state = 3;
    it->velocity.y += 0.1875f * it->scale;
    it->velocity.x += 0.25f * rec->vel.x;
    it->velocity.y += 0.25f * rec->vel.y;
    it->velocity.z += 0.25f * rec->vel.z;
    it->rot_speed[1] = s16(it->rot_speed[1] * 4);
    if (it->taken_timer >= 0) return;
    if (b && (b->flags & BALL_FLAG_REPLAY_DRIVEN)) return;
    if (sub_mode == SMD_ADV_DEMO_MAIN) return;
    it->taken_timer = info.timer;
    if (item_bananas_hook && b) item_bananas_hook(b->player, r.bananas);
    if (item_score_hook) item_score_hook(r.score_kind, r.score);
    it->state = 0;
    it->flags |= ITEM_FLAG_TAKEN;
    pickup_effect(it, b ? b->player : 0);
    bool bunch = it->sub_kind == 1;
    stobj_sound(bunch ? 57 : 3);
    if (!replay_clock()) stobj_sound(bunch ? 10272 : 10271);
    if (item_bg_notify_hook) item_bg_notify_hook(bunch ? 1 : 0);
}

void item_coin_reset(item_entry* it) {
    if (it->state == 2) return;
    if (it->source) {
        const stage_banana* s = static_cast<const stage_banana*>(it->source);
        it->position = {s->pos[0], s->pos[1], s->pos[2]};
    }
    it->velocity = {0, 0, 0};
    item_coin_init(it);
}

void item_coin_print(item_entry* it) {
    window_print("\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                 "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                 "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                 "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n");
    char text[32];
    std::snprintf(text, sizeof text, "Coin Value: %d\n", row_of(it).bananas);
    window_print(text);
}
