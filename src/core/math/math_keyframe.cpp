/*
 * Evaluates a key-frame curve by finding the two rows around a frame and blending them with a
 * cubic; frames up to the first key give its value.
 */
#include "core/math/math_keyframe.h"

f32 keyframe_lookup(const keyframe_row* table, f32 f) {
    if (f < f32(table[0].frame)) return table[0].value;
    const keyframe_row* row = table + 1;
    if (table[0].frame != KEYFRAME_END && f32(table[0].frame) >= f) return table[0].value;
    while (row->frame != KEYFRAME_END && f32(row->frame) < f)
        ++row;
    if (row->frame == KEYFRAME_END) --row;
    if (row == table) return table[0].value; // one real row only
    const keyframe_row& a = row[-1];
    const keyframe_row& b = row[0];
    // Slopes are per frame while t runs from 0 to 1, hence the factor d. Keys at 10 and 20 with f
    // = 15 give d = 10, t = 0.5 and slope weights of 1.25 and -1.25.
    f32 d = f32(b.frame - a.frame);
    f32 t = (f - f32(a.frame)) / d;
    f32 t2 = t * t, t3 = t2 * t;
    return a.value * (2 * t3 - 3 * t2 + 1) + b.value * (3 * t2 - 2 * t3) +
           d * (a.out_slope * (t3 - 2 * t2 + t) + b.in_slope * (t3 - t2));
}
