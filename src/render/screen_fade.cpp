#include "render/screen_fade.h"

#include "core/disc/file.h"
#include "render/bitmap.h"
#include "render/gs_display.h"
#include "render/gs_indicator.h"
#include "render/sprite_quad.h"

#include <cmath>

screen_fade fade_state;
f32 fade_last_alpha;
u32 fade_previous_type;

namespace {

// Where the indicator overlay sits on a covered screen, per video mode.
constexpr s32 INDICATOR_X = 577;
constexpr s32 INDICATOR_Y_PAL = 448;
constexpr s32 INDICATOR_Y_NTSC = 388;

// In front of the fade quad, behind anything nearer than a near fade.
constexpr f32 OVERLAY_DEPTH_GAP = 0.001f;

// The disc reads the previous frame's overlay had seen.
u32 overlay_reads_seen;

sprite_quad fade_quad(u32 id, f32 depth) {
    sprite_quad q{};
    q.bitmap_id = id;
    q.depth = depth;
    q.u_right = q.v_bottom = 1.0f;
    q.minus_one = -1;
    q.flags = SPRQ_FROM_SPRITE | SPRQ_ANCHOR_CENTRE;
    return q;
}

} // namespace

f32 fade_depth() {
    return (fade_state.type & FADE_NEAR) ? FADE_DEPTH_NEAR : FADE_DEPTH;
}

void fade_screen(u32 type, u32 colour, s32 frames) {
    const u32 t = type & 0xff;
    if (t != FADE_HOLD && frames >= 4) frames -= 3;
    const u32 running = fade_state.type & 0xff;
    if (fade_state.timer > 0 && running == t && t != FADE_HOLD) return;
    // A reversal goes on from the cover already shown.
    const bool reversal = fade_state.timer > 0 && ((t == FADE_OUT && running == FADE_IN) ||
                                                   (t == FADE_IN && running == FADE_OUT));
    if (reversal) {
        const s32 old_timer = fade_state.timer, old_duration = fade_state.duration;
        fade_state.type = (fade_state.type & 0xff00) | t;
        fade_state.duration = frames;
        // A running fade has a duration of at least its timer, never 0.
        const f32 done = old_duration > 0 ? f32(old_timer) * f32(frames) / f32(old_duration) : 0;
        fade_state.timer = s32(std::trunc(f32(frames) - done));
        return;
    }
    fade_state.type = type;
    if (t != FADE_IN) fade_state.colour = colour;
    fade_state.timer = frames;
    fade_state.duration = frames;
}

s32 fade_get_type() {
    return fade_state.timer != 0 ? s32(s8(fade_state.type & 0xff)) : -1;
}

s32 fade_finished() {
    return fade_state.timer <= 0;
}

void fade_draw() {
    screen_fade& f = fade_state;
    if (f.timer == 0) return;
    const u32 kind = f.type & FADE_KIND_MASK;
    if (kind != FADE_HOLD) {
        f.timer -= 2;
        if (f.timer < 0) f.timer = 0;
    }
    const f32 part = f.duration > 0 ? f32(f.timer) / f32(f.duration) : 0.0f;
    f32 alpha = 1.0f;
    if (kind == FADE_IN) alpha = f.timer == 1 ? 0.0f : part;
    if (kind == FADE_OUT) alpha = f.timer == 1 ? 1.0f : 1.0f - part;
    sprite_quad q = fade_quad(BITMAP_COM_WHITE, fade_depth());
    q.x = 320.0f;
    q.y = 240.0f;
    q.scale_x = 128.0f;
    q.scale_y = 60.0f;
    q.alpha = alpha;
    q.colour = f.colour & 0xffffff;
    sprite_put_quad(&q);
    fade_last_alpha = alpha;

    if (!(f.type & FADE_NO_OVERLAY) && kind == FADE_OUT && f.timer == 0) {
        GsCaptureControl(1, INDICATOR_X,
                         GsGetDisplayMode() == GS_DISPLAY_PAL ? INDICATOR_Y_PAL : INDICATOR_Y_NTSC);
    }
    if (kind == FADE_IN && (fade_previous_type & FADE_KIND_MASK) != FADE_IN)
        GsCaptureControl(0, 0, 0);
    fade_previous_type = f.type;
    if (kind == FADE_OUT && f.timer == 0) {
        f.type = ((f.type & FADE_NEAR) ? u32(FADE_NEAR | FADE_HOLD) : u32(FADE_HOLD)) |
                 (f.type & FADE_NO_OVERLAY);
        f.timer = 1;
        f.duration = 0;
    }
}

void fade_overlay_draw() {
    // The overlay picture says LOADING: it shows over the cover only on a
    // frame whose ticks read from the disc, never over a covered screen
    // that waits for the player (a notice, a message, a count-in).
    const bool loading = file_disc_read_count != overlay_reads_seen;
    overlay_reads_seen = file_disc_read_count;
    if (std::fabs(fade_last_alpha) < 1.1920929e-7f) return;
    sprite_wide_end();
    if ((fade_state.type & FADE_NO_OVERLAY) || !loading) return;
    sprite_quad q = fade_quad(BITMAP_COM_OVERLAY, fade_depth() - OVERLAY_DEPTH_GAP);
    q.x = 480.0f;
    q.y = 436.0f;
    q.scale_x = 0.6875f;
    q.scale_y = 0.75f;
    q.alpha = fade_last_alpha;
    q.colour = 0x00ffffff;
    sprite_put_quad(&q);
}
