// The controls-description screen of the attract mode (SMD_ADV_INFO_INIT and
// SMD_ADV_INFO_MAIN): stage 70 with one ball, while a timed script shows 22
// explanation lines and drives the ball, the tilt, the cameras, the minimap
// and the fades.
#pragma once
#include "platform/types.h"

// One row of the script: a time in 60-Hz frames counted down from 5160, a
// kind (0-21: show that line; negative: an action) and its argument.
struct adv_info_row {
    s16 time;
    s8 kind;
    s32 arg;
};

enum : s8 {
    ADV_INFO_CAMERA_FLAGS_ON = -1,
    ADV_INFO_CAMERA_FLAGS_OFF = -2,
    ADV_INFO_MINIMAP_ZOOM = -3,
    ADV_INFO_BALL_MODE = -4,
    ADV_INFO_TILT_STATE = -5,
    ADV_INFO_FADE_IN = -6,
    ADV_INFO_FADE_OUT = -7,
    ADV_INFO_CAMERA_MODE = -8,
    ADV_INFO_BALL_FLAGS_ON = -9,
    ADV_INFO_BALL_FLAGS_OFF = -10,
    ADV_INFO_CLOSE_WINDOW = -11,
    ADV_INFO_GUIDE = -12,
    ADV_INFO_SOUND = -13,
};

// The rows given, without the end row.
constexpr s32 ADV_INFO_ROWS = 50;
constexpr s32 ADV_INFO_LINES = 22;
// The screen's length and its cut, in 60-Hz frames.
constexpr s32 ADV_INFO_START = 5160;
constexpr s32 ADV_INFO_CUT_FROM = 1600;
constexpr s32 ADV_INFO_CUT_TO = 1380;

// The script, ended by a row of time 0.
extern const adv_info_row adv_info_script[ADV_INFO_ROWS + 1];
// The lines, kind x 6 + language.
extern const char* const adv_info_line[ADV_INFO_LINES * 6];

void adv_info_init();
void adv_info_main();
void adv_info_dest(const char* new_name, s32 new_sub_mode);
// What a row does (the text rows only while no title transition runs).
void adv_info_run_row(const adv_info_row& row);
