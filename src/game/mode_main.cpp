// The mode machine's runner: once per tick it checks the start and debug keys,
// applies the requested main mode and sub-mode, links and unlinks the modes
// that live in loadable modules, and runs the handler in charge.
#include "game/mode_main.h"

#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/overlay.h"
#include "core/os/os.h"
#include "core/pad/vibration.h"
#include "render/bitmap.h"
#include "render/capture.h"

const mode_module_row mode_module_table[MD_COUNT] = {
    {""}, {""}, {"maingame"}, {"testmode"}, {""}, {"option"}, {""}, {"exoption"},
};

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
