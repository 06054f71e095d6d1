/*
 * Spawns the sprites for split-screen dividers, finish badges, the result screen, the save windows
 * and the retry question. Each public call takes sprites from the pool, puts their state in the
 * owner slots and hands them to main and draw callbacks that run on their own from then on. The
 * prompts only show a choice: they read mode.cursor, mode.timer and mode.flag and never write
 * them. When the pool is full, the piece concerned is simply left out.
 */
#include "screens/screen_result.h"

#include "ball/camera.h"
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "core/util/game_text.h"
#include "render/bitmap.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_quad.h"
#include "stage/course.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>

// Gives the number of continues to show. Unset, the line shows 0; an answer below 0 when the
// question opens leaves the line out.
s32 (*screen_retry_count_hook)() = nullptr;

// This and the tables below are indexed by banner_language(), so all must keep one order: English,
// German, French, Spanish, Italian, Japanese.
const char* const screen_save_question[6] = {
    "Save Game Data", "Speichern",        "Sauvegarder",
    "Guardar",        "Salva dati gioco", game_text<"ゲームデータをセーブしますか？">};
const char* const screen_ultimate_question[6] = {
    "Do you wish to save\nUltimate Data?",
    game_text<"Möchtest du deine Daten\nim Ultimativen Level speichern?">,
    "Sauvegarder la progression\ndu niveau Ultime?",
    game_text<"¿Deseas guardar tus datos\nen el nivel Supremo?">,
    "Vuoi salvare i progressi di\ngioco del livello Supremo?",
    game_text<"てつじんデータをセーブしますか？">};
const char* const screen_retry_text[6] = {
    "RETRY?",   game_text<"ERNEUT?">,     game_text<"RÉESSAYER?">, game_text<"¿REINT?">,
    "RIPROVA?", game_text<"やりなおす？">};
const char* const screen_quit_text[6] = {
    "QUIT", "SPIELENDE", "QUITTER", "SALIR DEL JUEGO", "ESCI", game_text<"ゲームをやめる">};
const char* const screen_ultimate_label[6] = {"Save?",     "GER Save?", "FRA Save?",
                                              "SPA Save?", "ITA Save?", "JP Save?"};
const char* const screen_yes_text[6] = {
    "YES", "JA", "OUI", game_text<"SÍ">, game_text<"SÌ">, game_text<"はい">};
const char* const screen_no_text[6] = {"NO", "NEIN", "NON", "NO", "NO", game_text<"いいえ">};
const char* const screen_continues_text[6] = {"Continue(s):%d", "Fortsetzg.(en):%d",
                                              "Continuer : %d", game_text<"Continuación:%d">,
                                              "Credito/i: %d",  game_text<"のこりかいすう:%d">};

