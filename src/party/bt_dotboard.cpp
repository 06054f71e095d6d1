/*
 * Turns the stored face pictures into lists of dot positions and draws the dots that are alive in
 * a shared pool. The init clears the pool, its live count and the module's tables before it builds
 * the lists, so it must run before dots are lit. The draw only reads the pool: size, flicker and
 * colour all follow from a dot's age, which is advanced elsewhere.
 */
#include "party/bt_dotboard.h"

#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "render/model_disp.h"

#include <cstring>

const char bt_dot_pictures[BT_DOT_PICTURES][BT_DOT_ROWS][BT_DOT_COLUMNS + 1] = {
#include "party/data/bt_dot_pictures.inc"
};

bt_dot_list bt_dot_patterns[BT_DOT_PICTURES];
bt_dot bt_dots[BT_DOT_POOL];
s16 bt_dot_count;
bt_dot_module_record bt_dot_module_a[4];
bt_dot_module_record bt_dot_module_b[4];

// Each row gives the end colour first and the start colour second.
const bt_dot_colour bt_dot_colours[BT_DOT_COLOUR_TYPES] = {
    {{0.5f, 0.0f, 1.0f}, {0.5f, 1.0f, 0.0f}}, {{0.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.0f}},
    {{0.2f, 0.2f, 1.0f}, {0.8f, 0.8f, 0.0f}}, {{1.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 1.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}},
    {{1.0f, 1.0f, 1.0f}, {0.3f, 0.5f, 1.0f}},
};

namespace {

constexpr s32 BT_DOT_MODEL = 54;
// A dot of this colour type lights steadily from its first tick.
constexpr s8 BT_DOT_STEADY_TYPE = 6;

void bt_dot_draw_default(gcmf_model* model) {
    if (!model) return;
    effect_load_matrix();
    model_draw_scaled(model);
}

} // namespace

void (*bt_dot_model_draw)(gcmf_model* model) = bt_dot_draw_default;

void bt_dotboard_init() {
    std::memset(bt_dots, 0, sizeof bt_dots);
    std::memset(bt_dot_module_a, 0, sizeof bt_dot_module_a);
    std::memset(bt_dot_module_b, 0, sizeof bt_dot_module_b);
    std::memset(bt_dot_patterns, 0, sizeof bt_dot_patterns);
    bt_dot_count = 0;
    for (s32 p = 0; p < BT_DOT_PICTURES; ++p) {
        bt_dot_list& list = bt_dot_patterns[p];
        for (s32 r = 0; r < BT_DOT_ROWS; ++r)
            for (s32 c = 0; c < BT_DOT_COLUMNS; ++c) {
                if (bt_dot_pictures[p][r][c] != '0' || list.count >= u32(BT_DOT_LIST_SIZE)) continue;
                // Centres the picture on the origin, one unit per cell: columns 0 to 63 give -31.5
                // to 31.5, and rows 0 to 39 give 19.5 down to -19.5.
                list.x[list.count] = f32(c) - 31.5f;
                list.y[list.count] = 19.5f - f32(r);
                ++list.count;
            }
    }
}

// Grows to 0.1 by age 60, holds to 90, then shrinks: 105 gives 0.05 and BT_DOT_LIFE gives 0. Past
// that age the result would turn negative.
f32 bt_dot_scale(s32 age) {
    if (age < 60) return 0.1f * f32(age) / 60.0f;
    if (age <= 90) return 0.1f;
    return 0.1f * f32(BT_DOT_LIFE - age) / 30.0f;
}

void bt_dotboard_draw() {
    gcmf_model* model = effect_set_model(BT_DOT_MODEL);
    s32 seen = 0;
    for (bt_dot& d : bt_dots) {
        // Stops once the counted live dots are found, so bt_dot_count must not fall below the
        // number of records with a positive age, or the later ones go undrawn. A dot hidden by the
        // blink has already been counted.
        if (seen >= bt_dot_count) break;
        if (d.age <= 0) continue;
        ++seen;
        // Young dots blink in and settle.
        if (d.colour_type != BT_DOT_STEADY_TYPE && d.age < 63 && d.age < (game_rand() & 63)) continue;
        const f32 s = bt_dot_scale(d.age);
        if (d.colour_type >= 0 && d.colour_type < BT_DOT_COLOUR_TYPES) {
            const bt_dot_colour& c = bt_dot_colours[d.colour_type];
            const f32 t = f32(d.age) / f32(BT_DOT_LIFE);
            // Squaring the age share holds the start colour longer: at age 60 the mix is still
            // three quarters start.
            const f32 t2 = t * t;
            model_disp_set_color((1 - t2) * c.start[0] + t2 * c.end[0], (1 - t2) * c.start[1] + t2 * c.end[1],
                                 (1 - t2) * c.start[2] + t2 * c.end[2], 1.0f);
        }
        mtx_a_from_mtx_b_translate_v(&d.pos);
        // Drops the rotation taken from matrix B but keeps the position; it has to come before the
        // scale, which it would otherwise wipe out.
        mtx_a_identity_rot();
        mtx_a_scale(s, s, 1.0f);
        bt_dot_model_draw(model);
    }
}
