/*
 * Creates the attract and title mode's sprites and supplies the steps and draws that animate them.
 * Each screen_ function allocates its sprites, fills their owner words and hands them over; from
 * then on the steps run from those words, and the mode controls a sprite by writing its words or
 * finding it by id. The timers differ in direction: the logo and prompt count up, the title and
 * stick count down. Measuring goes through the global text state, which is set up before each
 * measurement.
 */
#include "screens/title_sprites.h"

#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/face_icon.h"

#include <algorithm>
#include <cmath>

// screen_logo reads this once, for a flag, while logo_main and title_draw read it as they run, so
// it has to be set before the logo is created for them to agree.
u8 adv_title_wide;
// While it is null the legal line's board draw takes the width as 640.
s32 (*title_board_width_hook)();

// The German text is split in two because a hex escape takes in every hex digit after it, and the
// C that follows would become part of the number.
const char* const title_prompt_text[6] = {
    "PRESS START BUTTON",
    ("DR\xdc"
     "CKE START!"),
    "APPUIE SUR START!",
    "PULSA START!",
    "PREMI START!",
    // Shift-JIS
    "\x83X\x83^\x81[\x83g\x83{\x83^\x83\x93\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb",
};
// The spaces at both ends count towards the measured caption width, and so towards the position
// that screen_controls works out.
const char* const title_controls_text[6] = {
    "   Controls description!   ", "   Steuerungsfunktionen!   ",
    "   Les commandes   ",         "   Descripci\xf3n controles   ",
    "   Descrizione comandi!   ",  "   \x82\xa0\x82\xbb\x82\xd1\x82\xa9\x82\xbd   ",
};
const char* const title_legal_text = "2026 KOVIR PROJECT";