namespace {

constexpr u32 DIVIDER_BITMAP = 0x00e;
constexpr u32 WHITE_BITMAP = 0x060;
constexpr u32 PLACES_BITMAP = 0x608;
constexpr u32 RESULT_BITMAP = 0x609;
constexpr u32 BANANA_BITMAP = 0x00b;
constexpr u32 PANEL_BITMAP = 0x05c;
constexpr const char* BRACKETS = game_text<"［      ］">;

// The place rectangles of the finish badge, in texels.
constexpr s32 place_rects[3][4] = {{0, 0, 160, 32}, {0, 32, 128, 32}, {160, 0, 128, 32}};

f32 grow_alpha(f32 a) {
    // Each call closes a tenth of the remaining gap: 0, 0.1, 0.19, 0.271 and so on, nearing 1
    // without passing it.
    return a + 0.1f * (1.0f - a);
}

void view_centre(s32 i, f32* x, f32* y) {
    // Viewports are fractions of a 640 x 480 screen: a view at x 0 with width 0.5 has its centre
    // at 160.
    const camera& c = camera_pool[std::clamp(i, 0, CAMERA_COUNT - 1)];
    *x = 640.0f * (c.viewport_x + c.viewport_w / 2.0f);
    *y = 480.0f * (c.viewport_y + c.viewport_h / 2.0f);
}

// A player's view on the screen (the whole screen without a camera).
void view_box(s32 i, f32* x0, f32* y0, f32* x1, f32* y1) {
    const camera& c = camera_pool[std::clamp(i, 0, CAMERA_COUNT - 1)];
    *x0 = 640.0f * c.viewport_x;
    *y0 = 480.0f * c.viewport_y;
    *x1 = *x0 + 640.0f * c.viewport_w;
    *y1 = *y0 + 480.0f * c.viewport_h;
}

// Cuts an upright quad anchored at its centre, drawn w x h, to the box
// (x0, y0)-(x1, y1): its picture is cut with it, the part inside keeping
// its place. False when nothing of it is inside.
bool clip_quad(sprite_quad* q, f32 w, f32 h, f32 x0, f32 y0, f32 x1, f32 y1) {
    if (w <= 0.0f || h <= 0.0f) return false;
    // A quad 40 wide centred on x 10 spans -10 to 30. Cut at x 0 it loses its left quarter: u_left
    // moves a quarter of the way in, scale_x falls to 0.75 of itself and the centre moves to 15.
    const f32 l = q->x - 0.5f * w, t = q->y - 0.5f * h;
    const f32 cl = std::max(l, x0), cr = std::min(l + w, x1);
    const f32 ct = std::max(t, y0), cb = std::min(t + h, y1);
    if (cr <= cl || cb <= ct) return false;
    const f32 du = q->u_right - q->u_left, dv = q->v_bottom - q->v_top;
    // The old left and top are kept because the right and bottom edges are worked out from them
    // after they have been overwritten.
    const f32 u = q->u_left, v = q->v_top;
    q->u_left = u + du * (cl - l) / w;
    q->u_right = u + du * (cr - l) / w;
    q->v_top = v + dv * (ct - t) / h;
    q->v_bottom = v + dv * (cb - t) / h;
    q->scale_x *= (cr - cl) / w;
    q->scale_y *= (cb - ct) / h;
    q->x = 0.5f * (cl + cr);
    q->y = 0.5f * (ct + cb);
    return true;
}

bool fourth_view_filmed() {
    const camera& c = camera_pool[3];
    // An active camera with an empty viewport does not count as filming the quarter.
    return camera_status(3) == CAMERA_ON && c.viewport_w > 0.0f && c.viewport_h > 0.0f;
}

void separate_draw(sprite* s) {
    sprite_quad q = screen_quad(DIVIDER_BITMAP, 320, 240, s);
    q.scale_x = s->scale_x;
    q.scale_y = s->scale_y;
    q.u_left = s->u_left;
    q.v_top = s->v_top;
    q.u_right = s->u_right;
    q.v_bottom = s->v_bottom;
    const s32 players = mode.player_count;
    if (players < 2 || players > 4) return;
    // Three players in four views: the bottom-right quarter is no player's.
    // Unless a camera films it (the game's overview of the balls), it stays
    // black as the layout's picture on the menu shows it, behind the cross.
    if (players == 3 && mode.split_layout == 3 && !fourth_view_filmed())
        screen_quad_box(WHITE_BITMAP, 480.0f, 360.0f, 320.0f, 240.0f, 0, 0, 0, 1.0f,
                        s->depth + 1.0f, s);
    // The copy is taken before q is moved and shortened for three players, so the bar across keeps
    // its full size in every layout.
    sprite_quad across = q;
    across.angle = 49152;
    sprite_put_quad(&across);
    if (players == 2) return;
    if (players == 3 && mode.split_layout != 3) {
        // With three players one half of the screen is a single view, so the upright bar is
        // shortened and shifted towards the half that is split: up for layout 2, down otherwise.
        q.y = mode.split_layout == 2 ? 40.0f : 440.0f;
        q.scale_y *= 0.6f;
    }
    sprite_put_quad(&q);
}

sprite* divider() {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    // No position is set, because separate_draw places its quads round (320, 240) itself and takes
    // only scale, picture edges, depth and flags from the sprite.
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = DIVIDER_BITMAP;
    s->depth = 400.0f;
    s->scale_x = 1.0f;
    s->scale_y = 80.0f;
    s->draw = separate_draw;
    sprite_set_text(s, "separate");
    return s;
}

void ranking_main(u8*, sprite* s) {
    // Phase 0 zooms the badge in as the counter runs down from 15: at 14 the scale is 3.8 and
    // alpha about 0.07, at 0 they are 1 and almost 1. Phase 1 then lasts for the rest of the
    // sprite's life, and the same counter times the glints.
    s32& phase = s->owner.words[1];
    if (s->owner_counter > 0) --s->owner_counter;
    const s32 timer = s->owner_counter;
    if (phase == 0) {
        s->scale_x = s->scale_y = 1.0f + 0.2f * f32(timer);
        s->alpha = 0.066666f * f32(15 - timer);
        if (timer == 0) phase = 1;
        return;
    }
    if (timer > 0) {
        // 15 * 2184 is just under 32768, half a turn, so the sine rises and falls once over a
        // glint without going negative.
        const u8 g = u8(std::max(0.0f, 255.0f * ang_sin(u16(timer * 2184))));
        s->add_r = s->add_g = s->add_b = g;
    } else {
        s->add_r = s->add_g = s->add_b = 0;
        // At rest, each frame has a chance of about 3 in 100 to start a glint, which makes one
        // roughly every 33 frames.
        if (f32(game_rand()) / 2147483648.0f < 0.03f) s->owner_counter = 15;
    }
}

void ranking_draw(sprite* s) {
    // The clamp keeps the index inside place_rects whatever the owner slot holds.
    const s32 place = std::clamp(s->owner.words[0], 1, 3) - 1;
    const f32 tw = f32(bitmap_width(PLACES_BITMAP)), th = f32(bitmap_height(PLACES_BITMAP));
    if (tw <= 0 || th <= 0) return;
    const s32* r = place_rects[place];
    sprite_quad q = screen_quad(PLACES_BITMAP, s->x, s->y, s);
    // Texels become fractions of the picture: if it were 320 wide, the third rectangle would run
    // from u 0.5 to 0.9.
    q.u_left = f32(r[0]) / tw;
    q.v_top = f32(r[1]) / th;
    q.u_right = f32(r[0] + r[2]) / tw;
    q.v_bottom = f32(r[1] + r[3]) / th;
    // The quad is as big as the whole picture times its scale.
    q.scale_x = s->scale_x * f32(r[2]) / tw;
    q.scale_y = s->scale_y * f32(r[3]) / th;
    q.angle = s->angle;
    // The badge zooms in from four times its size, its see-through panel
    // wider than a quarter of the screen: it is cut to its player's view.
    if (q.angle == 0) {
        f32 x0, y0, x1, y1;
        view_box(s->owner.words[2], &x0, &y0, &x1, &y1);
        // tw * q.scale_x comes to the rectangle's width times the sprite's scale, 640 for first
        // place at scale 4. clip_quad can cut only upright quads, so a turned badge is drawn
        // whole.
        if (!clip_quad(&q, tw * q.scale_x, th * q.scale_y, x0, y0, x1, y1)) return;
    }
    screen_quad_colour(&q, s->r, s->g, s->b, s->alpha);
    screen_quad_add(&q, s->add_r, s->add_g, s->add_b);
    sprite_put_quad(&q);
}

void bonus_count_main(u8*, sprite* s) {
    const s32 i = std::clamp(s->owner.words[0], 0, BALL_SLOTS - 1);
    // Printed anew at every update, so the figure follows finish_bonus while it changes; 7 shows
    // as 007.
    sprite_printf(s, "%03d", ball_pool[i].finish_bonus);
}

// --- "Save?" windows ---

constexpr f32 OPEN_STEP = 0.13333334f;

void save_main(u8* status, sprite* s) {
    // State 1 waits for the decision, state 2 holds the window until the timer is down to 7, and
    // state 3 folds it away. The tests for 1 and 2 exclude each other, so a decision and the start
    // of folding never fall in the same update.
    s32& state = s->owner.words[0];
    f32& angle = s->owner.floats[3];
    f32& speed = s->owner.floats[4];
    f32 target = 1.0f;
    if (state == 0) state = 1;
    if (state == 1) {
        if (mode.flag & SCREEN_MODE_DECIDED) {
            state = 2;
            const f32 r = f32(game_rand()) / 2147483648.0f;
            // The decision knocks the window to a random side with a push of 1024 to 2048 angle
            // units.
            const f32 kick = 1024.0f * (1.0f + r);
            speed += (game_rand() & 1) ? kick : -kick;
        }
    } else if (state == 2) {
        if (f32(mode.timer) < 7.5f) state = 3;
    }
    if (state == 3) target = 0.0f;
    // A damped pendulum: the sine pulls the angle back to 0 and a tenth of the speed is lost each
    // update. From rest, a push of 1024 gives a speed of 921.6, a first swing of about 5 degrees.
    // Without a push a window hanging at 0 stays still.
    speed = (speed - 1280.0f * ang_sin(u16(s32(angle)))) * 0.9f;
    angle += speed;
    // scale_y holds how far the window is open, 0 to 1. Opening or folding takes eight updates:
    // seven steps reach 0.933 and the eighth is held at the target.
    f32& p = s->scale_y;
    if (p < target)
        p = std::min(p + OPEN_STEP, target);
    else if (p > target)
        p = std::max(p - OPEN_STEP, target);
    // The sprite ends only once it is fully folded, so the closing movement is seen to its end.
    if (state == 3 && p <= 0.0f) *status = 0;
}

// Where a point of the window goes as the window swings and unfolds.
struct swing {
    f32 cx, cy, sx, sy, s, c;
    s16 angle;
    void at(f32 x, f32 y, f32* ox, f32* oy) const {
        // The offset from the centre is scaled first and turned afterwards, so the window shrinks
        // along its own axes and not along the screen's.
        const f32 dx = (x - cx) * sx, dy = (y - cy) * sy;
        *ox = cx + dx * c - dy * s;
        *oy = cy + dx * s + dy * c;
    }
};

void save_text(const swing& w, f32 x, f32 y, const char* str) {
    f32 ox, oy;
    // Only the line's position is moved here. The matching letter scale and angle must already be
    // in the text state, or the words would not turn with the window.
    w.at(x, y, &ox, &oy);
    text_set_pos(ox, oy);
    text_draw_string(str);
}

constexpr f32 SAVE_BACKING_ALPHA = 0.75f;

void save_draw(sprite* s, bool ultimate) {
    const f32 p = s->scale_y;
    if (!(p > 0.0f)) return;
    const s32 lang = banner_language();
    swing w{};
    w.cx = s->x;
    w.cy = s->y;
    // The width opens from half while the height opens from nothing: at p 0.5 they are 0.75 and
    // 0.5. On a wide screen the width is cut by a further quarter to keep the proportions.
    w.sx = 0.5f * (1.0f + p) * (mode.widescreen ? 0.75f : 1.0f);
    w.sy = p;
    w.angle = s16(s32(s->owner.floats[3]));
    ang_sin_cos(w.angle, &w.s, &w.c);
    const char* question = ultimate ? screen_ultimate_question[lang] : screen_save_question[lang];
    bool show_question = true;
    // With an unknown level the panel and both answers still appear, only the question is missing,
    // and the report is repeated at every draw.
    if (ultimate && !ultimate_state_known(u32(screen_play_stats.ultimate_level))) {
        OSReport("Unknown ultimate level: %d", screen_play_stats.ultimate_level);
        show_question = false;
    }
    // The panel.
    text_reset();
    // This first setup is for measuring alone. Its font and spacing must equal those set again
    // before the drawing, or the panel would not fit the words.
    text_set_font(FONT_ASC_24x24);
    text_set_char_spacing(4);
    text_set_flags(TEXT_PROPORTIONAL);
    // The measure leaves out the gaps between the characters, which the
    // drawn line takes: a long question (the Japanese one) would stand out
    // of a panel made to its bare glyphs.
    const f32 gaps = text.char_spacing * f32(std::max(text_max_line_chars(question) - 1, 0));
    // text_height is used here as the extent along the line. A question measuring 400 with gaps of
    // 60 gets a panel 492 wide; short ones keep 320.
    const f32 wf = ultimate ? 480.0f : std::max(320.0f, 32.0f + text_height(question) + gaps);
    const f32 bw = f32(bitmap_width(PANEL_BITMAP)), bh = f32(bitmap_height(PANEL_BITMAP));
    if (bw > 0 && bh > 0) {
        // A dark backing first: the window stands over a scene still drawn
        // (the name entry's letter balls), which would show through the
        // light panel and swallow the dim answer.
        bitmap_param_reset();
        // A larger depth lies further back: the backing at +0.02, the panel at +0.01, and the
        // words in front of both. Backing and panel share scale and angle so that their edges
        // coincide as they swing.
        bitmap_set_offset(s->x, s->y);
        bitmap_set_color4(255, 0, 0, 0);
        bitmap_set_alpha(SAVE_BACKING_ALPHA);
        bitmap_set_depth(s->depth + 0.02f);
        bitmap_set_scale(wf / bw * w.sx, 112.0f / bh * w.sy);
        bitmap_set_angle(w.angle);
        bitmap_draw(PANEL_BITMAP);
        bitmap_param_reset();
        bitmap_set_offset(s->x, s->y);
        bitmap_set_alpha(0.2f);
        bitmap_set_depth(s->depth + 0.01f);
        bitmap_set_scale(wf / bw * w.sx, 112.0f / bh * w.sy);
        bitmap_set_angle(w.angle);
        bitmap_draw(PANEL_BITMAP);
    }
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_shadow_on();
    text_set_char_spacing(4);
    text_set_flags(TEXT_PROPORTIONAL);
    text_set_depth(0.1f);
    text_set_align(4);
    text_set_scale(w.sx, w.sy);
    text_set_angle(w.angle);
    text_set_color(0xef9a00);
    if (show_question) save_text(w, s->x, s->y - (ultimate ? 18.0f : 24.0f), question);
    text_outline_on();
    const bool decided = (mode.flag & SCREEN_MODE_DECIDED) != 0;
    for (s32 value = 0; value < 2; ++value) {
        // The loop value is the answer's number in mode.cursor, 0 for YES on the left and 1 for NO
        // on the right.
        const f32 x = s->x + (value == 0 ? -64.0f : 64.0f);
        const char* word = value == 0 ? screen_yes_text[lang] : screen_no_text[lang];
        if (value == mode.cursor) {
            // Before the decision the glow is a triangle wave over 60 frames: 0 at frame 0, about
            // half at 15, full at 30 and back. Afterwards it flashes at full for one frame in
            // four.
            u32 g;
            if (decided)
                g = frame_counter % 4 == 0 ? 255 : 0;
            else
                g = u32(255.0f * (1.0f - std::fabs(2.0f * f32(frame_counter % 60) / 60.0f - 1.0f)));
            text_set_color(0xffff00);
            text_set_add_color(g << 16 | g << 8 | g);
            save_text(w, x, s->y + 24.0f, BRACKETS);
            save_text(w, x, s->y + 24.0f, word);
        } else {
            text_set_color(0x7f7f00);
            text_set_add_color(0);
            save_text(w, x, s->y + 24.0f, word);
        }
    }
    // Cleared so that the glow does not carry over into text drawn later.
    text_set_add_color(0);
}

void save_draw_plain(sprite* s) {
    save_draw(s, false);
}
void save_draw_ultimate(sprite* s) {
    save_draw(s, true);
}

void save_window(bool ultimate) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->x = 320;
    s->y = 240;
    s->depth = 0.1f;
    // The window starts folded, and save_draw shows nothing until save_main has opened it a step.
    s->scale_y = 0.0f;
    s->owner.words[0] = 0;
    s->main = save_main;
    s->draw = ultimate ? save_draw_ultimate : save_draw_plain;
    sprite_set_text(s, ultimate ? screen_ultimate_label[banner_language()] : "Save?");
}

