/*
 * Builds the sprites that announce a floor and steps and draws them: the title, the stage's name
 * under it and the bonus or final line. screen_stage_title allocates them once; after that each
 * sprite lives by its own step and draw. The step advances owner_counter, and every reveal, move
 * and colour pulse is worked out from that count, so little else is stored. owner.words[0] is the
 * shared fade-out count: 0 means no fade, and a positive value runs down until the step clears the
 * status. The lines find their resting place anew in each step from the floor frame and the number
 * of players, measuring through the global text state.
 */
#include "screens/stage_title.h"

#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "core/util/game_text.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "screens/screen_quad.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const stage_title_formats[6][6] = {
    {"STAGE %d", "EXTRA %d", "MASTER %d", "MASTER EX%d", "ULTIMATE %d", "WORLD %d]%d"},
    {"LEVEL %d", "EXTRA %d", "MEISTER %d", "MEISTER EX%d", "ULTIMATIV %d", "WELT %d]%d"},
    {"NIV. %d", "EXTRA %d", game_text<"MAÎTRE %d">, game_text<"MAÎTRE EX%d">, "ULTIME %d", "MONDE %d]%d"},
    {"FASE %d", "EXTRA %d", "MAESTRO %d", "MAESTRO EX%d", "SUPREMO %d", "MUNDO %d]%d"},
    {"LIVELLO %d", "EXTRA %d", "MAESTRO %d", "MAESTRO EX%d", "SUPREMO %d", "MONDO %d]%d"},
    {game_text<"ステージ %d">, game_text<"エクストラ %d">, game_text<"たつじん %d">,
     game_text<"たつじん EX%d">, game_text<"てつじん %d">, game_text<"ワールド %d-%d">},
};
const char* const stage_title_bonus_text[6] = {
    "BONUS STAGE",           "BONUS-LEVEL",
    game_text<"NIV. BONUS">, game_text<"BONIFICACIÓN FASE">,
    "LIVELLO BONUS",         game_text<"ボーナスステージ">};
const char* const stage_title_final_text[6] = {"FINAL STAGE",    "SCHLUSSLEV.",
                                               "DERNIER NIV.",   "FASE FINAL",
                                               "LIVELLO FINALE", game_text<"ファイナルステージ">};

