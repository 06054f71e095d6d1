#include "core/mode/mode.h"

#include "core/memory/alloc.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/os/os.h"
#include "core/module/overlay.h"
#include "core/pad/vibration.h"
#include "render/bitmap.h"
#include "render/capture.h"

mode_record mode;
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
const char* const sub_mode_names[SMD_COUNT] = {SUB_MODE_LIST(SUB_MODE_NAME)};
#undef SUB_MODE_NAME

const mode_module_row mode_module_table[MD_COUNT] = {
    {""}, {""}, {"maingame"}, {"testmode"}, {""}, {"option"}, {""}, {"exoption"},
};

sub_mode_dest_fn sub_mode_dest;

namespace {

bool has_module(s32 md) {
    return mode_module_table[md].name[0] != 0;
}

// While the game is held (single step or a pause menu) the frame is captured
// once and then shown still.
void pause_capture() {
    if ((debug_flags & DEBUG_FLAG_HOLD) && mode_capture_inhibit == 0) {
        if (screen_capture_request == CAPTURE_IDLE) {
            vibration_dest();
            screen_capture_request = CAPTURE_REQUESTED;
        }
    } else {
        screen_capture_request = CAPTURE_IDLE;
    }
}

} // namespace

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
    if (sub_mode_dest) OSPanic("mode.cpp", 716, "multiple sub_mode_dest");
    sub_mode_dest = fn;
}

void mode_main() {
    if (dip_switch & DIP_DEBUG)
        mode_check_debug_keys();
    else
        mode_check_start_pause();
    pause_capture();

    // Leaving a module mode for another main mode unlinks its module.
    if ((mode.flag & M_MODE_MODULE) && main_mode_request != MD_REQUEST_NONE &&
        main_mode_request != main_mode) {
        rel_dest(&mode.module_slot);
        heap_layout_change(0);
        mode.flag &= ~M_MODE_MODULE;
    }
    if (main_mode_request != MD_REQUEST_NONE) {
        if (main_mode_request < 0 || main_mode_request >= MD_COUNT)
            OSPanic("mode.cpp", __LINE__, "there is no main mode %d", main_mode_request);
        main_mode = main_mode_request;
        main_mode_request = MD_REQUEST_NONE;
        main_mode_name = mode_names[main_mode];
        if (has_module(main_mode)) mode.flag |= M_MODE_MODULE;
    }
    if (sub_mode_request != SMD_REQUEST_NONE) {
        if (sub_mode_request < 0 || sub_mode_request >= SMD_COUNT)
            OSPanic("mode.cpp", __LINE__, "there is no sub-mode %d", sub_mode_request);
        sub_mode = sub_mode_request;
        sub_mode_request = SMD_REQUEST_NONE;
        sub_mode_name = sub_mode_names[sub_mode];
        if (sub_mode_dest_fn dest = sub_mode_dest) {
            // Cleared first, so that it may register itself again.
            sub_mode_dest = nullptr;
            dest(sub_mode_name, sub_mode);
        }
    }

    if (mode.flag & M_MODE_MODULE) {
        if (!mode.module_slot.prolog) {
            const char* name = mode_module_table[main_mode].name;
            event_dest_all();
            bitmap_free_all_groups();
            LoadOverlayBin(name);
            rel_link(module_entry(name), &mode.module_slot);
        }
        if (rel_frame_hook) rel_frame_hook();
    } else if (mode_handler_fn handler = main_mode_handler_table[main_mode]) {
        handler();
    }
}