// --- "RETRY?" ---

void retry_fade_main(u8*, sprite* s) {
    s->alpha = grow_alpha(s->alpha);
}

void retry_count_main(u8*, sprite* s) {
    s->alpha = grow_alpha(s->alpha);
    const s32 n = screen_retry_count_hook ? screen_retry_count_hook() : 0;
    // The text is rebuilt at every update, so a count that changes while the question stands is
    // shown at once.
    sprite_printf(s, screen_continues_text[banner_language()], n);
    s->outline_alpha = s->alpha;
}

// YES, NO and QUIT: their places, colours and the room each has across
// the screen (YES and NO share a row, QUIT has one of its own).
struct retry_item {
    f32 x, y;
    u8 r, g, b;
    f32 room;
};
constexpr retry_item retry_items[3] = {
    {160, 260, 140, 255, 255, 280}, {480, 260, 255, 160, 190, 280}, {320, 340, 255, 255, 255, 580}};
constexpr f32 RETRY_ITEM_SCALE = 0.8f;
constexpr f32 RETRY_TITLE_ROOM = 580.0f;

// The chosen answer stands in its own colour and pulses gently; the others
// are drawn at half colour. A pulse that whitens the colour would hide the
// choice: YES is nearly white already and QUIT is white.
void retry_item_main(u8*, sprite* s) {
    s->alpha = grow_alpha(s->alpha);
    const retry_item& it = retry_items[std::clamp(s->owner.words[0], 0, 2)];
    const bool selected = s->owner.words[0] == mode.cursor;
    const u8 half = selected ? 1 : 2;
    // The colour is always taken afresh from the table, so halving never builds up and a word
    // regains its full colour when chosen. NO dims from 255, 160, 190 to 127, 80, 95.
    s->r = u8(it.r / half);
    s->g = u8(it.g / half);
    s->b = u8(it.b / half);
    u8 grey = 0;
    // Once the timer runs, the chosen word flashes by 128 for one frame in four. Until then it
    // swells between 0 and 48 over 64 frames, as 64 * 1024 is a full turn.
    if (selected && mode.timer >= 1)
        grey = mode.timer % 4 == 0 ? 128 : 0;
    else if (selected)
        grey = u8(48.0f * 0.5f * (1.0f + ang_sin(u16(frame_counter * 1024))));
    s->add_r = s->add_g = s->add_b = grey;
}

