// The clock of a pose track and the evaluation of key-framed curves.
#include "ball/pose.h"

void pose_track_advance(pose_track* t, f32 rate) {
    if (t->flags & TRACK_HELD) return;
    f32 step = rate * t->speed;
    f32 start = f32(t->start), end = f32(t->end);
    // A looping track crossing its end shows the end frame for one advance.
    if (t->frame + step > end && !(t->flags & (TRACK_AT_END | TRACK_HOLD))) {
        t->frame = step <= 0.0f ? start - step : end - step;
        t->flags = TRACK_AT_END;
    } else {
        t->flags &= ~TRACK_AT_END;
    }
    t->flags &= ~TRACK_WRAPPED;
    t->frame += step;
    if (t->frame > end) {
        if (t->flags & TRACK_HOLD) {
            t->frame = end;
            t->flags |= TRACK_HELD;
        } else {
            f32 loop = f32(t->loop);
            t->start = t->loop;
            t->frame -= end + step - loop;
            ++t->loop_count;
            t->flags |= TRACK_WRAPPED;
        }
    } else if (t->frame < start) {
        if (t->flags & TRACK_HOLD) {
            t->frame = start;
            t->flags |= TRACK_HELD;
        } else {
            t->frame += end - step - start;
            t->start = t->loop;
            ++t->loop_count;
            t->flags |= TRACK_WRAPPED;
        }
    }
}

f32 curve_eval(u32 n, const curve_key* k, f32 frame) {
    if (n == 1 || frame < f32(k[0].frame)) return k[0].value;
    if (frame >= f32(k[n - 1].frame)) return k[n - 1].value;
    // Keys lo and hi with frame(lo) <= frame < frame(hi); of several keys on
    // one frame the later one starts the segment.
    u32 lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        u32 mid = (lo + hi) / 2;
        if (f32(k[mid].frame) <= frame) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    f32 gap = f32(k[hi].frame) - f32(k[lo].frame);
    // The search keeps frame(lo) <= frame < frame(hi), so only a frame that is
    // not a number can meet an empty gap (two keys on one frame).
    if (gap <= 0.0f) return k[hi].value;
    f32 t = (frame - f32(k[lo].frame)) / gap;
    f32 p0 = k[lo].value, p1 = k[hi].value;
    switch (k[lo].flags & 3) {
    case CURVE_LINEAR:
        return p0 + t * (p1 - p0);
    case CURVE_HERMITE: {
        f32 t2 = t * t, t3 = t2 * t;
        // Tangents are given per 30 frames.
        return p0 * (2 * t3 - 3 * t2 + 1) + p1 * (3 * t2 - 2 * t3) +
               gap * 0.033333335f *
                   (k[lo].out_tangent * (t3 - 2 * t2 + t) + k[hi].in_tangent * (t3 - t2));
    }
    default:
        return p0;
    }
}
