// Baseball's remaining steps: the verdict screens with both teams (45-47),
// the game-set title that clears the count board (48, 49), the final result
// (50), the field map with its pockets and jump boards (51-55) and the wheel
// text panel (56-58).
#include "core/os/language.h"
#include "party/bt_seq_bbl.h"
#include "party/bt_seq_steps.h"
#include "party/bt_seq_wheel_text.h"
#include "party/bt_sound.h"

namespace {

// Nearer than the boards' sprites (0.1), behind the pause menu and the
// how-to window.
constexpr f32 WHEEL_PANEL_DEPTH = 0.06f;
constexpr f32 WHEEL_TEXT_DEPTH = 0.05f;

s32 verdict(const bt_seq_state_t& s) {
    return s.result_index == 0 ? 125 : s.result_index == 1 ? 119 : -1;
}

// --- Steps 45-47: the verdict screens ---------------------------------------------

void teams_place(bt_seq_state_t& s, f32 m) {
    const f32 left = 144.0f - 304.0f * m, right = 496.0f + 304.0f * m;
    bt_seq_set_pos(bt_seq_slot(s, 53), left, 424.0f);
    bt_seq_set_pos(bt_seq_slot(s, 54), left - 80.0f, 424.0f);
    bt_seq_set_pos(bt_seq_slot(s, 55), left + 28.0f, 424.0f);
    bt_seq_set_pos(bt_seq_slot(s, 56), right, 424.0f);
    bt_seq_set_pos(bt_seq_slot(s, 57), right + 80.0f, 424.0f);
    bt_seq_set_pos(bt_seq_slot(s, 58), right - 28.0f, 424.0f);
}

void teams_create(bt_seq_state_t& s) {
    static const s32 faces[6] = {71, 77, 72, 74, 75, 76};
    bt_seq_show(s, bt_seq_slot(s, 52), 80);
    bt_seq_set_pos(bt_seq_slot(s, 52), 320.0f, 284.0f);
    bt_seq_set_scale(bt_seq_slot(s, 52), 0.0f, 0.0f);
    for (s32 k = 0; k < 2; ++k) {
        const s32 c = s.characters[k];
        bt_seq_show(s, bt_seq_slot(s, 53 + 3 * k), 78);
        bt_seq_set_depth(bt_seq_slot(s, 53 + 3 * k), 0.2f);
        bt_seq_show(s, bt_seq_slot(s, 54 + 3 * k), bt_seq_bbl_label(s.controllers[k]));
        bt_seq_show(s, bt_seq_slot(s, 55 + 3 * k), c >= 0 && c <= 5 ? faces[c] : -1);
        for (s32 i = 0; i < 3; ++i)
            bt_seq_set_pos(bt_seq_slot(s, 53 + 3 * k + i), -256.0f, 424.0f);
    }
}

void step_verdict_drop_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc(50, 9)) return;
    for (s32 i = 50; i <= 51; ++i) {
        bt_seq_show(s, bt_seq_slot(s, i), verdict(s));
        bt_seq_set_pos(bt_seq_slot(s, i), 320.0f, -256.0f);
    }
    teams_create(s);
    s.current_timer = 160;
}

bool verdict_move(bt_seq_state_t& s, f32 m) {
    for (s32 i = 50; i <= 51; ++i)
        if (sprite* v = bt_seq_slot(s, i)) v->y = 96.0f - 224.0f * m;
    bt_seq_set_scale(bt_seq_slot(s, 52), 1.0f - m, 1.0f - m);
    teams_place(s, m);
    return s.current_timer > 0;
}

bool step_verdict_drop_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    return verdict_move(s, f32(t * t) / 25600.0f);
}

void step_verdict_reveal_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc(50, 9)) return;
    const s32 pi = s.picture_index;
    bt_seq_show(s, bt_seq_slot(s, 50), pi >= 0 && pi <= 5 ? 106 + pi : -1);
    bt_seq_set_pos(bt_seq_slot(s, 50), 320.0f, 80.0f);
    bt_seq_set_scale(bt_seq_slot(s, 50), 0.0f, 0.0f);
    bt_seq_show(s, bt_seq_slot(s, 51), 112);
    bt_seq_set_pos(bt_seq_slot(s, 51), 320.0f, 152.0f);
    bt_seq_set_scale(bt_seq_slot(s, 51), 0.0f, 0.0f);
    teams_create(s);
    s.current_timer = 160;
}