// A word narrowed to its room when it is wider there (Spanish QUIT).
f32 fitted_scale(const char* str, u8 font, f32 scale, f32 room) {
    // This overwrites the shared text state, so it belongs in the setup of a sprite and not in the
    // middle of drawing.
    text_reset();
    text_set_font(font);
    const f32 m = scale * text_height(str);
    // A word measuring 900 at scale 0.8 takes 720; with room for 580 the result is about 0.64.
    // Callers use it for the width alone, so the letters keep their height.
    return m > room ? scale * room / m : scale;
}

sprite* retry_text(f32 x, f32 y, u8 font, u8 r, u8 g, u8 b) {
    sprite* s = screen_text_sprite(x, y, font, r, g, b);
    if (!s) return nullptr;
    s->flags |= SPRQ_SQUEEZE;
    s->squeeze_x = 320;
    return s;
}

} // namespace

save_window_view screen_save_window(const sprite* s) {
    // These are the slots save_main works in: state, angle, speed and openness. The sprite must be
    // a save window, since other sprites here use the same slots differently.
    return {s->owner.words[0], s->owner.floats[3], s->owner.floats[4], s->scale_y};
}

void screen_separate() {
    divider();
}

void screen_ranking(ball* b) {
    if (!b) return;
    const s32 place = b->finish_order;
    // Only the first three places have a picture; any other finish gets no badge.
    if (place < 1 || place > 3) return;
    sprite* s = sprite_alloc();
    if (!s) return;
    f32 x, y;
    // The player's number is the ball's distance from the start of the pool, so b must point into
    // ball_pool.
    view_centre(s32(b - ball_pool), &x, &y);
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = PLACES_BITMAP;
    s->x = x;
    s->y = y - 25.0f;
    s->align = 4;
    s->owner.words[0] = place;
    s->owner.words[2] = s32(b - ball_pool); // whose view
    // ranking_main's fade formula counts from 15, so another start value would need its alpha
    // factors changed too.
    s->owner_counter = 15;
    s->scale_x = s->scale_y = 4.0f;
    s->alpha = 0.0f;
    s->main = ranking_main;
    s->draw = ranking_draw;
    sprite_set_text(s, "ranking");
}