namespace {

constexpr const char* NAME_LINE = game_text<"～ %s ～">;

// A lead byte from 128 to 135 opens a two-byte character. The test of s[1] keeps a pair cut off at
// the end of the string from counting as two, which would carry the caller's pointer past the
// terminator.
bool two_byte(const char* s) {
    const u8 c = static_cast<u8>(s[0]);
    return c >= 128 && c <= 135 && s[1];
}

// One character of s (one or two bytes) into out; its length.
s32 take_char(const char* s, char out[3]) {
    // Callers test for the terminator first: on an empty string this would still answer 1 and step
    // over the end.
    const s32 n = two_byte(s) ? 2 : 1;
    std::memcpy(out, s, size_t(n));
    out[n] = 0;
    return n;
}

// Loads the sprite's look into the global text state, keeping only the top four flag bits. Alpha
// and position are left out, so each draw sets them per letter or per line.
void text_from_sprite(const sprite* s) {
    text_reset();
    text_set_font(s->font);
    text_set_flags(s->flags & 0xF0000000u);
    text_set_color(u32(s->r) << 16 | u32(s->g) << 8 | s->b);
    text_set_add_color(u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b);
    text_set_scale(s->scale_x, s->scale_y);
    text_set_depth(s->depth);
}

// The fade-out count: alpha follows it down while it runs.
f32 fade_alpha(const sprite* s) {
    // A count of 15 gives 0.9999 and each step takes off a fifteenth. Zero means no fade is
    // running, so it gives full alpha and not none.
    return s->owner.words[0] >= 1 ? 0.06666f * f32(s->owner.words[0]) : 1.0f;
}

// Counts the fade-out down; true once it has run out.
bool fade_done(sprite* s) {
    // Zero must return false here, or a sprite that was never asked to fade would end on its first
    // step. From 15 the fifteenth call returns true, and the caller has to clear its status then,
    // because a count back at 0 reads as full alpha again.
    if (s->owner.words[0] == 0) return false;
    return --s->owner.words[0] == 0;
}

// Holding A advances the count by two a step, so the reveal runs at double speed and the count can
// jump over a value; the draws therefore compare it with >= and ranges. The fade-out keeps its own
// pace.
void title_main(u8* status, sprite* s) {
    s->alpha = fade_alpha(s);
    ++s->owner_counter;
    if (pad_merged.current & PAD_BTN_A) ++s->owner_counter;
    if (fade_done(s)) *status = 0;
}

// Draws the stage's name from the title's own count, so it needs no sprite. Only the position,
// depth, alpha and count come from the sprite; font, colour and scale are set here.
void draw_name_line(const sprite* s) {
    char line[160];
    stage_title_name_line(line);
    const bool big = stage_title_big_name();
    const f32 base = big ? 1.4f : 0.8f;
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(0xA0000000u);
    text_set_color(0xffff00);
    text_set_param_b(5);
    text_set_char_spacing(0);
    text_set_depth(s->depth);
    text_set_scale(base, base);
    // Cut to a whole pixel, as are the advances below, so the letters start and stay on whole
    // steps from s->x.
    const f32 half = f32(s32(text_width_scaled(line) / 2.0f));
    f32 pen = s->x - half;
    const f32 y = s->y + (big ? 22.0f : 20.0f);
    s32 k = 0;
    for (const char* p = line; *p; ++k) {
        char ch[3];
        p += take_char(p, ch);
        // Letter k starts 4 counts after the one before it, from 120 on. Letter 5 has d = 0 at
        // count 140, when it is still hidden; at 141 it shows at 1.875 times its size and an
        // eighth of its alpha, and by 148 it is at rest.
        const s32 d = s->owner_counter - 120 - 4 * k;
        const f32 factor = std::clamp(f32(16 - d) / 8.0f, 1.0f, 2.0f);
        const f32 alpha = factor > 1.9f ? 0.0f : s->alpha * std::clamp(f32(d) / 8.0f, 0.0f, 1.0f);
        // The pen moves by the letter's resting width; the letter grows about it.
        text_set_scale(base, base);
        const f32 advance = f32(s32(text_width_scaled(ch)));
        text_set_scale(base * factor, base * factor);
        const f32 grown = text_width_scaled(ch);
        text_set_alpha(alpha);
        // The font is 24 high, so 12 * base is half a letter at rest. Raising it by that share of
        // the growth keeps its middle still: at base 0.8 and factor 2 it goes up 9.6.
        text_set_pos(pen + (advance - grown) / 2.0f, y - 12.0f * base * (factor - 1.0f));
        if (alpha > 0.0f) text_draw_string(ch);
        pen += advance;
    }
}

// Draws the title one letter at a time. The fade count both dims the letters and drives them
// apart, up and down.
void title_draw(sprite* s) {
    text_from_sprite(s);
    const f32 W = text_width_scaled(s->text);
    f32 pen = s->x - W / 2.0f;
    const s32 timer = s->owner_counter;
    const s32 p = s->owner.words[0];
    bool after_space = false;
    s32 j = 0;
    for (const char* c = s->text; *c; ++j) {
        char ch[3];
        c += take_char(c, ch);
        text_set_scale(s->scale_x, s->scale_y);
        const f32 advance = f32(s32(text_width_scaled(ch)));
        const bool space = ch[0] == ' ';
        if (space) after_space = true;
        // Letters start 16 counts apart, the first at 14 and the second at 30. Spaces use up an
        // index too, so the digit of "STAGE 3", index 6, starts at 110.
        const s32 start = 30 + 16 * (j - 1);
        if (!space && timer >= start) {
            // Alpha climbs a sixteenth per count with the sprite's alpha as its ceiling, so a
            // fade-out also holds back letters still appearing. The inner max keeps the upper
            // bound from going under 0, which std::clamp does not allow.
            const f32 alpha =
                std::clamp(0.0625f * f32(timer - start), 0.0f, std::max(s->alpha, 0.0f));
            f32 push = 0.0f;
            // The push grows from 0 at count 15 to 112 at count 1. Before the first space even
            // letters go up and odd ones down; after it the rule is reversed. In "STAGE 3" S, A
            // and E rise while T, G and the 3 fall.
            if (p > 0) {
                push = f32(15 - p) * 8.0f;
                const bool up = (j % 2 == 0) != after_space;
                if (up) push = -push;
            }
            // The stretch follows the distance: a push of 112 adds 1.12 to the vertical scale.
            text_set_scale(s->scale_x, s->scale_y + 0.01f * std::abs(push));
            text_set_alpha(alpha);
            // 25.6 is half of a 64-high letter at the 0.8 scale that screen_stage_title sets;
            // change the two together to keep the title centred on s->y.
            text_set_pos(pen, s->y - 25.6f + push);
            text_draw_string(ch);
        }
        // The pen also moves for spaces and for letters not yet due, so a late letter appears in
        // its final place.
        pen += advance;
    }
    // Drawn last because it resets the text state that the letters above depend on.
    if (timer >= 121) draw_name_line(s);
}

// The bonus line at rest in its corner: its size, and its room from the
// floor frame's bar, the minimap's disc and the screen's edge.
constexpr f32 CORNER_SCALE = 0.3f;
constexpr f32 CORNER_GAP = 8.0f;
constexpr f32 CORNER_Y = 452.0f;
// The minimap's disc (centred on the screen's right edge, 160 across the
// corner) reaches x 480 on the corner's row; it is shown to one player.
constexpr f32 MINIMAP_LEFT = 480.0f;
// A line narrowed below this share of its width no longer reads.
constexpr f32 READABLE_FIT = 0.7f;
// Where the frame's row has no readable room the line rests above the
// frame, which stands from x 24 and y 416 down.
constexpr f32 RAISED_Y = 402.0f;
constexpr f32 RAISED_LEFT = 24.0f;

// A resting centre, and the share of the normal width the line may use; fit is 1 when nothing has
// to be narrowed.
struct rest_spot {
    f32 x, y, fit;
};

// Where a line resting on the floor frame's row is centred, from where it
// would be: it keeps clear of the bar (as long as the floor's name), of the
// minimap and of the screen's edge, narrowed where its room is short; where
// the row holds no readable room it rises above the frame.
rest_spot rest_place(const sprite* s, f32 centre) {
    // Measures at the resting scale whatever the sprite's present scale, so the target holds still
    // while the line shrinks towards it. It overwrites the global text state, and the text must
    // have some width, since the room is divided by it.
    text_reset();
    text_set_font(s->font);
    text_set_scale(CORNER_SCALE, CORNER_SCALE);
    const f32 w = text_width_scaled(s->text);
    // The right limit is 472 with fewer than two players and 632 otherwise.
    const f32 right = (mode.players_in_play < 2 ? MINIMAP_LEFT : 640.0f) - CORNER_GAP;
    // A negative result stands for no bar, and the line may then start 8 from the screen's left
    // edge.
    const f32 bar = disp_nml_world_frame_right();
    const f32 left = bar < 0.0f ? CORNER_GAP : bar + CORNER_GAP;
    auto within = [w, centre](f32 from, f32 to, f32 y) -> rest_spot {
        // When the text is wider than the room, both clamp bounds meet at the room's middle. Room
        // from 200 to 472 for a width of 340 gives fit 0.8, half 136 and a centre of 336 whatever
        // was asked for.
        const f32 fit = std::min(1.0f, (to - from) / w);
        const f32 half = w * fit / 2.0f;
        return {std::clamp(centre, from + half, to - half), y, fit};
    };
    // In a room of 272 a width of 340 needs 238 and stays on the row; a width of 400 needs 280 and
    // is raised. The raised row has no such test: there the line is narrowed as far as it must be.
    if (right - left >= w * READABLE_FIT) return within(left, right, CORNER_Y);
    return within(RAISED_LEFT, right, RAISED_Y);
}

void bonus_line_main(u8* status, sprite* s) {
    // The fade comes before the entrance, so a line faded while still spinning straightens at
    // once.
    if (s->owner.words[0] >= 1) {
        s->alpha = 0.06666f * f32(s->owner.words[0]);
        s->angle = 0;
    } else if (s->owner_counter < 60) {
        s->alpha = 0.01666f * f32(s->owner_counter);
        // The line spins in: 60 * 4383 is just over four full turns of 65536. The cast to s16
        // drops the whole turns, and the angle reaches 0 as the count reaches 60.
        s->angle = s16((60 - s->owner_counter) * 4383);
    } else {
        s->alpha = 1.0f;
        s->angle = 0;
    }
    // The width in the argument below is measured with this state; rest_place then sets up its
    // own.
    text_reset();
    text_set_font(s->font);
    text_set_scale(CORNER_SCALE, CORNER_SCALE);
    // The corner's line ends at x 500, short of what stands there.
    const rest_spot rest = rest_place(s, 500.0f - text_width_scaled(s->text) / 2.0f);
    const s32 timer = s->owner_counter;
    f32 k = 0.0f;
    // Three spans: held at the middle until 120, moving for 30 counts, then at rest. The scale is
    // not written in the first span, so it relies on the 0.5 from line_sprite.
    if (timer < 120) {
        s->x = 320;
        s->y = 300;
    } else if (timer < 150) {
        const s32 d = timer - 120;
        s->x = 320.0f + (rest.x - 320.0f) * f32(d) / 30.0f;
        s->y = 300.0f + (rest.y - 300.0f) * f32(d) / 30.0f;
        // Halfway, at d = 15, the scale is 0.4; a fit of 0.8 has by then narrowed scale_x by 0.9,
        // so the squeeze comes in smoothly with the move.
        s->scale_x = s->scale_y = 0.5f - 0.006666f * f32(d);
        k = f32(d) / 30.0f;
        s->scale_x *= 1.0f + (rest.fit - 1.0f) * k;
    } else {
        // Written outright on each step, so the rounding of the move does not remain and the line
        // follows when its room changes.
        s->x = rest.x;
        s->y = rest.y;
        s->scale_y = CORNER_SCALE;
        s->scale_x = CORNER_SCALE * rest.fit;
        k = 1.0f;
    }
    // Goes from 320 to 640 along with the move; the final line's goes from 320 to 0.
    s->squeeze_x = s16(320.0f + 320.0f * k);
    ++s->owner_counter;
    if (fade_done(s)) *status = 0;
}

// The common start of both lines. It returns null when no sprite is free; otherwise the caller
// adds the step and whatever else differs. The position and the 0.5 scale are where both steps
// begin their move.
sprite* line_sprite(const char* text) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->id = SCREEN_ID_FLOOR_LINE;
    s->x = 320;
    s->y = 300;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->scale_x = s->scale_y = 0.5f;
    s->flags |= 0x1001000;
    s->squeeze_x = 320;
    sprite_set_text(s, text);
    return s;
}

} // namespace