bool step_verdict_reveal_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 320, 80, 80};
    const s32 t = s.current_timer;
    switch (s.current_phase) {
    case 0: {
        const f32 m = f32(t * t) / 25600.0f;
        for (s32 i = 50; i <= 52; ++i)
            bt_seq_set_scale(bt_seq_slot(s, i), 1.0f - m, 1.0f - m);
        teams_place(s, m);
        break;
    }
    case 1:
        bt_seq_flash_up(bt_seq_slot(s, 50), t);
        bt_seq_flash_up(bt_seq_slot(s, 51), t);
        break;
    case 2:
        bt_seq_flash_down(bt_seq_slot(s, 50), t);
        bt_seq_flash_down(bt_seq_slot(s, 51), t);
        break;
    case 4:
    case 5:
        for (s32 i = 50; i <= 51; ++i) {
            sprite* v = bt_seq_slot(s, i);
            const s32 base = s.current_phase == 4 ? 0 : 16384;
            if (v) v->scale_x = bt_seq_sin(base + 16384 * t / 80);
            if (t == 0 && s.current_phase == 4) {
                bt_seq_show(s, v, verdict(s));
                bt_seq_set_pos(v, 320.0f, 96.0f);
            }
        }
        if (t == 0 && s.current_phase == 5) return false;
        break;
    default:
        break;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 5);
}

void step_verdict_out_start(bt_seq_state_t& s) {
    s.current_timer = 160;
}

bool step_verdict_out_frame(bt_seq_state_t& s) {
    const s32 r = 160 - s.current_timer;
    if (verdict_move(s, f32(r * r) / 25600.0f)) return true;
    bt_seq_slots_free(50, 9);
    return false;
}

// --- Steps 48 and 49: game set ----------------------------------------------------

void step_game_set_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc_front(2)) return;
    bt_seq_show(s, bt_seq_slot(s, 0), 9);
    bt_seq_set_pos(bt_seq_slot(s, 0), 320.0f, 240.0f);
    bt_seq_set_scale(bt_seq_slot(s, 0), 0.0f, 0.0f);
    bt_seq_show(s, bt_seq_slot(s, 1), 0);
    bt_seq_set_pos(bt_seq_slot(s, 1), 320.0f, 40.0f);
    bt_seq_set_alpha(bt_seq_slot(s, 1), 0.0f);
    s.current_timer = 160;
}

// Phase 0 of both: the title rises while the count board leaves.
bool game_set_rise(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    const f32 k = 1.0f - f32(t) / 160.0f;
    bt_seq_set_pos(bt_seq_slot(s, 0), 320.0f, 96.0f + 0.005625f * f32(t * t));
    bt_seq_set_scale(bt_seq_slot(s, 0), k, k);
    const f32 r = f32(160 - t);
    bt_seq_count_place(s, 32.0f - 0.005f * r * r, 410.0f, -1);
    if (t > 0) return true;
    bt_se(18);
    bt_seq_slots_free(6, 8);
    return false;
}

bool step_game_set_frame(bt_seq_state_t& s) {
    return game_set_rise(s);
}

bool step_game_set_more_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 80};
    static const s32 lengths_ja[] = {320, 80, 80};
    const bool ja = language_index == BT_LANG_JA;
    const s32 t = s.current_timer;
    sprite* title = bt_seq_slot(s, 0);
    sprite* more = bt_seq_slot(s, 1);
    switch (s.current_phase) {
    case 0:
        if (game_set_rise(s)) return true;
        break;
    case 1:
        if (!ja) bt_seq_set_alpha(more, 1.0f - f32(t) / 80.0f);
        break;
    case 2:
        if (!ja) {
            bt_seq_flash_up(more, t);
        } else if (title) {
            title->scale_y = bt_seq_shrink(t);
            if (t == 0) bt_seq_show(s, title, 6);
        }
        break;
    default:
        if (!ja)
            bt_seq_flash_down(more, t);
        else if (title)
            title->scale_y = bt_seq_grow(t);
        if (t == 0) return false;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, ja ? lengths_ja : lengths, 3);
}

