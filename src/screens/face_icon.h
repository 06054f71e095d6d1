// Face icons: the small face of each player's character, with a per-player
// expression state that the face sprite's draw keeps.
#pragma once
#include "platform/types.h"

struct sprite;

// The face bitmap (group 0 index) of an expression kind at counter c.
s32 face_icon_get(s32 kind, s32 counter, s32 character);
// The face sprite's draw callback.
void face_icon_draw(sprite* s);

struct face_icon_state {
    s32 kind[4];
    s32 target[4];
    s32 counter[4];
    s32 hop_timer[4];
    s16 angle;
    s32 owner_sub_mode; // 50 the heads-up display, 14 the controls screen
    s8 fade_countdown;
    s32 previous_bitmap;
};
extern face_icon_state face_icon;
// The character each player slot chose (0-3); the selection screens write it.
extern u8 face_player_character[4];

// The ape's current motion number and that motion's face attribute for a
// ball; false without an ape. The ape code installs it.
struct ball;
extern bool (*face_icon_motion_hook)(const ball* b, s32* motion, s32* attribute);
// The width of the controls screen's caption in font 3 (the two faces flank it).
extern f32 (*face_icon_caption_width_hook)();

// The heads-up display's lives element makes the face: all slots start over.
void face_icon_reset_for_hud();
