// The item pool, its operation table and the ITEM event.
#include "stage/item.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "render/camera_select.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/coli_geom.h"
#include "stage/info.h"
#include "stage/stage_coli.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/camera_record.h"

#include <cmath>

item_entry item_pool[ITEM_MAX];
item_ops item_kind_ops[ITEM_KIND_COUNT];
void (*item_pre_hook)();
bool (*item_special_stage_hook)(s32 stage);
u32 (*item_comp_settings_hook)();

namespace {

s16 serial_counter;

bool held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}
u8* status() {
    return pool_table[POOL_ITEM].status;
}
void op_none(item_entry*) {}
void hit_none(item_entry*, ball_contact*) {}

void free_slot(s32 i) {
    status()[i] = 0;
    item_pool[i].serial = ITEM_SERIAL_FREE;
}

struct table_setup {
    table_setup() { item_kind_table_reset(); }
} table_setup_now;

} // namespace

void item_kind_set(s32 kind, const item_ops* ops) {
    if (kind < 0 || kind >= ITEM_KIND_COUNT) return;
    item_ops& t = item_kind_ops[kind];
    t.init = ops && ops->init ? ops->init : op_none;
    t.main = ops && ops->main ? ops->main : op_none;
    t.draw = ops && ops->draw ? ops->draw : op_none;
    t.hit = ops && ops->hit ? ops->hit : hit_none;
    t.dest = ops && ops->dest ? ops->dest : op_none;
    t.reset = ops && ops->reset ? ops->reset : op_none;
    t.debug = ops && ops->debug ? ops->debug : op_none;
}

void item_kind_table_reset() {
    for (s32 i = 0; i < ITEM_KIND_COUNT; i++)
        item_kind_set(i, nullptr);
    const item_ops coin = {item_coin_init, item_coin_main,  item_coin_draw, item_coin_hit,
                           nullptr,        item_coin_reset, item_coin_print};
    item_kind_set(ITEM_KIND_BANANA, &coin);
}

s32 item_create(const item_entry* desc) {
    s32 slot = pool_alloc_slot(POOL_ITEM, ITEM_STATUS_LIVE);
    if (slot < 0) return -1;
    item_entry* it = &item_pool[slot];
    *it = *desc;
    it->slot = u16(slot);
    it->taken_timer = -1;
    const item_ops& ops = item_kind_ops[u32(it->kind) % ITEM_KIND_COUNT];
    ops.init(it);
    it->lockout = 0;
    if (!(it->scale > 0.0f)) it->scale = 1.0f;
    it->prev_position = it->position;
    it->hit = ops.hit;
    it->serial = serial_counter;
    serial_counter = s16(serial_counter + 1);
    if (serial_counter < 0) serial_counter = 0;
    if (it->flags & ITEM_FLAG_SHADOW) {
        it->shadow_shown = 0;
        it->shadow_alpha = 0.0f;
    }
    return it->serial;
}

void item_stage_bananas() {
    if (!stage_def) return;
    coli_header* groups = stage_def->groups.get();
    for (u32 g = 0; g < stage_def->group_count; g++) {
        const stage_list<stage_banana>& list = groups[g].bananas;
        for (u32 i = 0; i < list.count; i++) {
            const stage_banana& b = list.items.get()[i];
            item_entry d{};
            d.kind = ITEM_KIND_BANANA;
            d.sub_kind = s16(b.kind > 1 ? 1 : b.kind);
            d.position = {b.pos[0], b.pos[1], b.pos[2]};
            d.group = s8(g);
            d.source = &b;
            item_create(&d);
        }
    }
}

void item_init() {
    serial_counter = 0;
    for (s32 i = 0; i < ITEM_MAX; i++) {
        item_pool[i] = item_entry{};
        item_pool[i].slot = u16(i);
        item_pool[i].serial = ITEM_SERIAL_FREE;
    }
    item_pre_hook = nullptr;
    pool_clear(POOL_ITEM);
    // The party games place their own bananas; only some of their stages
    // keep the stage's.
    bool special = item_special_stage_hook && item_special_stage_hook(stage_id);
    bool create = true;
    if (mode.game_kind == GAME_KIND_COMPETITION) {
        u32 settings = item_comp_settings_hook ? item_comp_settings_hook() : 0;
        create = special || main_mode == MD_SEL || (settings & 0x8);
    } else if (mode.game_kind == GAME_KIND_FIGHT) {
        create = special;
    }
    if (create) item_stage_bananas();
}