void screen_result() {
    divider();
    if (sprite* s = sprite_alloc()) {
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = RESULT_BITMAP;
        s->x = 320;
        s->y = 240;
        s->align = 4;
        sprite_set_text(s, "result");
    }
    // The limit by CAMERA_COUNT matters because view_centre clamps its index: players beyond it
    // would be stacked on the last view.
    for (s32 i = 0; i < mode.player_count && i < CAMERA_COUNT; ++i) {
        f32 cx, cy;
        view_centre(i, &cx, &cy);
        if (sprite* s = sprite_alloc()) {
            s->kind = SPRITE_KIND_BITMAP;
            s->bitmap_id = BANANA_BITMAP;
            s->x = cx - 40.0f;
            s->y = cy - 69.0f;
            s->align = 4;
            s->scale_x = s->scale_y = 0.3f;
            sprite_set_text(s, "result banana.pic");
        }
        if (sprite* s = sprite_alloc()) {
            s->font = FONT_ASC_24x24;
            s->align = 4;
            s->r = 255;
            s->g = 191;
            s->b = 0;
            s->x = cx + 20.0f;
            s->y = cy - 65.0f;
            // The player's number, by which bonus_count_main finds the ball to read.
            s->owner.words[0] = i;
            s->main = bonus_count_main;
            sprite_set_text(s, "000");
        }
    }
}