// Decides two things that must agree: the size of the name line and the use of the two-number
// world format in stage_title_text.
bool stage_title_big_name() {
    return mode.game_kind == GAME_KIND_STORY ||
           (mode.game_kind == GAME_KIND_PRACTICE && disp_nml_practice_options[0] == 1);
}

void stage_title_text(char out[48]) {
    const s32 lang = banner_language();
    const bool practice = mode.game_kind == GAME_KIND_PRACTICE;
    // Practice is tested first, so a practised floor shows its own number and never gets the
    // ultimate offset.
    s32 n = info.floor;
    if (practice)
        n = screen_course.floor;
    else if (mode.flag & SCREEN_MODE_ULTIMATE)
        n = info.floor + screen_play_stats.ultimate_floor_offset;
    // Zero outside practice, so the course bits can't choose a format there.
    const u32 course = practice ? screen_course.flags : 0;
    s32 format = 0;
    // The world format alone takes two numbers, hence the early return. Both are stored from 0:
    // world_no 0 with world_arg 2 prints 1 and 3.
    if (stage_title_big_name()) {
        std::snprintf(out, 48, stage_title_formats[lang][5], info.world_no + 1, info.world_arg + 1);
        return;
    }
    // The first match wins, so the more special kinds stand first: a floor with both the master
    // and master-extra bits reads "MASTER EX4" and not "MASTER 4".
    if ((mode.flag & SCREEN_MODE_ULTIMATE) || (course & SCREEN_COURSE_ULTIMATE))
        format = 4;
    else if (practice ? (course & SCREEN_COURSE_MASTER_EXTRA)
                      : (mode.flag & SCREEN_MODE_MASTER_EXTRA))
        format = 3;
    else if (practice ? (course & SCREEN_COURSE_MASTER) : (mode.flag & SCREEN_MODE_MASTER))
        format = 2;
    else if (practice ? (course & SCREEN_COURSE_EXTRA) : (mode.flag & SCREEN_MODE_EXTRA))
        format = 1;
    std::snprintf(out, 48, stage_title_formats[lang][format], n);
}

