#include "stage/keyframe_curve.h"

f32 keyframe_curve_eval(s32 n, const keyframe_key* k, f32 t) {
    if (n < 1 || !k) return 0.0f;
    if (n < 2 || t <= k[0].time) return k[0].value;
    if (t >= k[n - 1].time) return k[n - 1].value;
    // The first key later than t; keys out of order still end in a span
    // between 1 and n - 1.
    s32 lo = 1, hi = n - 1, mid = n / 2;
    do {
        if (k[mid].time <= t) {
            lo = mid;
            mid = (mid + hi) / 2;
        } else {
            hi = mid;
            mid = (mid + lo) / 2;
        }
    } while (mid != lo);
    s32 i = k[mid].time <= t ? mid + 1 : mid;
    const keyframe_key& a = k[i - 1];
    const keyframe_key& b = k[i];
    if (a.mode == 0) return a.value;
    f32 d = b.time - a.time;
    // Two keys at one time (or out of order) have no span between them.
    if (!(d > 0.0f)) return a.value;
    if (a.mode == 1) {
        f32 u = (t - a.time) / d;
        return b.value * u + a.value * (1.0f - u);
    }
    f32 s = (t - a.time) / d;
    f32 s2 = s * s, s3 = s2 * s;
    return a.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + b.value * (3.0f * s2 - 2.0f * s3) +
           d * (a.out_tangent * (s3 - 2.0f * s2 + s) + b.in_tangent * (s3 - s2));
}
