/*
 * Creates sprites for three overlays: the score and bonus lines after a stage, the announcement of
 * an extra or master level, and the sliding replay marker. The screen_ functions allocate and fill
 * the sprites; from then on the main and draw callbacks animate them, taking their timing from
 * owner_counter and per-sprite settings from owner.words. The announcement's callbacks do not end
 * their sprites, so screen_extra_mask_kill removes them, and the shared fade state dims its
 * letters.
 */
#include "screens/screen_bonus.h"

#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/util/game_text.h"
#include "render/screen_fade.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_quad.h"
#include "screens/stage_title.h"
#include "stage/info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Indexed by bonus line, then by language. The padding makes the labels of a language equally
// long, 14 characters in English, so the numbers drawn after them line up.
const char* const bonus_labels[4][6] = {
    {"STAGE SCORE : ", "LEVELPUNKTE : ", "SCORE DU NIV.: ", "PUNTOS FASE : ", "PUNTI LIVELLO : ",
     game_text<"ステージスコア : ">},
    {" WARP BONUS   ", " WARP BONUS   ", " BONUS WARP    ", " PORTAL       ", " PORTALE        ",
     game_text<" ワープボーナス  ">},
    {" TIME BONUS   ", " ZEITBONUS    ", " BONUS DE TEMPS", " TIEMPO EXTRA ", " TEMPO BONUS    ",
     game_text<" タイムボーナス  ">},
    {"CLEAR SCORE : ", "SPIELPUNKTE : ", game_text<"SCORE RÉUSSI : ">, "PUNT. TOTAL : ", "PUNTI TOTALI  : ",
     game_text<"クリアスコア  : ">},
};
const char* const extra_first_word[6] = {
    "GO TO THE", "ZUM", "PASSE AU", game_text<"¡PASA A LA">, "VAI A", game_text<"チャレンジ！">};
// The rows follow announced_level: 0 extra, 1 master, 2 master extra.
const char* const extra_level_words[3][6] = {
    {"EXTRA", "EXTRA-LEVEL", "NIVEAU EXTRA", "FASE EXTRA!", "LIVELLO EXTRA",
     game_text<"ＥＸレベルに">},
    {"MASTER", "MEISTER-LEVEL", game_text<"NIVEAU MAÎTRE">, "FASE MAESTRO!", "LIVELLO MAESTRO",
     game_text<"たつじんレベルに">},
    {"MASTER EXTRA", "MEISTER EX-LEVEL", game_text<"NIVEAU MAÎTRE EX">, "FASE MAESTRO EX!",
     "LIVELLO MAESTRO EX", game_text<"たつじんＥＸレベルに">},
};
const char* const extra_level_suffix[6] = {"STAGE", "", "", "", "", "STAGE"};
const char* const replay_text[6] = {
    "REPLAY", "WIEDERHOLUNG", "REPLAY", game_text<"REPETICIÓN">, "REPLAY", game_text<"リプレイ">};

