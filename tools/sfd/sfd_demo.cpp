/*
 * Draws and scores the demo movie entirely by calculation. Each picture depends only on its
 * number: scene_at derives the ball, light and horizon from it, then sfd_demo_draw paints the
 * world, the ball and any title card over one another. The tune is mixed as 16-bit samples, one
 * note at a time, and encoded to ADX. sfd_demo_movie joins the two by handing sfd_write the
 * encoded sound and a callback that draws a picture on request.
 */
#include "sfd/sfd_demo.h"

#include "adx/adx_writer.h"
#include "sfd/sfd_writer.h"
#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr f64 PI = 3.14159265358979323846;
constexpr f64 FOCAL = 420.0;    // pixels
constexpr f64 EYE_HEIGHT = 1.6; // above the plane
constexpr f64 TILE = 1.0;
constexpr f64 BALL_RADIUS = 0.55;
constexpr f64 BALL_DISTANCE = 5.0; // in front of the eye
constexpr f64 SPEED = 0.12;        // plane units a picture

struct rgbf {
    f64 r, g, b;
};

inline u8 to_byte(f64 v) {
    // Clamping comes before rounding, so 300 becomes 255.5 and is cut to 255 instead of wrapping
    // round.
    return u8(std::clamp(v, 0.0, 255.0) + 0.5);
}

// Does no bounds check; callers clip x and y to the picture first.
inline void put(u8* rgb, u32 width, u32 x, u32 y, rgbf c) {
    u8* p = rgb + (size_t(y) * width + x) * 3;
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
}

struct scene {
    f64 t;        // seconds
    f64 travel;   // how far the ball has rolled
    f64 ball_x;   // across the plane
    f64 light[3]; // x, height, z (z from the eye)
    f64 horizon;  // screen row
};

scene scene_at(u32 n, u32 height) {
    scene s;
    s.t = f64(n) / SFD_FRAME_RATE;
    s.travel = n * SPEED;
    s.ball_x = 1.2 * std::sin(s.t * 0.7);
    // The light circles on an ellipse around the point (0, BALL_DISTANCE), 3.0 to either side and
    // 2.5 in depth.
    s.light[0] = 3.0 * std::cos(s.t * 0.45);
    s.light[1] = 2.5;
    s.light[2] = BALL_DISTANCE + 2.5 * std::sin(s.t * 0.45);
    s.horizon = height * 0.38;
    return s;
}

// Light falling on a point of the plane (x, z from the eye), 0.25 to 1.25.
f64 plane_light(const scene& s, f64 x, f64 z) {
    const f64 dx = x - s.light[0], dy = s.light[1], dz = z - s.light[2];
    // The light hangs 2.5 above the plane, so the point right under it gets 0.25 + 4 / 10.25,
    // about 0.64.
    return 0.25 + 4.0 / (4.0 + dx * dx + dy * dy + dz * dz) * 1.0;
}