void stage_title_name_line(char out[160]) {
    std::snprintf(out, 160, NAME_LINE, stage_name_text);
}

void screen_stage_title() {
    const bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    // Writes over the shared stage_name_text, which the name line reads at each draw, so the new
    // name outlasts this call.
    if (competition && (stage_id == 784 || stage_id == 785))
        std::snprintf(stage_name_text, sizeof stage_name_text, "%s",
                      stage_id == 784 ? "ROLL MASTER" : "EDGE MASTER");
    // Each sprite is optional: if one can't be allocated, the others are still tried.
    if (sprite* s = sprite_alloc()) {
        s->id = SCREEN_ID_STAGE_TITLE;
        s->x = 320;
        s->y = competition ? 180.0f : 240.0f;
        s->depth = 0.15f;
        s->font = FONT_ASC_72x64;
        s->scale_x = s->scale_y = 0.8f;
        s->r = 255;
        s->g = 255;
        s->b = 0;
        const bool extra_floor = mode.game_kind == GAME_KIND_PRACTICE
                                     ? (screen_course.flags & SCREEN_COURSE_EXTRA) != 0
                                     : (mode.flag & SCREEN_MODE_EXTRA) != 0;
        if (extra_floor) s->add_r = s->add_g = s->add_b = 32;
        s->flags |= 0x1001000;
        s->squeeze_x = 320;
        s->main = title_main;
        s->draw = title_draw;
        char title[48];
        stage_title_text(title);
        sprite_set_text(s, title);
    }
    const s32 lang = banner_language();
    if ((info.flags & SCREEN_INFO_SPECIAL) && !competition) {
        if (sprite* s = line_sprite(stage_title_bonus_text[lang])) {
            s->r = 255;
            s->g = 128;
            s->b = 0;
            s->main = bonus_line_main;
        }
    }
    if ((info.flags & SCREEN_INFO_FINAL_FLOOR) && mode.game_kind != GAME_KIND_PRACTICE) {
        if (sprite* s = line_sprite(stage_title_final_text[lang])) {
            s->main = screen_final_line_main;
            s->draw = screen_final_line_draw;
        }
    }
}