void item_main() {
    if (held()) return;
    if (item_pre_hook) item_pre_hook();
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        if (st[i] == 0) continue;
        item_entry* it = &item_pool[i];
        const item_ops& ops = item_kind_ops[u32(it->kind) % ITEM_KIND_COUNT];
        if (it->lockout > 0) it->lockout--;
        if (it->life > 0) it->life--;
        if (it->life == 0 || st[i] == ITEM_STATUS_REMOVE) {
            ops.dest(it);
            free_slot(i);
            continue;
        }
        ops.main(it);
        bool probe = (it->flags & ITEM_FLAG_PROBE) ||
                     ((it->flags & ITEM_FLAG_SHADOW) && !(it->flags & ITEM_FLAG_TAKEN));
        if (!probe) continue;
        if (it->group != 0 && coli_group_states) {
            mtx_a_from_mtx(&coli_group_states[it->group].current);
            mtx_a_tf_point(&it->position, &it->world_position);
        } else {
            it->world_position = it->position;
        }
        if (it->flags & ITEM_FLAG_FIXED_GROUND) {
            it->probe.point.x = it->world_position.x;
            it->probe.point.z = it->world_position.z;
        } else if (stage_coli_probe(&it->world_position, &it->probe, nullptr)) {
            it->flags |= ITEM_FLAG_GROUND;
        } else {
            it->flags &= ~ITEM_FLAG_GROUND;
        }
    }
}

void item_exit(s32) {
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        if (st[i] == 0) continue;
        item_kind_ops[u32(item_pool[i].kind) % ITEM_KIND_COUNT].dest(&item_pool[i]);
        free_slot(i);
    }
    item_pre_hook = nullptr;
}

void item_reset_all(s32 t) {
    if (held()) return;
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        item_entry* it = &item_pool[i];
        if (st[i] == 0 || it->taken_timer < 0 || it->taken_timer > t) continue;
        item_kind_ops[u32(it->kind) % ITEM_KIND_COUNT].reset(it);
    }
}

void item_draw_view(const view*) {
    if (!(draw_layer_mask & DRAW_LAYER_ITEMS) || (dip_switch & DIP_NO_STAGE)) return;
    mtx saved;
    mtx_a_push();
    mtx_a_from_mtx_b();
    mtx_a_to_mtx(&saved);
    u8* st = status();
    s32 group = 0;
    for (s32 i = 0; i < ITEM_MAX; i++) {
        item_entry* it = &item_pool[i];
        if (!st[i] || (it->flags & ITEM_FLAG_TAKEN)) continue;
        if (it->group != group) {
            group = it->group;
            mtx_a_from_mtx(&saved);
            if (group > 0 && coli_group_states) mtx_a_mul_right(&coli_group_states[group].current);
            mtx_a_to_mtx_b();
        }
        item_kind_ops[u32(it->kind) % ITEM_KIND_COUNT].draw(it);
    }
    mtx_a_from_mtx(&saved);
    mtx_a_to_mtx_b();
    mtx_a_pop();
}

void item_draw() {
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        item_entry* it = &item_pool[i];
        if (st[i] == 0 || !(it->flags & ITEM_FLAG_SHADOW) || (it->flags & ITEM_FLAG_TAKEN))
            continue;
        vec3 at;
        if (it->flags & ITEM_FLAG_GROUND) {
            it->shadow_shown = 1;
            it->shadow_alpha += (1.0f - it->shadow_alpha) * 0.15f;
            const vec3& n = it->probe.normal;
            it->shadow_tilt[0] = ang_atan2(n.z, n.y);
            it->shadow_tilt[1] = s16(-ang_atan2(n.x, std::sqrt(n.y * n.y + n.z * n.z)));
            at = it->probe.point;
            it->ground_height = it->probe.point.y - it->world_position.y;
        } else {
            if (!it->shadow_shown) continue;
            it->shadow_alpha -= 0.033333335f;
            if (it->shadow_alpha <= 0.0f) {
                it->shadow_alpha = 0.0f;
                it->shadow_shown = 0;
            }
            at = it->world_position;
            at.y += it->ground_height;
        }
        f32 k = -0.0625f * it->ground_height;
        if (mode.players_in_play >= 2 || k > 1.0f) continue;
        f32 shade = it->shadow_alpha;
        if (k > 0.5f) shade *= 1.0f - 2.0f * (k - 0.5f);
        draw_req req{};
        req.position = at;
        req.rot_x = it->shadow_tilt[0];
        req.rot_y = it->shadow_turn;
        req.rot_z = it->shadow_tilt[1];
        f32 grow = 1.0f + 3.0f * k;
        req.scale = {it->shadow_size.x * grow, it->shadow_size.y * grow, it->shadow_size.z * grow};
        req.red = u8(f32(it->shadow_colour[0]) * shade);
        req.green = u8(f32(it->shadow_colour[1]) * shade);
        req.blue = u8(f32(it->shadow_colour[2]) * shade);
        req.alpha = it->shadow_colour[3];
        req.mdl = it->shadow_model;
        req.fade_start = 0.075f;
        req.fade_end = 0.1f;
        draw_req_add(&req);
    }
}