namespace {

constexpr s32 LINE_TICKS = 360;
constexpr u32 WHITE_BITMAP = 0x060;

struct line_look {
    s32 delay;
    u8 r, g, b; // label colour; the stage line uses the sprite's
};
constexpr line_look line_looks[4] = {
    {0, 0, 0, 0}, {10, 0, 192, 255}, {20, 255, 255, 0}, {60, 255, 128, 0}};

void bonus_line_draw(sprite* s) {
    const s32 line = std::clamp(s->owner.words[1], 0, 3);
    const s32 timer = s->owner_counter;
    const s32 t = (s->owner.words[0] - timer) - line_looks[line].delay;
    if (t < 60) return;
    text_reset();
    text_set_font(s->font);
    text_outline_on();
    if (line != 0) text_set_attr(5);
    text_set_scale(s->scale_x, s->scale_y);
    text_set_depth(s->depth);
    const line_look& look = line_looks[line];
    const u32 colour = line == 0 ? u32(s->r) << 16 | u32(s->g) << 8 | s->b
                                 : u32(look.r) << 16 | u32(look.g) << 8 | look.b;
    text_set_color(colour);
    if (line == 3) {
        // The negative half of the sine is cut to 0, so the line glows for half of a cycle of
        // about 102 ticks.
        const f32 flash = 255.0f * ang_sin(u16(t * 640));
        const u32 g = flash > 0 ? u32(flash) : 0;
        text_set_add_color(g << 16 | g << 8 | g);
    }
    // Fades the line out with the last 15 ticks of the timer: 15 gives about 1, 8 about 0.53.
    const f32 fading = timer < 16 ? 0.06666f * f32(timer) : 1.0f;
    f32 dx = 0.0f, alpha = fading;
    if (t < 90) {
        // The label comes in from 150 to the left while it fades in: at t 75 the offset is -75 and
        // the opacity about 0.5.
        dx = 5.0f * f32(t - 90);
        alpha = 0.03333f * f32(t - 60);
    }
    text_set_alpha(alpha);
    text_set_pos(s->x - 190.0f + dx, s->y - 10.0f);
    // The line's letter font has no kana: Japanese labels take the resident
    // font, at the size of the line's letters; the numbers keep theirs.
    const bool japanese = banner_language() == 5;
    if (japanese) {
        const font_desc& letters = font_descs[s->font];
        const font_desc& kana = font_descs[FONT_ASC_24x24];
        text_set_font(FONT_ASC_24x24);
        text_set_scale(s->scale_x * f32(letters.cell_width) / f32(kana.cell_width),
                       s->scale_y * f32(letters.cell_height) / f32(kana.cell_height));
    }
    text_draw_string(bonus_labels[line][banner_language()]);
    if (japanese) {
        text_set_font(s->font);
        text_set_scale(s->scale_x, s->scale_y);
    }
    if (t < 120) return;
    text_set_alpha(t < 150 ? 0.03333f * f32(t - 120) : fading);
    // No new position is set, so the number continues where the label ended.
    text_draw_string(s->text);
}

void bonus_line(s32 line, f32 y, u8 r, u8 g, u8 b, const char* text) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->x = 214;
    s->y = y;
    s->font = FONT_ASC_16x16;
    s->align = 4;
    // The counter and words[0] start equal, so their difference in bonus_line_draw is the elapsed
    // time.
    s->owner_counter = LINE_TICKS;
    s->owner.words[0] = LINE_TICKS;
    s->owner.words[1] = line;
    s->flags |= SPRQ_SQUEEZE;
    s->squeeze_x = 96;
    s->r = r;
    s->g = g;
    s->b = b;
    s->main = banner_countdown_main;
    s->draw = bonus_line_draw;
    sprite_set_text(s, text);
}

// --- the course announcement ---

s32 announced_level() {
    // Tested first, so a mode with both flags set counts as master extra.
    if (mode.flag & SCREEN_MODE_MASTER_EXTRA) return 2;
    if (mode.flag & SCREEN_MODE_MASTER) return 1;
    return 0;
}

// How far the running fade lets the announcement show.
f32 fade_share() {
    // A zero duration counts as ratio 0 instead of being divided by. With the timer at 15 of 60, a
    // fade out gives a share of 0.25 and other kinds give 0.75.
    const f32 ratio =
        fade_state.duration > 0 ? f32(fade_state.timer) / f32(fade_state.duration) : 0.0f;
    return (fade_state.type & FADE_KIND_MASK) == FADE_OUT ? ratio : 1.0f - ratio;
}

void shade_main(u8*, sprite* s) {
    // The shade darkens as the letters go: 0.5 at full share, 1 at none.
    s->alpha = 0.5f + 0.5f * (1.0f - fade_share());
}

void wave_main(u8*, sprite* s) {
    ++s->owner_counter;
}

// A lead byte from 128 to 135 takes the next byte with it unless that is the terminator, so the
// loop in wave_draw does not step past the end of the text.
bool two_byte(const char* c) {
    const u8 b = static_cast<u8>(c[0]);
    return b >= 128 && b <= 135 && c[1];
}