void draw_world(const scene& s, u8* rgb, u32 width, u32 height) {
    const f64 cx = width / 2.0;
    for (u32 y = 0; y < height; ++y) {
        // Taking one more row as sky keeps y - s.horizon above 1 below, so the division there
        // never meets zero and z stays under 1.6 * 420 = 672.
        if (y <= s.horizon + 1.0) {
            const f64 k = f64(y) / (s.horizon + 1.0);
            const rgbf sky{40 + 60 * k, 70 + 80 * k, 150 + 70 * k};
            for (u32 x = 0; x < width; ++x)
                put(rgb, width, x, y, sky);
            continue;
        }
        // Distance at which the ray through this row meets the plane: 168 rows below the horizon
        // gives 672 / 168 = 4.
        const f64 z = EYE_HEIGHT * FOCAL / (y - s.horizon);
        const f64 fog = std::exp(-z * 0.03);
        // Only the tile pattern moves with the travel; light, shadow and fog use z, measured from
        // the eye.
        const f64 zt = z + s.travel;
        const s64 row_tile = s64(std::floor(zt / TILE));
        for (u32 x = 0; x < width; ++x) {
            const f64 wx = (x - cx) * z / FOCAL;
            // floor, not truncation, keeps the tiles on either side of 0 apart: -0.5 falls in tile
            // -1 and 0.5 in tile 0.
            const s64 col_tile = s64(std::floor(wx / TILE));
            // The lowest bit also works for negative sums: -3 & 1 is 1, where -3 % 2 would be -1.
            const bool light_tile = ((row_tile + col_tile) & 1) == 0;
            f64 l = plane_light(s, wx, z);
            // The ball's shadow: a soft disc under it.
            const f64 bx = wx - s.ball_x, bz = z - BALL_DISTANCE;
            const f64 d2 = bx * bx + bz * bz;
            // The factor climbs from 0.45 at the centre to 1.0 at the rim, so the shadow has no
            // visible edge.
            if (d2 < BALL_RADIUS * BALL_RADIUS * 1.4)
                l *= 0.45 + 0.55 * d2 / (BALL_RADIUS * BALL_RADIUS * 1.4);
            const rgbf base = light_tile ? rgbf{210, 200, 170} : rgbf{70, 120, 90};
            // Equals the sky gradient at k = 1 (40 + 60, 70 + 80, 150 + 70), so the fogged far
            // plane blends into the horizon.
            const rgbf sky{100, 150, 220};
            put(rgb, width, x, y,
                {(base.r * l) * fog + sky.r * (1 - fog), (base.g * l) * fog + sky.g * (1 - fog),
                 (base.b * l) * fog + sky.b * (1 - fog)});
        }
    }
}

void draw_ball(const scene& s, u8* rgb, u32 width, u32 height) {
    const f64 cx = width / 2.0;
    const f64 sx = cx + FOCAL * s.ball_x / BALL_DISTANCE;
    // The ball's centre lies 420 * 1.05 / 5 = 88.2 rows below the horizon and its radius is 46.2,
    // so its lowest point is at 134.4, the same row the plane has at distance 5: the ball rests on
    // it.
    const f64 sy = s.horizon + FOCAL * (EYE_HEIGHT - BALL_RADIUS) / BALL_DISTANCE;
    const f64 sr = FOCAL * BALL_RADIUS / BALL_DISTANCE;
    // Direction to the light from the ball's centre.
    f64 lx = s.light[0] - s.ball_x, ly = s.light[1] - BALL_RADIUS, lz = s.light[2] - BALL_DISTANCE;
    const f64 ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ll, ly /= ll, lz /= ll;
    // Rolling without slipping: each picture turns the ball by 0.12 / 0.55, about 0.22 radians.
    const f64 spin = s.travel / BALL_RADIUS;
    // The box around the disc is cut to the picture, which put relies on; a ball wholly outside
    // leaves an empty range.
    const s32 y0 = std::max(0, s32(sy - sr - 1)), y1 = std::min(s32(height) - 1, s32(sy + sr + 1));
    const s32 x0 = std::max(0, s32(sx - sr - 1)), x1 = std::min(s32(width) - 1, s32(sx + sr + 1));
    for (s32 y = y0; y <= y1; ++y) {
        for (s32 x = x0; x <= x1; ++x) {
            const f64 nx = (x - sx) / sr, ny = -(y - sy) / sr;
            const f64 r2 = nx * nx + ny * ny;
            // Besides cutting out the disc, this keeps the square root below from getting a
            // negative number.
            if (r2 > 1.0) continue;
            const f64 nz = -std::sqrt(1.0 - r2); // facing the eye
            const f64 diffuse = std::max(0.0, nx * lx + ny * ly - nz * lz);
            // A band round the ball turns as it rolls towards the eye.
            const f64 a = std::atan2(ny, -nz) + spin;
            // fabs matters in the first pictures, while a can be negative: fmod would then return
            // a negative remainder, which always counts as band.
            const bool band = std::fmod(std::fabs(a), PI / 2) < PI / 6;
            const rgbf base = band ? rgbf{250, 240, 240} : rgbf{230, 60, 40};
            const f64 l = 0.3 + 0.9 * diffuse;
            // The high power keeps the highlight small: a diffuse of 1.0 adds 120 and 0.9 only
            // about 10. Sums above 255 are clamped by put.
            const f64 shine = std::pow(std::max(0.0, diffuse), 24.0) * 120.0;
            put(rgb, width, u32(x), u32(y),
                {base.r * l + shine, base.g * l + shine, base.b * l + shine});
        }
    }
}