gcmf_model* item_lod_select(const item_lod* list) {
    if (list == nullptr || list[0].model <= 0) return nullptr;
    s32 last = 0;
    while (list[last + 1].model > 0)
        last++;
    gcmf_model* first = stage_common_model(u32(list[0].model));
    if (!first) return stage_common_model(u32(list[last].model));
    vec3 c;
    mtx_a_tf_point_xyz(&c, first->centre[0], first->centre[1], first->centre[2]);
    f32 near = view_near_plane > 0.0f ? view_near_plane : 0.1f;
    if (c.z > first->radius) return stage_common_model(u32(list[last].model));
    if (c.z > -near) return first;
    f32 h = camera_current ? camera_current->viewport_h : 1.0f;
    f32 t = camera_effective_tan > 0.0f ? camera_effective_tan : 0.57735026f;
    f32 p = -480.0f * h * first->radius / (c.z * t);
    for (s32 i = 0; i <= last; i++)
        if (list[i].min_size < p) return stage_common_model(u32(list[i].model));
    return stage_common_model(u32(list[last].model));
}

void item_touch_ball(ball_contact* rec, const coli_sphere* sphere) {
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        if (st[i] == 0) continue;
        item_entry* it = &item_pool[i];
        if (!(it->flags & ITEM_FLAG_TOUCHABLE) || it->lockout != 0) continue;
        if (mode.game_kind == GAME_KIND_TARGET && stage_id == 151 && it->group != 0 && stage_def &&
            coli_group_states &&
            !stage_coli_bounds_test(&coli_group_states[it->group],
                                    &stage_def->groups.get()[it->group], it->group, sphere))
            continue;
        ball_contact saved = *rec;
        if (it->group != rec->frame_group) stage_coli_change_frame(rec, it->group);
        vec3 ball_end = rec->pos;
        vec3 item_end = it->position;
        bool touch;
        if (it->flags & ITEM_FLAG_REWIND) {
            touch = coli_moving_sphere_contact(&rec->prev_pos, &ball_end, &it->prev_position,
                                               &item_end, rec->radius, it->scale);
            if (touch) rec->pos = ball_end;
        } else {
            touch = coli_moving_sphere_test(&rec->prev_pos, &rec->pos, &it->prev_position,
                                            &it->position, rec->radius, it->scale);
        }
        if (!touch) {
            *rec = saved;
            continue;
        }
        it->lockout = 8;
        it->hit(it, rec);
        if (it->flags & ITEM_FLAG_BOUNCE) {
            vec3 n = {item_end.x - rec->pos.x, item_end.y - rec->pos.y, item_end.z - rec->pos.z};
            f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 1.1920929e-7f) {
                n = {n.x / len, n.y / len, n.z / len};
                coli_pair_bounce(&n, &rec->vel, &it->velocity, 1.0f, it->mass);
            }
        }
        it->position = item_end;
    }
}

s32 item_bananas_left() {
    s32 n = 0;
    u8* st = status();
    for (s32 i = 0; i < ITEM_MAX; i++) {
        const item_entry& it = item_pool[i];
        // A banana counts as left while it can still be touched: one sent off
        // by a replayed ball is gone from the floor although nobody scored it.
        if (st[i] != 0 && it.kind == ITEM_KIND_BANANA && (it.flags & ITEM_FLAG_TOUCHABLE)) n++;
    }
    return n;
}