// --- Step 50: the final result ----------------------------------------------------

bool totals_equal(const bt_seq_state_t& s) {
    return bt_seq_total(s, 0) == bt_seq_total(s, 1);
}

void step_result_start(bt_seq_state_t& s) {
    const s32 w = bt_seq_total(s, 1) < bt_seq_total(s, 0) ? 0 : 1;
    const s32 c = s.controllers[w];
    const s32 lang = language_index;
    if (!bt_seq_alloc_front(2)) return;
    static const s32 titles[3] = {7, 113, 114};
    f32 x = c == 0 ? 216.0f : 224.0f;
    if (c == 2 || c == 1) {
        if (lang == BT_LANG_DE) x += c == 2 ? -24.0f : -26.0f;
        if (lang == BT_LANG_FR) x -= 2.0f;
        if (lang == BT_LANG_ES) x -= 60.0f;
    } else if (c == 0) {
        if (lang == BT_LANG_DE || lang == BT_LANG_ES || lang == BT_LANG_IT) x -= 18.0f;
        if (lang == BT_LANG_FR) x -= 20.0f;
    }
    bt_seq_show(s, bt_seq_slot(s, 0), c >= 0 && c <= 2 ? titles[c] : -1);
    bt_seq_set_pos(bt_seq_slot(s, 0), x, -256.0f);
    if (!totals_equal(s)) {
        static const f32 shift[6] = {0, 16, 52, 25, 34, 0};
        bt_seq_show(s, bt_seq_slot(s, 1), 116);
        bt_seq_set_pos(bt_seq_slot(s, 1), (c == 0 ? 416.0f : 376.0f) + (lang >= 0 && lang < 6 ? shift[lang] : 0.0f), -256.0f);
    } else {
        static const f32 shift[6] = {0, 30, 28, -16, 30, 0};
        bt_seq_show(s, bt_seq_slot(s, 1), 8);
        bt_seq_set_pos(bt_seq_slot(s, 1), 320.0f + (lang >= 0 && lang < 6 ? shift[lang] : 0.0f), -256.0f);
    }
    if (!bt_seq_alloc(18, 5)) return;
    for (s32 k = 0; k < 2; ++k) {
        const s32 v = bt_seq_total(s, k);
        sprite* units = bt_seq_slot(s, 18 + 2 * k);
        bt_seq_show(s, units, 58 + v % 10);
        bt_seq_set_pos(units, k == 0 ? 236.0f : 492.0f, 640.0f);
        if (v >= 10) {
            bt_seq_show(s, bt_seq_slot(s, 19 + 2 * k), 58 + v / 10);
            bt_seq_set_pos(bt_seq_slot(s, 19 + 2 * k), k == 0 ? 156.0f : 412.0f, 640.0f);
        } else {
            bt_seq_set_align(units, 7);
            bt_seq_slots_free(19 + 2 * k, 1);
        }
    }
    bt_seq_show(s, bt_seq_slot(s, 22), 68);
    bt_seq_set_depth(bt_seq_slot(s, 22), 0.2f);
    bt_seq_set_pos(bt_seq_slot(s, 22), 320.0f, 640.0f);
    s.current_timer = 80;
}

bool step_result_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 80, 160};
    const s32 t = s.current_timer;
    if (s.current_phase == 0 && totals_equal(s)) s.current_phase = 1;
    switch (s.current_phase) {
    case 0:
    case 1:
        if (sprite* d = bt_seq_slot(s, s.current_phase)) d->y = 96.0f - 0.0225f * f32(t * t);
        break;
    case 2:
        bt_seq_flash_up(bt_seq_slot(s, 0), t);
        bt_seq_flash_up(bt_seq_slot(s, 1), t);
        break;
    case 3:
        bt_seq_flash_down(bt_seq_slot(s, 0), t);
        bt_seq_flash_down(bt_seq_slot(s, 1), t);
        break;
    default: {
        const f32 rise = 0.005625f * f32(t * t);
        for (s32 i = 18; i <= 21; ++i)
            if (sprite* d = bt_seq_slot(s, i)) d->y = 400.0f + rise;
        if (sprite* dash = bt_seq_slot(s, 22)) dash->y = 404.0f + rise;
        if (t == 0) return false;
    }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 4);
}

