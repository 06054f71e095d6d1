// The six commands of the demo's timelines.
#include "ball/ape.h"
#include "core/disc/file_request.h"
#include "core/mode/event.h"
#include "frontend/demo.h"
#include "frontend/sel_mode.h"
#include "frontend/fe_sound.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "stage/stage_load.h"

namespace {

// Carries out the timeline commands, which demo_commands looks up by number. Stages and characters
// go in two steps: one command asks for the files early, and a later one loads the stage or
// creates the ape. Camera commands only change demo_state, which demo_camera_main reads on its own
// ticks.
constexpr s32 OWNER_TAG_CHARACTERS = 1;
constexpr s32 OWNER_TAG_DEMO_STAGE = 7;
constexpr s32 DEMO_MOTION_SET = 24;
constexpr s32 CHARACTER_LOD = 0;

void demo_cmd_fade(s32 argument, s32 parameter) {
    if (demo_state.end_requested) return;
    // Either low bit of the argument means a fade in, and 0x10 means white instead of black:
    // argument 16 fades out to white, argument 1 fades in from black.
    const u32 kind = (argument & 0x3) ? FADE_IN | FADE_NEAR : FADE_OUT | FADE_NEAR;
    fade_screen(kind, (argument & 0x10) ? 0xFFFFFF : 0x000000, parameter);
}

void demo_cmd_sound(s32, s32 parameter) {
    fe_music(parameter, FE_MUSIC_PLAY);
}

void demo_cmd_stage(s32 argument, s32 parameter) {
    if (argument == 0) {
        // This already names the coming stage: after the clock row at 4/1 it is 204, while 397 is
        // the stage loaded at 4/0.
        demo_state.stage_id = s16(parameter);
        file_request_cancel(OWNER_TAG_DEMO_STAGE);
        // The reads started by preload_stage carry this tag, so the next read-ahead can cancel
        // them. The previous owner is put back afterwards.
        const s32 previous = file_request_set_owner(OWNER_TAG_DEMO_STAGE);
        preload_stage(parameter);
        file_request_set_owner(previous);
        return;
    }
    // A request for another stage than the one read ahead follows the request.
    demo_state.stage_id = s16(parameter);
    for (s32 e : {EVENT_STOBJ, EVENT_ITEM, EVENT_EFFECT, EVENT_BACKGROUND})
        event_dest(e);
    // Seeded by the stage, so the demo's scenery is laid out the same every time.
    if (sel_bg_seed_hook) sel_bg_seed_hook(demo_state.stage_id);
    load_stage(demo_state.stage_id, 1);
    for (s32 e : {EVENT_STOBJ, EVENT_ITEM, EVENT_EFFECT, EVENT_BACKGROUND})
        event_init(e);
}

void demo_cmd_chara(s32 argument, s32 parameter) {
    if (argument == 1) {
        if (parameter < 0 || parameter >= DEMO_CHARACTERS || parameter >= APE_KINDS) return;
        demo_character& c = demo_state.characters[parameter];
        if (c.a) ape_free(c.a);
        c.a = ape_create(parameter, CHARACTER_LOD, DEMO_MOTION_SET);
        return;
    }
    // Parameter 0 starts the set afresh: old apes are freed before their pointers are cleared, and
    // slots 0 to 3 become active but slot 4 does not.
    if (parameter == 0) {
        for (s32 i = 0; i < DEMO_CHARACTERS; ++i) {
            demo_character& c = demo_state.characters[i];
            if (c.a) ape_free(c.a);
            c = {};
            c.active = i < DEMO_CHARACTERS - 1 ? 1 : 0;
            c.scale = 1.0f;
        }
    }
    file_request_cancel(OWNER_TAG_CHARACTERS);
    const s32 previous = file_request_set_owner(OWNER_TAG_CHARACTERS);
    if (parameter == 0)
        for (s32 kind : {0, 1, 2})
            ape_asset_preload(kind, CHARACTER_LOD, 0, DEMO_MOTION_SET);
    // Parameter 0 thus reads kinds 0 to 3, and any other value reads only kind 4, which the
    // timeline requests at 20/1 and creates at 36/0.
    ape_asset_preload(parameter != 0 ? 4 : 3, CHARACTER_LOD, 0, DEMO_MOTION_SET);
    file_request_set_owner(previous);
    demo_state.character_setup[0] = 1;
    demo_state.character_setup[1] = 0;
    demo_state.character_setup[2] = 0;
}

void demo_cmd_misc(s32 argument, s32) {
    switch (argument) {
    case 0:
    case 1:
    case 2:
        demo_state.camera_selector = u8(2 - argument);
        break;
    case 3:
        demo_mes_create();
        break;
    case 4:
        if (sprite* s = sprite_find(DEMO_MESSAGE_SPRITE)) s->owner.words[0] = 1;
        break;
    case 5:
        demo_mask_create();
        break;
    default:
        break;
    }
}

void demo_cmd_camera(s32 argument, s32 parameter) {
    u8& flags = demo_state.camera_flags;
    switch (argument) {
    case 0:
        if (parameter < 0 || parameter >= DEMO_PATHS) return;
        flags |= DEMO_CAMERA_PATH_A;
        // The record is copied because demo_camera_main changes its speed and acceleration as it
        // runs; giving the command again restarts from the table's values.
        demo_state.camera_record = demo_camera_paths_a[parameter];
        demo_state.base_set = 0;
        break;
    case 1:
        flags &= u8(~DEMO_CAMERA_PATH_A);
        break;
    case 2:
        flags |= u8(parameter);
        break;
    case 3:
        flags &= u8(~parameter);
        break;
    case 4:
        if (parameter < 0 || parameter >= DEMO_PATHS) return;
        flags |= DEMO_CAMERA_PATH_B;
        demo_state.camera_record = demo_camera_paths_b[parameter];
        demo_state.base_set = 0;
        break;
    case 5:
        // Path B turns the curves off while it runs, so ending it must clear that bit too, or the
        // curves would not resume.
        flags &= u8(~(DEMO_CAMERA_PATH_B | DEMO_CAMERA_CURVES_OFF));
        break;
    default:
        break;
    }
}

} // namespace

// The order must match the DEMO_CMD_ numbers, since the command number is the index.
const demo_command_fn demo_commands[DEMO_CMD_COUNT] = {
    demo_cmd_fade, demo_cmd_sound, demo_cmd_stage, demo_cmd_chara, demo_cmd_misc, demo_cmd_camera};