void screen_save_prompt() {
    save_window(false);
}

void screen_save_prompt_b() {
    save_window(true);
}

void screen_retry() {
    const s32 lang = banner_language();
    if (sprite* s = retry_text(320, lang == 2 ? 64.0f : 50.0f, FONT_ASC_72x64, 255, 200, 0)) {
        // Language 2 is French, whose title starts narrower and stands lower than the rest.
        s->scale_x = fitted_scale(screen_retry_text[lang], FONT_ASC_72x64,
                                  lang == 2 ? 0.85f : 1.0f, RETRY_TITLE_ROOM);
        s->main = retry_fade_main;
        sprite_set_text(s, screen_retry_text[lang]);
    }
    // The count only where the game counts something: practice, which
    // asks this question, has no continues.
    const bool counted = !screen_retry_count_hook || screen_retry_count_hook() >= 0;
    // Without a hook the line is shown; a hook answering below 0 leaves it out.
    if (sprite* s = counted ? retry_text(576, 98, FONT_ASC_24x24, 255, 226, 128) : nullptr) {
        s->align = 7;
        s->scale_x = s->scale_y = 0.6666667f;
        s->flags |= TEXT_OUTLINE;
        s->shadow_colour = 0x604000;
        s->outline_alpha = 0.0f;
        s->main = retry_count_main;
        // Run once by hand so that the text is there before the first regular update. It also
        // raises both alphas a step, so they are set back to 0 afterwards and the fade starts from
        // nothing.
        retry_count_main(nullptr, s);
        s->alpha = 0.0f;
        s->outline_alpha = 0.0f;
    }
    for (s32 i = 0; i < 3; ++i) {
        const retry_item& it = retry_items[i];
        const char* word = i == 0 ? screen_yes_text[lang] : i == 1 ? screen_no_text[lang]
                                                                   : screen_quit_text[lang];
        sprite* s = retry_text(it.x, it.y, FONT_ASC_72x64, it.r, it.g, it.b);
        if (!s) continue;
        s->scale_y = RETRY_ITEM_SCALE;
        s->scale_x = fitted_scale(word, FONT_ASC_72x64, RETRY_ITEM_SCALE, it.room);
        // The item's number is what retry_item_main compares with mode.cursor: 0 YES, 1 NO, 2
        // QUIT. It must be set before the call below.
        s->owner.words[0] = i;
        s->owner_counter = 0;
        s->main = retry_item_main;
        sprite_set_text(s, word);
        // Gives the word its chosen or dimmed colour from the start; the alpha this call adds is
        // taken back on the next line.
        retry_item_main(nullptr, s);
        s->alpha = 0.0f;
    }
}