// The title cards: a panel with bars and rings, sliding in and out.
struct card {
    // last is exclusive: a card from 0 to 75 shows on pictures 0 to 74.
    u32 first, last; // pictures
    rgbf panel, mark;
    u32 rings;
};
const card cards[] = {
    {0, 75, {30, 40, 120}, {250, 210, 60}, 3},
    {575, 650, {120, 30, 60}, {120, 230, 250}, 2},
    {875, 950, {20, 90, 60}, {250, 250, 250}, 4},
};

// n must lie within the card's range, or the unsigned n - c.first wraps.
void draw_card(const card& c, u32 n, u8* rgb, u32 width, u32 height) {
    const u32 span = c.last - c.first, k = n - c.first;
    // 1.0 while the card rests, less during its first and last ten pictures. At k = 5 it is 0.5,
    // which puts the panel half a picture width to the left; at k = 0 the panel is wholly out of
    // view.
    const f64 in = std::min({1.0, k / 10.0, (span - k) / 10.0});
    const u32 pw = u32(width * 0.7), ph = u32(height * 0.36);
    const s32 px = s32(width / 2) - s32(pw / 2) - s32((1.0 - in) * width);
    const s32 py = s32(height / 2) - s32(ph / 2);
    for (u32 y = 0; y < ph; ++y) {
        for (u32 x = 0; x < pw; ++x) {
            const s32 X = px + s32(x), Y = py + s32(y);
            // Needed while the panel slides, when part of it lies left of the picture.
            if (X < 0 || X >= s32(width) || Y < 0 || Y >= s32(height)) continue;
            rgbf col = c.panel;
            if (y < 8 || y >= ph - 8) col = c.mark; // top and bottom bars
            // Rings across the panel's middle.
            for (u32 r = 0; r < c.rings; ++r) {
                // Spreads the rings evenly: three of them sit at 1/4, 1/2 and 3/4 of the panel's
                // width.
                const f64 rx = pw * (r + 1.0) / (c.rings + 1.0), ry = ph / 2.0;
                const f64 d = std::hypot(x - rx, y - ry);
                if (d > 26 && d < 40) col = c.mark;
                if (d <= 14) col = {255, 255, 255};
            }
            put(rgb, width, u32(X), u32(Y), col);
        }
    }
}

// Adds a note at frame at of the tune.
void add_note(std::vector<s16>* tune, u32 at, f64 freq, u32 frames, s32 amp, synth_wave wave) {
    std::vector<s16> note = synth_tone(SFD_DEMO_TUNE_RATE, frames, freq, amp, wave);
    synth_envelope(&note, 160, frames / 3, 0.6, frames / 3);
    // A note that runs past the end of the tune is cut there. Notes are added to what is already
    // present, in 32 bits and then clamped, so 30000 + 10000 gives 32767 instead of wrapping.
    for (size_t i = 0; i < note.size() && at + i < tune->size(); ++i) {
        const s32 v = s32((*tune)[at + i]) + note[i];
        (*tune)[at + i] = s16(std::clamp(v, -32768, 32767));
    }
}

bool encode_tune(std::vector<s16> pcm, std::vector<u8>* adx, std::string* why) {
    adx_source sound;
    sound.rate = SFD_DEMO_TUNE_RATE;
    sound.channels = 1;
    sound.pcm = std::move(pcm);
    adx_layout layout;
    return adx_encode(sound, adx, &layout, why);
}