void wave_draw(sprite* s) {
    const bool first = s->owner.words[0] == 0;
    const bool japanese = banner_language() == 5;
    text_reset();
    text_set_font(s->font);
    text_set_scale(s->scale_x, s->scale_y);
    text_set_depth(s->depth);
    text_set_color(u32(s->r) << 16 | u32(s->g) << 8 | s->b);
    // The colour follows the words, not the line: screen_extra_mask swaps the two texts in
    // Japanese, so the level name gets 0xffff00 in either position.
    text_set_add_color((first != japanese) ? 0x00ffff : 0xffff00);
    const f32 W = text_width_scaled(s->text);
    const f32 g = fade_share();
    f32 pen = 0.0f;
    s32 j = 0;
    for (const char* c = s->text; *c; ++j) {
        char ch[3] = {};
        const s32 n = two_byte(c) ? 2 : 1;
        std::memcpy(ch, c, size_t(n));
        c += n;
        // Serves here as the letter's advance along the line.
        const f32 m = text_height_scaled(ch);
        // Letter j starts 8 ticks after the one before it and drifts 60 in 30 ticks, up in the
        // first line and down in the second. A negative owner_counter holds the line back, since d
        // stays 0.
        const s32 u = 2 * s->owner_counter - 16 * j;
        const s32 d = std::clamp(u, 0, 60);
        if (d != 0) {
            f32 alpha = s->alpha;
            // While drifting, a letter keeps the sprite's faint opacity; afterwards it pulses over
            // 64 ticks with that value as the lower limit.
            if (d >= 60) alpha = std::max(s->alpha, ang_sin(u16(u * 512)));
            text_set_alpha(alpha * g);
            const f32 cx = s->x - W / 2.0f + pen + m / 2.0f;
            text_set_align(4);
            text_set_pos(cx, s->y + (first ? -f32(d) : f32(d)));
            text_draw_string(ch);
        }
        // Letters not yet drawn are counted too, so the layout stays fixed while they appear.
        pen += m;
    }
}

sprite* black(f32 x, f32 y, f32 depth, f32 sx, f32 sy, const char* label) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = WHITE_BITMAP;
    s->r = s->g = s->b = 0;
    s->align = 4;
    s->x = x;
    s->y = y;
    s->depth = depth;
    s->scale_x = sx;
    s->scale_y = sy;
    sprite_set_text(s, label);
    return s;
}

sprite* wave_line(f32 y, s32 timer, s32 which, const char* text) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->x = 320;
    s->y = y;
    s->font = FONT_ASC_72x64;
    s->depth = 0.1f;
    s->alpha = 0.01f;
    s->scale_x = 0.6f;
    s->scale_y = 1.0f;
    s->owner_counter = s16(timer);
    s->owner.words[0] = which;
    s->main = wave_main;
    s->draw = wave_draw;
    sprite_set_text(s, text);
    return s;
}

// --- the replay marker ---

void replay_main(u8* status, sprite* s) {
    const s32 w = s->owner.words[0];
    --s->owner_counter;
    // Slides in by 12 a tick and rests between 619 and 624: from 740 it stops at 620. Once the
    // counter is below 0 or the clock flag is gone, it leaves by 8 a tick and ends past its
    // starting place.
    if (s->owner_counter >= 0 && (info.flags & SCREEN_INFO_REPLAY_CLOCK)) {
        if (s->x > 624.0f) s->x = std::max(s->x - 12.0f, 619.0f);
        return;
    }
    s->x += 8.0f;
    if (s->x > f32(640 + w)) *status = 0;
}

} // namespace

s32 bonus_line_delay(s32 line) {
    return line_looks[std::clamp(line, 0, 3)].delay;
}