namespace {

constexpr u32 SQUEEZE = 0x1000000;
constexpr u32 OUTLINE = 0x20000000;
// Brings the 24-pixel font down to 16.
constexpr f32 PROMPT_SCALE = 0.6666667f;

// An index outside the six languages falls back to entry 0, so the text tables are never read out
// of bounds.
s32 language() {
    return language_index >= 0 && language_index < 6 ? language_index : 0;
}

// The cast wraps at a full turn of 65536, so timers that are negative or keep growing still give a
// valid angle.
f32 sin16(s32 angle) {
    return ang_sin(u16(angle));
}

// --- Logo ----------------------------------------------------------------

void logo_main(u8* status, sprite* s) {
    // Once the title itself is up this sprite ends, leaving the other picture as it stands.
    if (sub_mode == SMD_ADV_TITLE_MAIN) {
        *status = 0;
        return;
    }
    const s32 t = s->owner.words[TITLE_WORD_TIMER];
    // This sprite holds the timer for both pictures. The other is looked up by id on each step, so
    // its absence does no harm.
    sprite* first = sprite_find(TITLE_SPRITE_LOGO);
    if (first) {
        // The slide speeds up from about 10.6 a step at 394 to 16 at 408, where 15 * 1092 is a
        // quarter turn, and so runs on evenly into the constant 16.
        if (t >= 394 && t < 409)
            first->x -= 10.0f + 6.0f * sin16((t - 393) * 1092);
        else if (t >= 409 && t < 481)
            first->x -= 16.0f;
        if (t >= 378 && t < 409) {
            // k rises from 0 to 1 at 393 and is back near 0 at 408. At its peak the picture is 0.3
            // wide and 1.7 high, with half of its alpha left.
            const f32 k = sin16((t - 378) * 1092);
            first->scale_x = (1.0f - 0.7f * k) * (adv_title_wide ? 0.75f : 1.0f);
            first->scale_y = 1.0f + 0.7f * k;
            first->alpha = 0.0333f * f32(408 - t);
        }
    }
    // Shown until 480, hidden through 600, then faded in over 30 steps. After 630 the alpha is no
    // longer written and keeps its last value.
    if (t < 480)
        s->alpha = 1.0f;
    else if (t <= 600)
        s->alpha = 0.0f;
    else if (t <= 630)
        s->alpha = 0.0333f * f32(t - 600);
    // Comes after the block above so that from 480 on both pictures share one alpha.
    if (t >= 480 && first) first->alpha = s->alpha;
    s->owner.words[TITLE_WORD_TIMER] = t + 1;
}

// --- Title ---------------------------------------------------------------

void title_main(u8*, sprite* s) {
    // With n = 60 the first step gives 1 - 59/60 and the sixtieth gives 1. The timer stops at 0,
    // so the picture stays fully shown.
    s32& timer = s->owner.words[TITLE_WORD_TIMER];
    if (timer > 0) --timer;
    // The parameter can be changed from outside; the lower limit of 1 keeps the division valid.
    const s32 n = std::max(1, s->owner.words[TITLE_WORD_PARAM]);
    s->alpha = 1.0f - f32(timer) / f32(n);
}

void title_draw(sprite* s) {
    sprite_quad q{};
    q.bitmap_id = adv_title_wide ? TITLE_BMP_TITLE_WIDE : TITLE_BMP_TITLE;
    q.x = 320.0f;
    q.y = 240.1f;
    q.depth = s->depth + 0.004f;
    q.scale_x = q.scale_y = 1.0f;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = s->alpha;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_CENTRE;
    // The alpha also goes into the top byte of the colour, over white.
    q.colour = u32(sprite_alpha_byte(s->alpha)) << 24 | 0xffffff;
    sprite_put_quad(&q);
    text_reset();
    text_set_font(FONT_ASC_8x16);
    text_set_depth(0.01f);
    text_set_pos(535.0f, 403.0f);
    text_draw_string(",");
}

// --- Legal line -------------------------------------------------------------

void legal_main(u8*, sprite* s) {
    // From full alpha the fade takes about 20 steps and then stays at 0. The sprite isn't ended
    // here; that is left to the owner.
    if (s->owner.words[TITLE_WORD_PARAM] == -1) s->alpha = std::max(0.0f, s->alpha - 0.05f);
    // The text has no step of its own, so its alpha is passed on from the mark.
    if (s->child) s->child->alpha = s->alpha;
}

// Draws the line up to twice, at places set by the board's width. At 640 only the first copy
// shows, at x 357; at 0 only the second, also at 357; at 200 they stand at 797 and 557.
void legal_board_draw(sprite* s) {
    const s32 w = title_board_width_hook ? title_board_width_hook() : 640;
    const f32 x0 = s->x, y0 = s->y;
    auto put = [&](f32 x, f32 y) {
        s->x = x;
        s->y = y;
        sprite_draw_one(s);
        if (s->child) sprite_draw_one(s->child);
    };
    if (w > 0) put(f32(997 - w), 446.0f);
    if (w < 640) put(f32(357 + w), 463.0f);
    // The copies were made by moving the sprite itself, so its own place is put back for whatever
    // reads it next.
    s->x = x0;
    s->y = y0;
}

// --- PRESS START ------------------------------------------------------------

constexpr u8 WORD_COLOURS[2][3] = {{255, 192, 128}, {255, 240, 240}};

void prompt_main(u8*, sprite* s) {
    s32& timer = s->owner.words[TITLE_WORD_TIMER];
    ++timer;
    title_prompt_glow(timer, &s->add_r, &s->add_g, &s->add_b);
}

// --- Stick prompts ------------------------------------------------------------

void stick_main(u8*, sprite* s) {
    // Runs on below zero, where title_stick_alpha keeps giving 1.
    s32& timer = s->owner.words[TITLE_WORD_TIMER];
    --timer;
    s->alpha = title_stick_alpha(timer);
}

// The part both stick prompts share: a still picture with no step. It returns null when no sprite
// is free.
sprite* stick_sprite(const char* label) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->kind = SPRITE_KIND_BITMAP;
    const bool wide = mode.widescreen != 0;
    s->x = wide ? -60.0f : 45.0f;
    s->y = 220.0f;
    // Every language shows the stick: the first picture of group 0 that
    // Japanese once took is the mark-up's chart of button pictures, buttons
    // the pad partly lacks, not a stick.
    s->bitmap_id = u16(TITLE_BMP_STICK);
    s->depth = 0.11f;
    s->flags |= SQUEEZE;
    s->squeeze_x = 320;
    sprite_set_text(s, label);
    return s;
}

} // namespace

void title_prompt_glow(s32 timer, u8* r, u8* g, u8* b) {
    // s swings between 0 and 1 every 64 timer counts. A channel lights only once k * s passes 255:
    // red above 0.5, green above about 0.57, blue above about 0.67. At the peak they give 63, 48
    // and 32, so the glow starts red and turns paler.
    const f32 s = 0.5f * (1.0f + sin16(timer * 1024));
    auto channel = [&](f32 k) {
        const s32 v = std::clamp(s32(k * s - 255.0f), 0, 255);
        return u8(v / 4);
    };
    *r = channel(510.0f);
    *g = channel(447.0f);
    *b = channel(383.0f);
}

