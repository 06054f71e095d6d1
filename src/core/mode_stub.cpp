/*
 * Answers the mode queries from three words that mode_stub_set overwrites together; until its
 * first call they read MD_ADV, 0 and -1.
 */
#include "core/mode_stub.h"

namespace {
s32 stub_main_mode = MD_ADV;
s32 stub_sub_mode = 0;
s32 stub_game_kind = -1;
} // namespace

s32 mode_main_mode() {
    return stub_main_mode;
}
s32 mode_sub_mode() {
    return stub_sub_mode;
}
s32 mode_game_kind() {
    return stub_game_kind;
}

void mode_stub_set(s32 main_mode, s32 sub_mode, s32 game_kind) {
    stub_main_mode = main_mode;
    stub_sub_mode = sub_mode;
    stub_game_kind = game_kind;
}
