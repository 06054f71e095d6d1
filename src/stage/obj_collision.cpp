// The OBJ_COLLISION event. It runs after STOBJ and ITEM, so every object and
// item has already moved this tick; the balls are visited in slot order and
// the current-ball word follows them, as the objects' operations read it.
#include "stage/obj_collision.h"

#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "stage/coli_geom.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stage_coli.h"
#include "stage/stobj.h"
#include "world/ball_record.h"

constexpr u64 BALL_FLAG_NO_ITEMS = 1ull << 36;
constexpr u32 INFO_FLAG_KEEP_BALLS = 0x10;

void obj_collision_init() {}
void obj_collision_dest(s32) {}

namespace {

void objects_touch(ball_contact* rec) {
    const u8* status = pool_table[POOL_STOBJ].status;
    for (s32 i = 0; i < STOBJ_MAX; i++) {
        if (status[i] == 0) continue;
        stobj* obj = &stobj_pool[i];
        if (!(obj->flags & STOBJ_FLAG_COLLIDE)) continue;
        if (obj->group != rec->frame_group) stage_coli_change_frame(rec, obj->group);
        if (coli_moving_sphere_test(&rec->prev_pos, &rec->pos, &obj->prev_centre, &obj->centre,
                                    rec->radius, obj->radius))
            obj->collide(obj, rec);
    }
}

} // namespace

void obj_collision_main() {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    ball* saved = nowball;
    for (s32 i = 0; i < BALL_SLOTS; i++) {
        ball* b = &ball_pool[i];
        nowball = b;
        if (b->status == BALL_FREE || b->status == BALL_PARKED) continue;
        ball_contact rec;
        ball_contact_init(b, &rec);
        coli_sphere sphere = {{rec.pos.x, rec.pos.y, rec.pos.z}, rec.radius};
        if (event_get_state(EVENT_STOBJ) == STAT_NORMAL) objects_touch(&rec);
        if (!(b->flags & BALL_FLAG_NO_ITEMS) && event_get_state(EVENT_ITEM) == STAT_NORMAL)
            item_touch_ball(&rec, &sphere);
        if (!(info.flags & INFO_FLAG_KEEP_BALLS)) {
            if (rec.frame_group != 0) stage_coli_change_frame(&rec, 0);
            ball_contact_apply(b, &rec);
        }
    }
    nowball = saved;
}
