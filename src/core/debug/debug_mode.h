// Debug switches and debug mode. Developers steer debug behaviour with a
// 32-bit switch word whose bits are named DIP_ plus a word, and with the
// debug flag word: debug mode, its pause and single steps.
#pragma once
#include "platform/types.h"

enum : u32 {
    DIP_DEBUG = 1u << 0,
    DIP_DISP = 1u << 1,
    DIP_STCOLI = 1u << 2,
    DIP_TRIANGLE = 1u << 3,
    DIP_TIME_STOP = 1u << 5,
    DIP_NAMEENTRY = 1u << 6,
    DIP_FIX_WORLD = 1u << 7,
    DIP_TEST_CAM = 1u << 8,
    DIP_NO_INTR = 1u << 9,
    DIP_CAPTURE = 1u << 10,
    DIP_PERF_ALWAYS = 1u << 11,
    DIP_PLAY_STG_ALL = 1u << 12,
    DIP_PLAY_PNT_x10 = 1u << 13,
    DIP_SARU_0 = 1u << 14,
    DIP_SWITCH15 = 1u << 15,
    DIP_ONLY24MB = 1u << 16,
    DIP_SHADOW_DISP = 1u << 17,
    DIP_SPRITE_OFF = 1u << 18,
    DIP_SNDREQ_DISP = 1u << 19,
    DIP_SE_VOL_RESET = 1u << 20,
    DIP_APE_FACEDIR = 1u << 21,
    DIP_SEL_ALL_CTRL = 1u << 22,
    DIP_APE_NUMBER = 1u << 23,
    DIP_1P_TEST_CAM = 1u << 24,
    DIP_PREVIEW_SAVE = 1u << 25,
    DIP_AUTHOR_DEBUG = 1u << 26,
    DIP_DISP_POS = 1u << 27,
    DIP_OVERSEAS = 1u << 28,
    DIP_TEST_TEAM = 1u << 29,
    DIP_NO_MINIMAP = 1u << 30,
    DIP_NO_STAGE = 1u << 31,
};

// The switches as the debug menu lists them (bit 4 has none).
struct dip_switch_info {
    s32 bit;
    const char* name;
    const char* caption;
};
constexpr s32 DIP_SWITCH_COUNT = 31;
extern const dip_switch_info dip_switch_table[DIP_SWITCH_COUNT];

// Bits of debug_flags. The main loop does not count game ticks while
// DEBUG_FLAG_PAUSE or DEBUG_FLAG_HOLD is set.
enum : u32 {
    DEBUG_FLAG_ON = 0x1,    // debug mode
    DEBUG_FLAG_PAUSE = 0x2, // debug pause
    DEBUG_FLAG_DISP = 0x4,  // DIP_DEBUG and DIP_DISP are both on
    DEBUG_FLAG_HOLD = 0x8,  // single step, or a pause menu holds the game
};

// Ticks the debug keys stay locked after debug mode ends.
constexpr u32 DEBUG_MODE_COOL_DOWN = 8;

extern u32 dip_switch;
extern u32 debug_flags;
// DEBUG_MODE_COOL_DOWN while debug mode is on, then down to 0 once per tick.
extern u32 debug_mode_timer;
// The pad that switched debug mode on.
extern s16 debug_mode_pad;

// DIP_OVERSEAS and the switches the command line asked for; at the start of
// every main-loop run.
void dip_switch_init();
// The switches the command line turns on (--dip).
extern u32 dip_switch_extra;
// Every tick after the pads are read: debug mode on and off (trigger R +
// START), its pause and single steps (Z), and the debug cursor (B + X).
void debug_mode_check();