// With a tick_rate of 60 the timer falls through full alpha above 4080, a fade-out to 3900,
// nothing down to 3100 and a fade-in to 2920. At 3990 the alpha is 90 / 180 = 0.5.
f32 title_stick_alpha(s32 timer) {
    const s32 rate = tick_rate;
    const s32 a = rate * 3100 / 60, b = rate * 3900 / 60;
    const s32 c = rate * 2920 / 60, d = rate * 4080 / 60;
    if (timer > d) return 1.0f;
    if (timer > b) return f32(timer - b) / 180.0f;
    if (timer >= a) return 0.0f;
    if (timer >= c) return f32(a - timer) / 180.0f;
    return 1.0f;
}

void screen_logo() {
    if (sprite* s = sprite_alloc()) {
        s->kind = SPRITE_KIND_BITMAP;
        // logo_main finds this picture by the id; the second one below has the step and the timer.
        s->id = TITLE_SPRITE_LOGO;
        s->bitmap_id = TITLE_BMP_LOGO_PLUS;
        s->x = 320.0f;
        s->y = 115.0f;
        s->align = 4;
        s->depth = 300.0f;
        if (adv_title_wide) s->flags |= SQUEEZE;
        s->squeeze_x = 320;
        sprite_set_text(s, "logo plus");
    }
    if (sprite* s = sprite_alloc()) {
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = TITLE_BMP_LOGO;
        s->x = 320.0f;
        s->y = 240.0f;
        s->scale_x = s->scale_y = 1.0f;
        s->align = 4;
        s->depth = 301.0f;
        s->owner.words[TITLE_WORD_TIMER] = 0;
        s->flags |= SPRQ_PERSPECTIVE;
        s->main = logo_main;
        sprite_set_text(s, "logo");
    }
}

// n goes into both words: one counts down, the other stays as the divisor. Alpha starts at 0 so
// the picture can't show in full before its first step.
void screen_title(s32 n) {
    n = std::max(1, n);
    sprite* s = sprite_alloc();
    if (!s) return;
    s->kind = SPRITE_KIND_BITMAP;
    s->id = TITLE_SPRITE_TITLE;
    s->depth = 0.095f;
    s->alpha = 0.0f;
    s->owner.words[TITLE_WORD_TIMER] = n;
    s->owner.words[TITLE_WORD_PARAM] = n;
    s->main = title_main;
    s->draw = title_draw;
    sprite_set_text(s, "title");
}

f32 title_legal_mark_x() {
    text_reset();
    text_set_font(FONT_ASC_8x16);
    // A text up to 98 wide ends by 624 and leaves the mark at 520. A text 144 wide would end at
    // 670, so the mark moves left by 46 to 474.
    const f32 right = TITLE_LEGAL_MARK_X + TITLE_LEGAL_TEXT_X + text_width(title_legal_text);
    return TITLE_LEGAL_MARK_X - std::max(0.0f, right - TITLE_LEGAL_RIGHT);
}

void screen_legal_line(s32 mode_arg) {
    sprite* mark = sprite_alloc();
    if (!mark) return;
    mark->kind = SPRITE_KIND_BITMAP;
    mark->id = TITLE_SPRITE_LEGAL_MARK;
    mark->bitmap_id = TITLE_BMP_LEGAL_MARK;
    mark->x = title_legal_mark_x();
    mark->y = 463.0f;
    mark->align = 2;
    mark->depth = 0.03f;
    mark->flags |= SQUEEZE;
    mark->squeeze_x = 544;
    mark->main = legal_main;
    if (mode_arg == 1) mark->draw = legal_board_draw;
    sprite_set_text(mark, "(C)");
    // The text is a child of the mark and its x is only the 6 between them, so moving the mark
    // moves both. If no child can be allocated the mark stands alone.
    if (sprite* text = sprite_alloc_child(mark)) {
        text->kind = SPRITE_KIND_TEXT;
        text->id = TITLE_SPRITE_LEGAL_TEXT;
        text->x = TITLE_LEGAL_TEXT_X;
        text->font = FONT_ASC_8x16;
        text->depth = 0.03f;
        text->flags |= SQUEEZE;
        text->squeeze_x = 544;
        sprite_set_text(text, title_legal_text);
    }
}