void screen_bonus_counter(s32 stage_score, s32 total_score, s32 flags) {
    char text[32];
    u8 r = 96, g = 96, b = 255;
    if (flags & BONUS_RED) {
        r = 255;
        g = 96;
        b = 96;
    } else if (flags & BONUS_GREEN) {
        r = 96;
        g = 255;
        b = 96;
    }
    std::snprintf(text, sizeof text, " %5d", stage_score);
    bonus_line(0, 138, r, g, b, text);
    f32 y = 138;
    if (flags & BONUS_WARP) {
        y = 158;
        // One space fewer for two digits keeps the text at six characters, the width of the other
        // lines' values.
        std::snprintf(text, sizeof text, info.floors_advanced < 10 ? "   X %d" : "  X %d",
                      s32(info.floors_advanced));
        bonus_line(1, y, r, g, b, text);
    }
    if (flags & BONUS_TIME) {
        // The time line moves up when there is no warp line. With both, the lines stand at 138,
        // 158, 178 and 202; with neither, the total stands at 162.
        y = y == 138 ? 158.0f : y + 20.0f;
        bonus_line(2, y, r, g, b, "   X 2");
    }
    std::snprintf(text, sizeof text, "%6d", total_score);
    bonus_line(3, y + 24.0f, r, g, b, text);
}

void screen_extra_mask() {
    const s32 lang = banner_language();
    const s32 level = announced_level();
    black(320, 32, 0.1f, 128, 8, "extra mask");
    black(320, 448, 0.1f, 128, 8, "extra mask");
    const bool japanese = lang == 5;
    // Japanese puts the level name first, the other languages their opening phrase. The start
    // values -120 and -180 make the second line begin 60 ticks after the first.
    wave_line(100, -120, 0, japanese ? extra_level_words[level][lang] : extra_first_word[lang]);
    char second[64];
    if (japanese)
        std::snprintf(second, sizeof second, "%s", extra_first_word[lang]);
    else
        std::snprintf(second, sizeof second, "%s %s", extra_level_words[level][lang],
                      extra_level_suffix[lang]);
    if (sprite* s = wave_line(392, -180, 1, second))
        if (level == 2) s->scale_x = 0.5f;
    if (sprite* s = black(320, 240, 0.2f, 128, 60, "extra all mask")) {
        s->flags |= SPRQ_PERSPECTIVE;
        s->main = shade_main;
        // Called once directly so that the shade has its opacity before its first step; shade_main
        // does not use the status pointer, so null will do.
        shade_main(nullptr, s);
    }
}

void screen_extra_mask_kill() {
    for (sprite& s : sprites) {
        if (!sprite_live(&s)) continue;
        const bool band = s.kind == SPRITE_KIND_BITMAP && std::strcmp(s.text, "extra mask") == 0;
        // The bands are given no main function to recognise them by, hence the test of their text;
        // the letters and the shade are found by theirs.
        if (band || s.main == wave_main || s.main == shade_main) sprite_free(&s);
    }
}

void screen_replay(s32 duration) {
    const char* word = replay_text[banner_language()];
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_scale(0.8333333f, 0.8333333f);
    // Measured with the current text state, so font and scale must be set before this and match
    // those given to the sprite.
    const s32 w = s32(text_height_scaled(word));
    if (sprite* s = sprite_alloc()) {
        s->font = FONT_ASC_24x24;
        s->align = 8;
        s->x = f32(640 + w);
        s->y = 465;
        s->depth = 0.09f;
        s->scale_x = s->scale_y = 0.8333333f;
        s->owner.words[0] = w;
        // Takes off roughly the ticks needed to slide out at 8 a tick: width 104 and duration 300
        // give 285.
        s->owner_counter = s16(duration - (w + 16) / 8);
        s->flags |= TEXT_PROPORTIONAL | TEXT_OUTLINE;
        s->shadow_colour = 0;
        s->outline_alpha = 1.0f;
        s->main = replay_main;
        sprite_set_text(s, word);
    }
    if (sprite* line = sprite_find(SCREEN_ID_FLOOR_LINE)) line->owner.words[0] = 15;
}
