// The "REPLAY" banner of the attract showings: the word and the shown
// replay's label gliding in at the top left, out and in again whenever the
// replay changes.
#pragma once
#include "platform/types.h"
#include "save/replay_info.h"

enum replay_banner_state_id : s32 {
    RBN_IDLE = 0,
    RBN_SLIDE_IN = 1,
    RBN_SHOWN = 2,
    RBN_CHANGE = 3,
    RBN_SLIDE_OUT = 4,
};

struct replay_banner_record {
    u8 shown;
    s32 state;
    f32 x, target_x, width;
    s16 slot;
    replay_info head;
    char label[256];
    u32 label_colour;
    u32 label_add_colour;
};
extern replay_banner_record replay_banner;

void screen_replay_banner();
// Non-zero ends the banner at its next step; zero glides it out.
void replay_banner_set(s32 close);
void replay_banner_reset();
void replay_banner_step();
// Rebuilds the label from the head for a language (0-5).
void replay_banner_label(replay_banner_record* b, s32 language);