// --- Steps 51-55: the field map -----------------------------------------------------

// Field units to screen units at scale 1, and the field's origin below the
// map's centre.
constexpr f32 FIELD_UNIT = 6.4444447f;
constexpr f32 FIELD_ORIGIN_Y = 108.0f;

void field_at(bt_seq_state_t& s, f32 x, f32 y, f32 scale) {
    if (sprite* map = bt_seq_slot(s, 34)) {
        map->x = x;
        map->y = y;
        map->scale_x = map->scale_y = scale;
    }
    bt_seq_field_place(s);
}

void bt_seq_field_create(bt_seq_state_t& s, bool large) {
    if (!bt_seq_alloc(34, 13)) return;
    bt_seq_show(s, bt_seq_slot(s, 34), 47);
    bt_seq_set_depth(bt_seq_slot(s, 34), 0.2f);
    bt_seq_show(s, bt_seq_slot(s, 35), 53);
    for (s32 i = 36; i <= 42; ++i)
        bt_seq_show(s, bt_seq_slot(s, i), 49);
    for (s32 i = 43; i <= 46; ++i)
        bt_seq_show(s, bt_seq_slot(s, i), 51);
    if (large)
        field_at(s, 320.0f, 240.0f, 1.0f);
    else
        field_at(s, 540.0f, 80.0f, 0.5f);
    s.current_step = 0;
}

void step_field_small_start(bt_seq_state_t& s) {
    bt_seq_field_create(s, false);
}

void step_field_large_start(bt_seq_state_t& s) {
    bt_seq_field_create(s, true);
}

void step_field_again_start(bt_seq_state_t& s) {
    bt_seq_field_place(s);
    s.current_step = 0;
}

void step_field_zoom_start(bt_seq_state_t& s) {
    bt_seq_field_create(s, s.current_step == 55);
    if (bt_seq_slot(s, 34)) s.current_timer = 80;
}

bool field_zoom(bt_seq_state_t& s, f32 m) {
    field_at(s, 540.0f - 220.0f * m, 80.0f + 160.0f * m, 0.5f + 0.5f * m);
    return s.current_timer > 0;
}

bool step_field_in_frame(bt_seq_state_t& s) {
    const s32 r = 80 - s.current_timer;
    return field_zoom(s, f32(r * r) / 6400.0f);
}

bool step_field_out_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    return field_zoom(s, f32(t * t) / 6400.0f);
}

// --- Steps 56-58: the wheel text panel --------------------------------------------

void panel_at(bt_seq_state_t& s, f32 y) {
    for (s32 i = 118; i <= 122; ++i)
        if (sprite* sp = bt_seq_slot(s, i)) sp->y = y + (i == 119 ? -26.0f : i == 121 ? 26.0f : 0.0f);
}

void step_panel_in_start(bt_seq_state_t& s) {
    bt_seq_wheel_panel_create(s);
}

bool step_panel_in_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    panel_at(s, 416.0f + 0.02f * f32(t * t));
    return t > 0;
}

void step_panel_text_start(bt_seq_state_t& s) {
    bt_seq_wheel_text_set(s);
}

void step_panel_out_start(bt_seq_state_t& s) {
    s.current_timer = 80;
}

bool step_panel_out_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    panel_at(s, 416.0f + 0.02f * f32((80 - t) * (80 - t)));
    if (t > 0) return true;
    bt_seq_slots_free(118, 5);
    return false;
}

} // namespace