// Steps the final line. It doesn't touch position or scale before count 120, so a sprite made
// elsewhere must start at 320, 300 with scale 0.5 to move without a jump.
void screen_final_line_main(u8* status, sprite* s) {
    const s32 timer = s->owner_counter;
    static const u8 colours[3][3] = {{0, 208, 0}, {0, 0, 224}, {255, 192, 0}};
    const u8* c = colours[mode.course == 0 ? 0 : mode.course == 1 ? 1 : 2];
    s32 rgb[3] = {c[0], c[1], c[2]};
    if (timer >= 150) {
        // One pulse lasts 128 counts, as 128 * 512 is a full turn. At its peak, count 182, about
        // 64 is added to each channel: 0, 208, 0 becomes 64, 255, 64, with the clamp stopping
        // green from wrapping in the u8.
        const s32 pulse = s32(64.0f * ang_sin(u16((timer - 150) * 512)));
        for (s32& v : rgb)
            v = std::clamp(v + pulse, 0, 255);
    }
    s->r = u8(rgb[0]);
    s->g = u8(rgb[1]);
    s->b = u8(rgb[2]);
    s->alpha = fade_alpha(s);
    const bool alone = mode.players_in_play == 1;
    // Alone, the line rests under the screen's middle, on the floor frame's
    // row: clear of the bar.
    const rest_spot rest = alone ? rest_place(s, 320.0f) : rest_spot{140.0f, 242.0f, 1.0f};
    const f32 fit = rest.fit;
    f32 k = 0.0f;
    if (timer >= 120 && timer < 150) {
        const s32 d = timer - 120;
        if (alone) {
            s->x = 320.0f + (rest.x - 320.0f) * f32(d) / 30.0f;
            s->y = 300.0f + (rest.y - 300.0f) * f32(d) / 30.0f;
        } else {
            // These steps land on the fixed spot above: 320 - 6 * 30 = 140 and 300 - 1.933333 * 30
            // = 242.
            s->x = 320.0f - 6.0f * f32(d);
            s->y = 300.0f - 1.933333f * f32(d);
        }
        s->scale_x = s->scale_y = 0.5f - 0.006666f * f32(d);
        k = f32(d) / 30.0f;
        s->scale_x *= 1.0f + (fit - 1.0f) * k;
    } else if (timer >= 150) {
        s->x = rest.x;
        s->y = rest.y;
        s->scale_y = CORNER_SCALE;
        s->scale_x = CORNER_SCALE * fit;
        k = 1.0f;
    }
    s->squeeze_x = s16(320.0f - 320.0f * k);
    ++s->owner_counter;
    if (fade_done(s)) *status = 0;
}

