/*
 * Storage for the cameras, with a status lookup that reads the pool table and answers CAMERA_OFF
 * while that pool has no status array.
 */
#include "world/camera_record.h"

#include "core/memory/pool.h"

camera camera_pool[CAMERA_COUNT];
camera* camera_current = &camera_pool[0];
s32 camera_current_id = -1;
s32 camera_viewport_id = -1;

u8 camera_status(s32 id) {
    const pool_info& p = pool_table[POOL_CAMERA];
    return p.status && id >= 0 && id < CAMERA_COUNT ? p.status[id] : u8(CAMERA_OFF);
}