void bt_seq_field_place(bt_seq_state_t& s) {
    const sprite* map = bt_seq_slot(s, 34);
    if (!map) return;
    const f32 x = map->x, y = map->y, sc = map->scale_x;
    const s32 centre = s32(x);
    bt_seq_set_squeeze(bt_seq_slot(s, 34), centre);
    auto mark = [&](sprite* sp, const f32* p, bool shown) {
        if (!sp) return;
        sp->x = x + FIELD_UNIT * p[0] * sc;
        sp->y = shown ? y + (FIELD_ORIGIN_Y + FIELD_UNIT * p[1]) * sc : -256.0f;
        sp->scale_x = sp->scale_y = sc;
        sp->squeeze_x = s16(centre);
    };
    for (s32 p = 0; p < 8; ++p)
        mark(bt_seq_slot(s, 35 + p), s.pocket_points[p], true);
    const s32 boards = s.board_count >= 0 && s.board_count <= 4 ? s.board_count : 0;
    for (s32 b = 0; b < 4; ++b)
        mark(bt_seq_slot(s, 43 + b), s.board_points[b], b < boards);
}

void bt_seq_wheel_panel_create(bt_seq_state_t& s) {
    if (!bt_seq_alloc(118, 5)) return;
    bt_seq_show(s, bt_seq_slot(s, 118), 127);
    // The panel is a window over the boards that stay up beside it (the
    // count board, the status board's team labels and totals): it stands
    // in front of them, its lines and icon in front of it.
    bt_seq_set_depth(bt_seq_slot(s, 118), WHEEL_PANEL_DEPTH);
    for (s32 i = 119; i <= 122; ++i)
        bt_seq_set_depth(bt_seq_slot(s, i), WHEEL_TEXT_DEPTH);
    bt_seq_set_pos(bt_seq_slot(s, 118), 320.0f, 640.0f);
    for (s32 i = 119; i <= 121; ++i) {
        sprite* line = bt_seq_slot(s, i);
        line->kind = SPRITE_KIND_TEXT;
        line->font = 3;
        line->align = 1;
        line->scale_x = 0.68f;
        line->scale_y = 0.8f;
        line->draw = bt_seq_wheel_text_draw;
        line->x = 144.0f;
        line->y = 640.0f;
    }
    if (sprite* icon = bt_seq_slot(s, 122)) icon->y = 640.0f;
    bt_seq_wheel_text_set(s);
    s.current_timer = 80;
}

void bt_seq_wheel_text_set(bt_seq_state_t& s) {
    static const s32 icons[7] = {131, 134, 132, 128, 130, 133, 129};
    const s32 m = s.wheel_message;
    const bool known = m >= 0 && m < BT_WHEEL_MESSAGES;
    for (s32 j = 0; j < 3; ++j) {
        sprite* line = bt_seq_slot(s, 119 + j);
        if (!line) continue;
        line->text[0] = known ? char(3 * m + j) : char(BT_WHEEL_NO_LINE);
        line->text[1] = '\0';
        line->x = known && m >= 4 ? 144.0f : 320.0f;
    }
    sprite* icon = bt_seq_slot(s, 122);
    if (!icon) return;
    if (known && m >= 4) {
        bt_seq_show(s, icon, icons[m - 4]);
        icon->x = 96.0f;
    } else {
        icon->x = 1000.0f;
    }
}

void bt_seq_bbl_results_install() {
    bt_seq_steps_b[45] = {step_verdict_drop_start, step_verdict_drop_frame};
    bt_seq_steps_b[46] = {step_verdict_reveal_start, step_verdict_reveal_frame};
    bt_seq_steps_b[47] = {step_verdict_out_start, step_verdict_out_frame};
    bt_seq_steps_b[48] = {step_game_set_start, step_game_set_frame};
    bt_seq_steps_b[49] = {step_game_set_start, step_game_set_more_frame};
    bt_seq_steps_b[50] = {step_result_start, step_result_frame};
    bt_seq_steps_b[51] = {step_field_small_start, nullptr};
    bt_seq_steps_b[52] = {step_field_large_start, nullptr};
    bt_seq_steps_b[53] = {step_field_again_start, nullptr};
    bt_seq_steps_b[54] = {step_field_zoom_start, step_field_in_frame};
    bt_seq_steps_b[55] = {step_field_zoom_start, step_field_out_frame};
    bt_seq_steps_b[56] = {step_panel_in_start, step_panel_in_frame};
    bt_seq_steps_b[57] = {step_panel_text_start, nullptr};
    bt_seq_steps_b[58] = {step_panel_out_start, step_panel_out_frame};
}
