/*
 * Holds the main mode and sub mode state as globals, with name tables beside it. mode_init sets
 * the starting modes and clears both requests, but leaves the hooks, name pointers and
 * sub_mode_dest as they are.
 */
#include "core/mode/mode.h"

#include "core/os/os.h"

mode_record mode;
s32 player_chara_table[4];
s32 main_mode;
s32 main_mode_request = MD_REQUEST_NONE;
s32 sub_mode;
s32 sub_mode_request = SMD_REQUEST_NONE;
const char* main_mode_name;
const char* sub_mode_name;
mode_handler_fn rel_frame_hook;
mode_next_stage_fn mode_story_next_stage_hook;
u8 mode_capture_inhibit;

const char* const mode_names[MD_COUNT] = {"MD_ADV",  "MD_SEL",    "MD_GAME",   "MD_TEST",
                                          "MD_MINI", "MD_OPTION", "MD_AUTHOR", "MD_EXOPT"};

#define SUB_MODE_NAME(name) #name,
// Each entry of SUB_MODE_LIST becomes its own name as a string, in list order.
const char* const sub_mode_names[SMD_COUNT] = {SUB_MODE_LIST(SUB_MODE_NAME)};
#undef SUB_MODE_NAME

sub_mode_dest_fn sub_mode_dest;

void mode_init() {
    sub_mode = SMD_ADV_FIRST_LOGO_INIT;
    main_mode_request = MD_REQUEST_NONE;
    sub_mode_request = SMD_REQUEST_NONE;
    mode.flag = 0;
    mode.timer = 0;
    main_mode = MD_ADV;
    mode.debug_menu_open = 0;
    mode.debug_menu_cursor = 0;
}

void set_sub_mode_dest(sub_mode_dest_fn fn) {
    // Any call while a function is held panics, even one passing null.
    if (sub_mode_dest) OSPanic("mode.cpp", 716, "multiple sub_mode_dest");
    sub_mode_dest = fn;
}
