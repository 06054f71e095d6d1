// Which face picture an expression shows, frame by frame, per character.
#include "screens/face_icon.h"

#include <algorithm>

namespace {

// Turns an expression kind, a frame counter and a character into a picture number. Each table has
// one entry or row per character, and the kind picks the table, how many frames a picture lasts
// and the direction of play. Nothing is remembered between calls, so the caller restarts an
// expression by setting its counter to zero.
enum { T_DEFAULT, T_Z, T_Y, T_A, T_B, T_C, T_D, T_E, T_F, T_G };

constexpr s16 face_default[4] = {16, 32, 71, 51};
constexpr s16 face_z[4] = {31, 50, 86, 70};
constexpr s16 face_y[4] = {19, 36, 74, 54};
constexpr s16 face_a[4][12] = {{22, 23, 24, 24, 23, 23, 23, 24, 23, 23, 23, 24},
                               {37, 38, 39, 39, 38, 38, 38, 39, 38, 38, 38, 39},
                               {75, 76, 77, 77, 76, 76, 76, 77, 76, 76, 76, 77},
                               {57, 58, 59, 59, 58, 58, 58, 59, 58, 58, 58, 59}};
constexpr s16 face_b[4][12] = {{25, 26, 25, 16, 25, 25, 25, 25, 25, 16, 25, 26},
                               {40, 41, 40, 32, 40, 40, 40, 40, 40, 32, 40, 41},
                               {78, 79, 78, 71, 78, 78, 78, 78, 78, 71, 78, 79},
                               {60, 61, 60, 51, 60, 60, 60, 60, 60, 51, 60, 61}};
constexpr s16 face_c[4][6] = {{88, 89, 90, 91, 90, 91},
                              {46, 47, 48, 49, 48, 49},
                              {84, 85, 84, 85, 84, 85},
                              {66, 67, 68, 69, 68, 69}};
constexpr s16 face_d[4][3] = {{25, 26, 25}, {40, 41, 40}, {78, 79, 78}, {60, 61, 60}};
constexpr s16 face_e[4][12] = {{17, 18, 19, 19, 18, 18, 18, 19, 18, 18, 18, 19},
                               {33, 34, 35, 36, 35, 35, 35, 36, 35, 35, 35, 36},
                               {72, 73, 74, 74, 73, 73, 73, 74, 73, 73, 73, 74},
                               {52, 53, 54, 54, 53, 53, 53, 54, 53, 53, 53, 54}};
// Both kinds that read this table play it from the end: character 0 shows 20 for eight frames,
// then 21.
constexpr s16 face_f[4][3] = {{21, 21, 20}, {33, 34, 35}, {72, 73, 74}, {56, 56, 55}};
constexpr s16 face_g[4][4] = {
    {27, 28, 29, 30}, {42, 43, 44, 45}, {80, 81, 82, 83}, {62, 63, 64, 65}};

// Stays on the last picture once there, so last must be an index within the row: with step 8,
// counter 20 gives entry 2, and a row of twelve rests on entry 11 from 88 on.
s32 up(s32 c, s32 step, s32 last) {
    return std::min(c / step, last);
}
// With first 3 and step 8, counter 20 gives entry 1, and 24 or more rests on entry 0.
s32 down(s32 c, s32 step, s32 first) {
    return std::max(first - c / step, 0);
}

} // namespace

s32 face_icon_get(s32 kind, s32 c, s32 character) {
    const s32 ch = std::clamp(character, 0, 3);
    // A negative counter could otherwise index before the row, or past its end when played
    // backwards.
    c = std::max(c, 0);
    switch (kind) {
    case -1:
        return face_z[ch];
    case 1:
        return face_a[ch][up(c, 8, 11)];
    case 2:
        return face_b[ch][up(c, 16, 11)];
    case 3:
    case 11:
        return face_c[ch][up(c, 8, 5)];
    case 4:
        return face_c[ch][down(c, 8, 5)];
    case 5:
        return face_a[ch][down(c, 8, 3)];
    case 6:
        return face_d[ch][down(c, 16, 2)];
    case 8:
    case 14:
        return face_e[ch][up(c, 8, 11)];
    case 9:
    case 16:
        return face_g[ch][up(c, 8, 3)];
    case 10:
    case 15:
        return face_f[ch][down(c, 8, 2)];
    case 12:
    case 17:
        return face_g[ch][down(c, 8, 3)];
    case 13:
        return face_y[ch];
    // Kinds 0 and 7 end here, as does a number with no case.
    default:
        return face_default[ch];
    }
}