// Letters fly in until count 120; from 121 the line is drawn whole, ready for the move.
void screen_final_line_draw(sprite* s) {
    text_from_sprite(s);
    const f32 hw = f32(s32(text_width_scaled(s->text) / 2.0f));
    const f32 hh = f32(s32(64.0f * s->scale_y / 2.0f));
    const s32 timer = s->owner_counter;
    text_set_alpha(s->alpha);
    if (timer >= 121) {
        text_set_pos(s->x - hw, s->y - hh);
        text_draw_string(s->text);
        return;
    }
    f32 pen = s->x - hw;
    s32 j = 0;
    for (const char* c = s->text; *c; ++j) {
        char ch[3];
        c += take_char(c, ch);
        text_set_scale(s->scale_x, s->scale_y);
        const f32 w = f32(s32(text_height_scaled(ch)));
        if (timer / 10 >= j) {
            // Letter j starts at count 10 * j and settles within 10. At count 25 letter 2 has f =
            // 0.5 and is 3.5 times its size, sideways because its index is even; odd letters are
            // stretched upwards.
            const f32 f = std::min(f32(timer - 10 * j) / 10.0f, 1.0f);
            const f32 grow = 1.0f + 5.0f * (1.0f - f);
            const bool wide = j % 2 == 0;
            const f32 sx = wide ? s->scale_x * grow : s->scale_x;
            const f32 sy = wide ? s->scale_y : s->scale_y * grow;
            text_set_scale(sx, sy);
            // Half of the extra size is taken off the position, so the letter shrinks about its
            // resting middle. An odd letter at f = 0.5 and scale 0.5 is 80 taller and drawn 40
            // higher.
            const f32 extra_w = wide ? w * (grow - 1.0f) : 0.0f;
            const f32 extra_h = wide ? 0.0f : 64.0f * s->scale_y * (grow - 1.0f);
            text_set_alpha(s->alpha * f);
            text_set_pos(pen - extra_w / 2.0f, s->y - hh - extra_h / 2.0f);
            text_draw_string(ch);
        }
        pen += w;
    }
}