// Lowers the tune's last frames along a straight line to silence.
void fade_out(std::vector<s16>* tune, u32 frames) {
    // A tune shorter than the fade is faded as a whole.
    const size_t n = std::min(size_t(frames), tune->size()), from = tune->size() - n;
    for (size_t i = 0; i < n; ++i) {
        s16& v = (*tune)[from + i];
        // With n = 4 the factors are 0.75, 0.5, 0.25 and 0, so the last sample is exactly silent.
        v = s16(f64(v) * f64(n - 1 - i) / f64(n));
    }
}

} // namespace

void sfd_demo_draw(u32 n, u8* rgb, u32 width, u32 height) {
    const scene s = scene_at(n, height);
    // The world covers every pixel, so rgb needs no clearing; the ball and card must come after
    // it.
    draw_world(s, rgb, width, height);
    draw_ball(s, rgb, width, height);
    for (const card& c : cards)
        if (n >= c.first && n < c.last) draw_card(c, n, rgb, width, height);
}

std::vector<s16> sfd_demo_tune(u32 pictures, s32 key) {
    const u32 total = pictures * SFD_DEMO_TUNE_RATE / SFD_FRAME_RATE;
    std::vector<s16> tune(total, 0);
    // A pentatonic line over a walking bass, eight notes a bar at 120 a minute.
    static const s32 melody[16] = {0, 2, 4, 7, 9, 7, 4, 2, 4, 7, 9, 12, 9, 7, 4, 2};
    static const s32 bass[4] = {-12, -8, -5, -10};
    // At 120 beats a minute a beat lasts half a second, so an eighth note is a quarter of the
    // rate.
    const u32 step = SFD_DEMO_TUNE_RATE / 4; // an eighth note
    // key shifts the whole tune in semitones from middle C; 12 doubles every frequency.
    const f64 root = 261.63 * std::pow(2.0, key / 12.0);
    for (u32 i = 0; i * step < total; ++i) {
        const f64 f = root * std::pow(2.0, melody[i % 16] / 12.0);
        add_note(&tune, i * step, f, step, 5000, SYNTH_TRIANGLE);
        if (i % 4 == 0) {
            // i / 8 counts bars and a bass note starts every four steps, so each pitch sounds
            // twice before the next and the line repeats after 32 steps.
            const f64 b = root * std::pow(2.0, bass[(i / 8) % 4] / 12.0);
            add_note(&tune, i * step, b, step * 4, 4000, SYNTH_SQUARE);
        }
    }
    synth_lowpass(&tune, SFD_DEMO_TUNE_RATE, 5000.0);
    return tune;
}

bool sfd_demo_sound(u32 pictures, s32 key, std::vector<u8>* adx, std::string* why) {
    // Encodes the tune at full level to its end; only the movie fades it.
    return encode_tune(sfd_demo_tune(pictures, key), adx, why);
}

bool sfd_demo_movie(std::vector<u8>* out, std::string* why) {
    sfd_source src;
    std::vector<s16> tune = sfd_demo_tune(SFD_DEMO_FRAMES);
    // The fade works on samples, so it has to come before the encoding.
    fade_out(&tune, SFD_DEMO_TUNE_FADE_FRAMES * SFD_DEMO_TUNE_RATE / SFD_FRAME_RATE);
    if (!encode_tune(std::move(tune), &src.adx, why)) return false;
    src.width = SFD_DEMO_WIDTH;
    src.height = SFD_DEMO_HEIGHT;
    src.frames = SFD_DEMO_FRAMES;
    src.qscale = 6;
    // The size drawn here must match src.width and src.height.
    src.draw = [](u32 n, u8* rgb) { sfd_demo_draw(n, rgb, SFD_DEMO_WIDTH, SFD_DEMO_HEIGHT); };
    return sfd_write(src, out, why);
}
