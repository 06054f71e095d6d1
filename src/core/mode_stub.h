// What the pad and rumble code need of the mode machine, until it is built:
// the current main mode and sub-mode and the game kind. The stand-in keeps
// them in plain words that tests set; the mode machine will answer from its
// own record instead.
#pragma once
#include "platform/types.h"

enum : s32 {
    MD_ADV,
    MD_SEL,
    MD_GAME,
    MD_TEST,
    MD_MINI,
    MD_OPTION,
    MD_AUTHOR,
    MD_EXOPT,
};

constexpr s32 SMD_SEL_NGC_MAIN = 32;

s32 mode_main_mode();
s32 mode_sub_mode();
s32 mode_game_kind();
void mode_stub_set(s32 main_mode, s32 sub_mode, s32 game_kind);
