// The event table: every subsystem's per-tick service, in the order the event
// pass runs them.
#include "core/mode/event.h"

#include "background/background.h"
#include "effect/effect.h"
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

// The table's dest column takes functions with an s32 parameter, while vibration_dest is called
// with none. This adapter drops the argument so that the row can hold it.
void vibration_event_dest(s32) {
    vibration_dest();
}

} // namespace

// A row gives a first status, a name, and the init, main and dest functions. Slots with no work
// hold placeholders instead of null: VIEW has event_none for init and main, and COURSE, VIEW and
// MOUSE share event_none_dest. Moving a row changes which results of the same tick a subsystem
// sees: BALL comes after WORLD and before APE, and CAMERA after all three. EVENT_COUNT fixes the
// size, so a row too many does not compile, while a row too few leaves a zeroed entry at the end.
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
    {STAT_NULL, "COURSE", course_init, course_main, event_none_dest, 0},
    {STAT_NULL, "VIBRATION", vibration_init, vibration_main, vibration_event_dest, 0},
    {STAT_NULL, "COMMEND", commend_init, commend_main, commend_dest, 0},
    {STAT_NULL, "VIEW", event_none, event_none, event_none_dest, 0},
    {STAT_NULL, "EFFECT", effect_init, effect_main, effect_exit, 0},
    {STAT_NULL, "MINIMAP", minimap_init, minimap_main, minimap_dest, 0},
    {STAT_NULL, "CAMERA", camera_init, camera_main, camera_dest, 0},
    {STAT_NULL, "SPRITE", sprite_init, sprite_main, sprite_dest, 0},
    {STAT_NULL, "MOUSE", mouse_init, mouse_main, event_none_dest, 0},
    {STAT_NULL, "SOUND", SoundEffectInit, sound_event_main, sound_event_dest, 0},
    {STAT_NULL, "BACKGROUND", background_init, background_main, background_exit, 0},
    {STAT_NULL, "REND_EFC", rend_efc_init, rend_efc_main, rend_efc_exit, 0},
};
