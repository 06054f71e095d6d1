/*
 * Turns the switch word and this tick's pad records into the debug flag word. Each tick
 * debug_mode_check derives the display flag from two switches, lets the pads change debug mode and
 * its pause through debug_flags_for_pad, and then runs the cool-down timer, the on-screen notice
 * and the mouse event. The order matters: those later steps read the flags the pad loop has just
 * written.
 */
#include "core/debug/debug_mode.h"

#include "core/debug/debug_text.h"
#include "core/mode/event.h"
#include "core/pad/pad.h"

const dip_switch_info dip_switch_table[DIP_SWITCH_COUNT] = {
    {0, "DIP_DEBUG", "DEBUG ACTIVE"},
    {1, "DIP_DISP", "DEBUG MESSAGE ON"},
    {2, "DIP_STCOLI", "STAGE COLLISION"},
    {3, "DIP_TRIANGLE", "STAGE TRIANGE COLLISION"},
    {5, "DIP_TIME_STOP", "TIMER PAUSE"},
    {6, "DIP_NAMEENTRY", "NAME ENTRY MODE"},
    {7, "DIP_FIX_WORLD", "STAGE WITHOUT LEAN"},
    {8, "DIP_TEST_CAM", "TEST CAMERA"},
    {9, "DIP_NO_INTR", "FOCUS INVERSE"},
    {10, "DIP_CAPTURE", "SCREEN CAPTURE"},
    {11, "DIP_PERF_ALWAYS", "PERFORMANCE ON/OFF"},
    {12, "DIP_PLAY_STG_ALL", "PLAY STAGE ALL"},
    {13, "DIP_PLAY_PNT_x10", "10 TIMES OF ACHIEVEMENT"},
    {14, "DIP_SARU_0", "0 APE REMAINING"},
    {15, "DIP_SWITCH15", "UNDEFINED"},
    {16, "DIP_ONLY24MB", "USE 24M RAM ONLY"},
    {17, "DIP_SHADOW_DISP", "SHOW TEXTURE SHADOW AS DEBUG"},
    {18, "DIP_SPRITE_OFF", "SPRITE OFF"},
    {19, "DIP_SNDREQ_DISP", "DISPLAY IMFORMATION OF SOUND REQUEST"},
    {20, "DIP_SE_VOL_RESET", "SOUND VOLUME WITHOUT OFFSET"},
    {21, "DIP_APE_FACEDIR", "APE FACE DIRECTION"},
    {22, "DIP_SEL_ALL_CTRL", "4 CONTROL SELECTED"},
    {23, "DIP_APE_NUMBER", "APE NUMBER"},
    {24, "DIP_1P_TEST_CAM", "1P TEST CAMERA VIEW"},
    {25, "DIP_PREVIEW_SAVE", "PREVIEW SAVE MODE"},
    {26, "DIP_AUTHOR_DEBUG", "AUTHOR MODE DEBUG"},
    {27, "DIP_DISP_POS", "DISPLAY POS"},
    {28, "DIP_OVERSEAS", "OVERSEAS FOR DEBUG"},
    {29, "DIP_TEST_TEAM", "TEST TEAM DEBUG"},
    {30, "DIP_NO_MINIMAP", "NO MINIMAP"},
    {31, "DIP_NO_STAGE", "NO STAGE"},
};

u32 dip_switch;
u32 debug_flags;
u32 debug_mode_timer;
s16 debug_mode_pad;

namespace {

// What pad p makes of the debug flags this tick.
u32 debug_flags_for_pad(s32 p, u32 flags) {
    const pad_record& rec = pad_records[p];
    u16 pressed = rec.pressed.button;
    u16 dirs = pad_dirs[p].current;
    if (!(flags & DEBUG_FLAG_ON)) {
        if ((dirs & PAD_DIR_TRIGGER_R) && (pressed & PAD_BTN_START)) {
            debug_mode_pad = static_cast<s16>(p);
            return flags | DEBUG_FLAG_ON | DEBUG_FLAG_PAUSE;
        }
        return flags;
    }
    // Once debug mode is on, pad 0 and the pad that switched it on may steer it; other pads leave
    // the flags as they are.
    if (p != 0 && p != debug_mode_pad) return flags;
    if (!(dirs & PAD_DIR_TRIGGER_L) && (pressed & PAD_BTN_START))
        return flags & ~(DEBUG_FLAG_ON | DEBUG_FLAG_PAUSE);
    // A single step clears the pause for this tick. On the next tick without a new press the last
    // return sets it again. Holding Z while RIGHT repeats gives a run of steps.
    if (pressed & PAD_BTN_Z) return flags & ~DEBUG_FLAG_PAUSE;
    if ((rec.current.button & PAD_BTN_Z) && (rec.repeat.button & PAD_BTN_RIGHT))
        return flags & ~DEBUG_FLAG_PAUSE;
    return flags | DEBUG_FLAG_PAUSE;
}

} // namespace

u32 dip_switch_extra;

void dip_switch_init() {
    // Assigns the whole word, so switches flipped during the previous run do not carry over.
    dip_switch = DIP_OVERSEAS | dip_switch_extra;
}

void debug_mode_check() {
    bool debug = dip_switch & DIP_DEBUG;
    if (debug && (dip_switch & DIP_DISP))
        debug_flags |= DEBUG_FLAG_DISP;
    else
        debug_flags &= ~DEBUG_FLAG_DISP;

    if (!debug) {
        debug_flags &= ~(DEBUG_FLAG_ON | DEBUG_FLAG_PAUSE);
    } else {
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            if (pad_records[p].current.err != PAD_ERR_NONE) continue;
            u32 flags = debug_flags_for_pad(p, debug_flags);
            // The first pad that changes the flags ends the loop. Otherwise a step made by pad 0
            // would be undone in the same tick by debug_mode_pad, which is not pressing Z and
            // would set the pause again.
            if (flags != debug_flags) {
                debug_flags = flags;
                break;
            }
        }
    }

    // The tick that leaves debug mode already counts down, from 8 to 7, because the flag was
    // cleared above.
    if (debug_flags & DEBUG_FLAG_ON)
        debug_mode_timer = DEBUG_MODE_COOL_DOWN;
    else if (debug_mode_timer > 0)
        --debug_mode_timer;

    if (debug_flags & DEBUG_FLAG_ON) {
        window_set_cursor(43, 0);
        window_print("DEBUG MODE");
    }

    if (!debug) {
        if (event_get_state(EVENT_MOUSE) != STAT_NULL) event_dest(EVENT_MOUSE);
    } else if ((pad_records[0].current.button & PAD_BTN_B) &&
               (pad_records[0].pressed.button & PAD_BTN_X)) {
        // The same keys close the mouse event at any time while DIP_DEBUG is on, but open it only
        // while the game is paused or held.
        if (event_get_state(EVENT_MOUSE) != STAT_NULL)
            event_dest(EVENT_MOUSE);
        else if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD))
            event_init(EVENT_MOUSE);
    }
}
