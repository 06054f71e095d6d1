// The time display: frame, spinning ball, digits and caption.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/text.h"
#include "screens/disp_nml.h"
#include "stage/info.h"

#include <algorithm>
#include <cstdio>

namespace {

// Builds and runs the time display from four sprites made by one request call. The digits and the
// ball read info.timer afresh, so no copy of the time is kept here. The ball carries its spin and
// flash state in owner.words, seeded at its creation, and changes speed and colour with the time
// left. Competition play shrinks the set to 0.6, and a practice option greys it.
constexpr u32 INFO_TIMER_STOPPED = 0x8;
constexpr u32 INFO_CLOCK_IDLE = 0x20;

bool time_dimmed() {
    return mode.game_kind == GAME_KIND_PRACTICE && (disp_nml_practice_options[1] & 2);
}

} // namespace

// Both parts are cut down, not rounded: 125 ticks at 60 a second give 2 seconds and 5 ticks over,
// 500 / 60 = 8, so "002" and ":08". A rate of zero or less counts as 50, which also keeps the
// divisions defined.
void disp_nml_time_text(s32 t, s32 rate, char seconds[16], char hundredths[16]) {
    if (rate <= 0) rate = 50;
    std::snprintf(seconds, 16, "%03d\n", t / rate);
    std::snprintf(hundredths, 16, ":%02d\n", 100 * (t % rate) / rate);
}

void disp_nml_time_draw(sprite* s) {
    const bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    char seconds[16], hundredths[16];
    disp_nml_time_text(info.timer, tick_rate, seconds, hundredths);
    text_reset();
    if (competition) text_set_scale(0.6f, 0.6f);
    text_set_spacing2(1.0f, 0.0f);
    text_set_depth(s->depth);
    text_set_char_spacing(3.0f);
    text_set_color(time_dimmed() ? 0x808080 : 0xffffff);
    text_set_font(s->font);
    text_set_pos(s->x, s->y);
    text_draw_string(seconds);
    text_set_font(s->owner.words[0]);
    text_set_pos(s->x - 5.0f, s->y + (competition ? 24.0f : 40.0f));
    text_draw_string(hundredths);
}

void disp_nml_time_ball_main(u8*, sprite* s) {
    const s32 t = info.timer;
    const s32 f = tick_rate > 0 ? tick_rate : 50;
    const bool running = !(info.flags & INFO_CLOCK_IDLE);
    const bool stopped = (info.flags & INFO_TIMER_STOPPED) != 0;
    s32& spin = s->owner.words[0];
    s32& flash_speed = s->owner.words[1];
    s32& flash = s->owner.words[2];
    if (t != 0 && running && t < 10 * f)
        spin -= 4;
    else if (t == 0 || !running)
        spin += 32;
    // Spin is negative while the ball turns, so the cap at zero is its stop: from the starting
    // -64, two ticks of +32 end it.
    spin = std::min(spin, 0);
    if (!(t != 0 && running && stopped)) s->angle = s16(s->angle + spin);
    if (t == 0 && !stopped) {
        // Each tick covers 2% of the way to dark red, and cutting to a whole number lets it
        // arrive: 65 becomes 64.98, stored as 64.
        s->r = u8(f32(s->r) + 0.02f * (64.0f - f32(s->r)));
        s->g = u8(f32(s->g) + 0.02f * (0.0f - f32(s->g)));
        s->b = s->g;
    } else if (t < 10 * f && !stopped) {
        // Over a pass from 0 to 32768 the sine takes green and blue from 63 up to 255 and back.
        // The fall runs six times as fast as the rise, and each finished pass adds 68 to the
        // speed: at 136 a full rise takes 121 ticks, the fall 21.
        const s32 step = flash > 16384 ? flash_speed * 6 : flash_speed;
        flash = std::clamp(flash + step, 0, 32768);
        f32 gb = 255.0f - 192.0f * (1.0f - ang_sin(u16(flash)));
        if (time_dimmed()) gb *= 0.5f;
        s->g = s->b = u8(gb);
        if (flash >= 32768) {
            flash = 0;
            flash_speed += 68;
        }
    }
}

void disp_nml_time_req(f32 x, f32 y) {
    const bool small = mode.game_kind == GAME_KIND_COMPETITION;
    const f32 scale = small ? 0.6f : 1.0f;
    const u8 grey = time_dimmed() ? 128 : 255;
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, small ? y + 25 : y, 320)) {
        s->bitmap_id = 0x613;
        s->align = 3;
        s->depth = 0.15f;
        s->scale_x = s->scale_y = scale;
        s->r = s->g = s->b = grey;
        sprite_set_text(s, "game_time_waku");
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, small ? y + 29 : y + 7, 320)) {
        s->bitmap_id = 0x610;
        s->align = 3;
        s->depth = 0.14f;
        s->scale_x = s->scale_y = scale;
        s->r = s->g = s->b = grey;
        s->owner.words[0] = -64;
        s->owner.words[1] = 136;
        s->owner.words[2] = 16384;
        s->main = disp_nml_time_ball_main;
        sprite_set_text(s, "game_time_ball");
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_TEXT, x, small ? y + 41 : y + 27, 320)) {
        s->font = 95;
        s->depth = 0.13f;
        s->scale_x = s->scale_y = scale;
        s->owner.words[0] = 96;
        s->draw = disp_nml_time_draw;
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, small ? y + 25 : y, 320)) {
        s->bitmap_id = 0x60f;
        s->align = 3;
        s->scale_x = s->scale_y = scale;
        s->r = s->g = s->b = grey;
        sprite_set_text(s, "game_time_asc");
    }
}
