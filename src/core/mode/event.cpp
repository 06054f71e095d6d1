#include "core/mode/event.h"

#include "background/background.h"
#include "background/effect.h"
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "ball/commend.h"
#include "core/pad/vibration.h"
#include "frontend/name_entry.h"
#include "render/rend_efc.h"
#include "render/sprite.h"
#include "save/recplay.h"
#include "screens/minimap.h"
#include "screens/mouse.h"
#include "sound/sound.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/obj_collision.h"
#include "stage/stage_event.h"
#include "stage/stobj.h"
#include "stage/world.h"

namespace {

void no_event_fn() {}
void no_event_dest(s32) {}
void vibration_event_dest(s32) {
    vibration_dest();
}

// The performance timer of the event pass is not read in this build.
u32 event_timer_read() {
    return 0;
}

} // namespace

event_info event_table[EVENT_COUNT] = {
    {STAT_NULL, "STAGE", stage_init, stage_main, stage_dest, 0},
    {STAT_NULL, "WORLD", world_init, world_main, world_dest, 0},
    {STAT_NULL, "BALL", ball_init, ball_main, ball_dest, 0},
    {STAT_NULL, "APE", ape_init, ape_main, ape_dest, 0},
    {STAT_NULL, "STOBJ", stobj_init, stobj_main, stobj_dest, 0},
    {STAT_NULL, "ITEM", item_init, item_main, item_exit, 0},
    {STAT_NULL, "RECPLAY", recplay_init, recplay_main, recplay_dest, 0},
    {STAT_NULL, "OBJ_COLLISION", obj_collision_init, obj_collision_main, obj_collision_dest, 0},
    {STAT_NULL, "NAME_ENTRY", name_entry_event_init, name_entry_event_main, name_entry_exit, 0},
    {STAT_NULL, "INFO", info_init, info_main, info_dest, 0},
    {STAT_NULL, "COURSE", course_init, course_main, no_event_dest, 0},
    {STAT_NULL, "VIBRATION", vibration_init, vibration_main, vibration_event_dest, 0},
    {STAT_NULL, "COMMEND", commend_init, commend_main, commend_dest, 0},
    {STAT_NULL, "VIEW", no_event_fn, no_event_fn, no_event_dest, 0},
    {STAT_NULL, "EFFECT", effect_init, effect_main, effect_exit, 0},
    {STAT_NULL, "MINIMAP", minimap_init, minimap_main, minimap_dest, 0},
    {STAT_NULL, "CAMERA", camera_init, camera_main, camera_dest, 0},
    {STAT_NULL, "SPRITE", sprite_init, sprite_main, sprite_dest, 0},
    {STAT_NULL, "MOUSE", mouse_init, mouse_main, no_event_dest, 0},
    {STAT_NULL, "SOUND", SoundEffectInit, sound_event_main, sound_event_dest, 0},
    {STAT_NULL, "BACKGROUND", background_init, background_main, background_exit, 0},
    {STAT_NULL, "REND_EFC", rend_efc_init, rend_efc_main, rend_efc_exit, 0},
};

void event_init(s32 id) {
    event_info& e = event_table[id];
    if (e.state != STAT_NULL) {
        e.dest(0);
        e.state = STAT_NULL;
    }
    e.init();
    e.state = STAT_NORMAL;
}

void event_dest(s32 id) {
    event_info& e = event_table[id];
    if (e.state != STAT_NULL) {
        e.dest(0);
        e.state = STAT_NULL;
    }
}

void event_freeze(s32 id) {
    event_table[id].state = STAT_FREEZE;
}

void event_resume(s32 id) {
    if (event_table[id].state == STAT_FREEZE) event_table[id].state = STAT_NORMAL;
}

void event_dest_all() {
    for (s32 id = 0; id < EVENT_COUNT; ++id)
        event_dest(id);
}

void event_clear_all() {
    for (event_info& e : event_table)
        e.state = STAT_NULL;
}

void event_main() {
    for (event_info& e : event_table) {
        // The state is read once: what this row's functions do to rows later
        // in the table shows in this pass, to earlier rows in the next.
        switch (e.state) {
        case STAT_INIT:
            e.dest(EVENT_DEST_BY_PASS);
            e.state = STAT_NULL;
            e.init();
            e.state = STAT_NORMAL;
            e.main();
            break;
        case STAT_NORMAL:
            e.main();
            break;
        case STAT_DEST:
            e.dest(EVENT_DEST_BY_PASS);
            e.state = STAT_NULL;
            break;
        default:
            break;
        }
        e.time = event_timer_read();
    }
}

u8 event_get_state(s32 id) {
    return event_table[id].state;
}

void event_set_state(s32 id, u8 state) {
    event_table[id].state = state;
}

void event_view_set(event_fn init, event_fn main, event_dest_fn dest) {
    event_info& e = event_table[EVENT_VIEW];
    e.init = init ? init : no_event_fn;
    e.main = main ? main : no_event_fn;
    e.dest = dest ? dest : no_event_dest;
}