void screen_press_start(s32 mode_arg) {
    // Removes the letters of an earlier prompt first, so a second call replaces them and doesn't
    // draw over them.
    sprite_kill(TITLE_SPRITE_PROMPT);
    const char* text = title_prompt_text[language()];
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(SPRITE_PROPORTIONAL);
    const f32 whole = text_height(text);
    const s32 count = text_max_line_chars(text);
    f32 base_y = 426.0f, centre = 320.0f;
    if (mode_arg == 2 && mode.widescreen) centre = 312.0f;
    if (mode_arg == 3) base_y = 248.0f;
    // Starts half of the line's length left of the centre. The gaps of 2 between letters count
    // too: 18 characters have 17 gaps, 34 in all.
    f32 x = centre - 0.5f * (PROMPT_SCALE * whole + 2.0f * f32(count - 1));

    s32 colour = 0;
    bool slash_toggle = false;
    // Each letter starts its glow step counts behind the one before, which makes the wave travel.
    // The first word's letters get 0, -1, -2 and so on; each space adds 2 to the step, so in
    // "PRESS START" the second word gets -5, -8, -11.
    s32 phase = 0, step = 1;
    for (const char* p = text; *p;) {
        const s32 len = (static_cast<u8>(*p) & 0x80) && p[1] ? 2 : 1;
        char ch[3] = {p[0], len == 2 ? p[1] : '\0', '\0'};
        p += len;
        const bool space = len == 1 && ch[0] == ' ';
        const bool slash = len == 1 && ch[0] == '/';
        text_reset();
        text_set_font(FONT_ASC_24x24);
        text_set_flags(SPRITE_PROPORTIONAL);
        const f32 m = text_height(ch);
        if (space) {
            // Words take the two colours in turn.
            colour ^= 1;
            step += 2;
        } else {
            // A slash takes the other colour for itself alone: slash_toggle switches back after
            // it, so the text on both sides matches.
            if (slash) {
                colour ^= 1;
                slash_toggle = true;
            }
            if (sprite* s = sprite_alloc()) {
                s->kind = SPRITE_KIND_TEXT;
                s->id = TITLE_SPRITE_PROMPT;
                s->x = x;
                s->y = base_y + 1.5f;
                s->depth = 0.05f;
                s->font = FONT_ASC_24x24;
                s->scale_x = s->scale_y = PROMPT_SCALE;
                s->align = 2;
                s->flags |= SQUEEZE | OUTLINE | SPRITE_PROPORTIONAL;
                s->shadow_colour = 0;
                s->outline_alpha = s->alpha;
                s->squeeze_x = 320;
                // Halved to leave room for the glow: 255 / 2 + 63 is 190, well within a byte.
                s->r = WORD_COLOURS[colour][0] / 2;
                s->g = WORD_COLOURS[colour][1] / 2;
                s->b = WORD_COLOURS[colour][2] / 2;
                s->owner.words[TITLE_WORD_TIMER] = phase;
                s->main = prompt_main;
                sprite_set_text(s, ch);
            }
            // Outside the allocation test, so a letter that gets no sprite still keeps its turn in
            // the wave.
            phase -= step;
            if (slash_toggle) {
                colour ^= 1;
                slash_toggle = false;
                step += 2;
            }
        }
        x += PROMPT_SCALE * m + 2.0f;
    }
}

void screen_stick_prompt(s32 timer) {
    if (sprite* s = stick_sprite("logo_left_stick")) {
        s->owner.words[TITLE_WORD_TIMER] = timer;
        // Set here as well as in the step, so the picture has the right alpha before it is first
        // stepped.
        s->alpha = title_stick_alpha(timer);
        s->main = stick_main;
    }
}

// Gets no step, so its alpha stays as created.
void screen_stick_prompt_main() {
    stick_sprite("logo_left_stick_main");
}

// Asked by the faces' draw too, in the middle of the 2-D pass: the text
// state is left as it was found.
f32 screen_controls_caption_width() {
    const text_state kept = text;
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(SPRITE_PROPORTIONAL);
    const f32 width = text_width(title_controls_text[language()]);
    text = kept;
    return width;
}

void screen_controls() {
    const f32 width = screen_controls_caption_width();
    sprite* s = sprite_alloc();
    if (!s) return;
    s->kind = SPRITE_KIND_BITMAP;
    s->id = TITLE_SPRITE_CONTROLS;
    s->font = FONT_ASCII;
    s->x = 320.0f - width / 2.0f;
    s->y = 60.0f;
    s->depth = 0.02f;
    s->draw = face_icon_draw;
    sprite_set_text(s, "saru");
    // face_icon is shared state that outlives the sprite, so its first entry is cleared for each
    // new controls screen.
    face_icon.kind[0] = 0;
    face_icon.target[0] = 0;
    face_icon.counter[0] = 0;
    face_icon.owner_sub_mode = SMD_ADV_INFO_MAIN;
}
