/*
 * Evaluates a key-frame curve at a time: the value holds flat outside the keys, and between two
 * keys the earlier key's mode picks a step, a straight line or a cubic with tangents. Keys must be
 * sorted by time.
 */
#include "stage/stage_curve.h"

f32 stage_curve_keys_value(s32 n, const keyframe_key* k, f32 t) {
    if (n < 2 || t <= k[0].time) return k[0].value;
    if (t >= k[n - 1].time) return k[n - 1].value;
    // The first key later than t (1 <= i <= n - 1).
    s32 lo = 1, hi = n - 1, mid = n / 2;
    // With key times 0, 1, 2, 3 and t = 2.5, mid stays at 2 and the search stops; key 2 is not
    // later than t, so i becomes 3.
    for (;;) {
        if (k[mid].time <= t) {
            lo = mid;
            mid = (mid + hi) / 2;
        } else {
            hi = mid;
            mid = (mid + lo) / 2;
        }
        if (mid == lo) break;
    }
    s32 i = k[mid].time <= t ? mid + 1 : mid;
    const keyframe_key& a = k[i - 1];
    const keyframe_key& b = k[i];
    if (a.mode == 0) return a.value;
    if (a.mode == 1) {
        f32 u = (t - a.time) / (b.time - a.time);
        return b.value * u + a.value * (1.0f - u);
    }
    f32 d = b.time - a.time;
    f32 s = (t - a.time) / d;
    f32 s2 = s * s, s3 = s2 * s;
    return a.value * (2 * s3 - 3 * s2 + 1) + b.value * (3 * s2 - 2 * s3) +
           d * (a.out_tangent * (s3 - 2 * s2 + s) + b.in_tangent * (s3 - s2));
}

f32 stage_curve_value(const keyframe_curve& curve, f32 t) {
    if (!stage_curve_has_keys(curve)) return 0.0f;
    return stage_curve_keys_value(s32(curve.count), curve.keys.get(), t);
}
