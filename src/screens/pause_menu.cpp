// The pause menu's picture: a shade over the screen, the panel, the items of
// the menu kind with the cursor item lit, the Guide's ON/OFF pair, and the
// pausing player's face as the cursor. It follows the menu's state; the
// sprite's parameter 1 is the state the menu logic sets.
#include "core/math/math_angle.h"
#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "render/capture.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/face_icon.h"
#include "screens/pause.h"
#include "screens/screen_quad.h"

#include <cmath>

// Creates, animates and draws the pause menu from the shared pause_state. screen_pause_menu makes
// one sprite that starts above the screen with pause_menu_draw as its callback, and
// pause_menu_step then moves it and fades the shade according to the state in its first owner
// word. Draw and step also share the sprite's scale fields, which serve here as row offsets: the
// draw stores the cursor row's offset in scale_x, the step eases scale_y towards it, and the next
// draw places the face at scale_y.
const s32 pause_item_counts[PAUSE_MENU_KINDS] = {3, 4, 6, 4, 4, 4, 6, 3};

namespace {

// The values index the rows of item_texts, so both must keep the same order.
enum item : s32 {
    ITEM_CONTINUE,
    ITEM_HOWTO,
    ITEM_EXIT,
    ITEM_VIEW,
    ITEM_RETRY,
    ITEM_STAGE_SELECT,
    // Differs from ITEM_STAGE_SELECT only in its Italian and Japanese texts.
    ITEM_STAGE_SELECT_STORY,
    ITEM_SAVE_REPLAY,
    ITEM_GUIDE,
    ITEM_SAVE_DATA,
    ITEM_KINDS,
};

// The columns are languages 0 to 5: English, German, French, Spanish, Italian, Japanese.
const char* const item_texts[ITEM_KINDS][6] = {
    {"Continue game", "Weiterspielen", "Continuer", "Sigue Juego", "Continua partita",
     game_text<"ゲームをつづける">},
    {"How to play", "Spielregeln", "Comment jouer", game_text<"Cómo jugar ">, "Come giocare",
     game_text<"あそびかた">},
    {"Exit game", "Spielende", "Quitter", "Salir ju.", "Esci", game_text<"ゲームをおわる">},
    {"View stage", "Level sehen", "Voir niveau", "Ver fase", "Guarda fase",
     game_text<"ステージをみわたす">},
    {"Retry", "Erneut", game_text<"Réessayer">, "Reint", "Riprova", game_text<"リトライ">},
    {"Stage select", "Levelwahl", "Choix niveau", "Elegir Fase ", "Scelta fase",
     game_text<"ステージをえらぶ">},
    {"Stage select", "Levelwahl", "Choix niveau", "Elegir Fase ", "Scelta livello",
     game_text<"ステージセレクトへ">},
    {"Save replay", "Wiederh. speich.", "Sauv. Replay", game_text<"Guardar repetición">,
     "Salva replay", game_text<"リプレイをセーブ">},
    {"Guide", "Info", "Guide", game_text<"Guía">, "Guida", game_text<"ガイド">},
    {"Save Game Data", "Speichern", "Sauvegarder", "Guardar", "Salva dati gioco",
     game_text<"ゲームデータをセーブ">},
};

// The sixteen lists: the menu kind, then the same with the replay flag.
constexpr s32 NO_ITEM = -1;
// The row is the menu kind, plus 8 with the replay flag; the filled entries of both rows must
// match pause_item_counts. Short rows need NO_ITEM written out, because an omitted entry would be
// 0, which is ITEM_CONTINUE. The replay rows differ in two places: row 10 (kind 2) has Save replay
// instead of View stage, and row 14 (kind 6) uses the plain stage select item.
const s32 item_lists[16][PAUSE_MAX_ITEMS] = {
    {ITEM_CONTINUE, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_VIEW, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_VIEW, ITEM_HOWTO, ITEM_STAGE_SELECT, ITEM_EXIT},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_GUIDE, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_SAVE_DATA, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_VIEW, ITEM_HOWTO, ITEM_STAGE_SELECT_STORY, ITEM_EXIT},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_EXIT, NO_ITEM, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_VIEW, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_SAVE_REPLAY, ITEM_HOWTO, ITEM_STAGE_SELECT, ITEM_EXIT},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_GUIDE, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_SAVE_DATA, ITEM_HOWTO, ITEM_EXIT, NO_ITEM, NO_ITEM},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_VIEW, ITEM_HOWTO, ITEM_STAGE_SELECT, ITEM_EXIT},
    {ITEM_CONTINUE, ITEM_RETRY, ITEM_EXIT, NO_ITEM, NO_ITEM, NO_ITEM},
};

constexpr u32 SHADE_BITMAP = 96; // group 0: plain white
constexpr u32 PANEL_SMALL = 92;  // up to 3 items
constexpr u32 PANEL_MEDIUM = 93; // 4 or 5 items
constexpr u32 PANEL_LARGE = 94;  // 6 items
// Smaller depths lie in front: text at 0.004, face at 0.005, panel at 0.006 and shade at 0.007.
constexpr f32 MENU_DEPTH = 0.005f;
constexpr f32 SHADE_DEPTH_WHITE = 0.001f;
constexpr u8 MENU_FONT = FONT_ASC_24x24;

s32& state(sprite* s) {
    return s->owner.words[0];
}

// The height the menu glides to: above the screen for state 0 or less, the middle for states 1 to
// 4, below the screen for fading and how-to.
f32 place_of(s32 st) {
    if (st <= 0) return -128.0f;
    if (st <= PAUSE_MENU_GAME_OVER) return 240.0f;
    return 608.0f;
}

// Row offset from the panel's centre. Three rows give -48, -12 and 24; each row fewer shifts the
// list down by 18, so two rows give -30 and 6 and stay centred on -12.
f32 item_offset(s32 count, s32 i) {
    if (count >= 6) return -90.0f + 30.0f * f32(i);
    if (count == 5) return -72.0f + 30.0f * f32(i);
    if (count == 4) return -66.0f + 36.0f * f32(i);
    return -48.0f + 36.0f * f32(i) + 18.0f * f32(3 - count);
}

u32 rgb(u8 r, u8 g, u8 b) {
    return u32(r) << 16 | u32(g) << 8 | b;
}

void put(u32 bitmap, f32 x, f32 y, f32 depth, f32 sx, f32 sy, u8 r, u8 g, u8 b, f32 alpha,
         const sprite* s) {
    sprite_quad q = screen_quad(bitmap, x, y, s);
    q.depth = depth;
    q.scale_x = sx;
    q.scale_y = sy;
    screen_quad_colour(&q, r, g, b, alpha);
    sprite_put_quad(&q);
}

void draw_text_at(f32 x, f32 y, u32 colour, u32 add, const char* str) {
    text_set_pos(x, y);
    text_set_color(colour);
    text_set_add_color(add);
    text_draw_string(str);
}

void pause_menu_draw(sprite* s) {
    // Skipping the whole draw keeps the menu out of the requested capture.
    if (screen_capture_request == CAPTURE_REQUESTED) return;
    const pause_record& p = pause_state;
    const bool replay = (p.flags & PAUSE_FLAG_REPLAY) != 0;
    const f32 a = s->alpha;

    // On the way to the stage select the shade moves in front of text and panel, so the menu
    // disappears under it as it whitens.
    const f32 shade_depth = state(s) == PAUSE_MENU_TO_STAGE_SELECT ? SHADE_DEPTH_WHITE
                                                                   : s->depth + 0.002f;
    s->owner.floats[SPRITE_HOLD_BACK_WORD] = shade_depth;
    put(SHADE_BITMAP, 320.1f, 240.1f, shade_depth, 80.0f, 60.0f, s->r, s->g, s->b, a, s);

    const s32 count = p.item_count;
    const u32 panel = count <= 3 ? PANEL_SMALL : count <= 5 ? PANEL_MEDIUM : PANEL_LARGE;
    put(panel, s->x, s->y, s->depth + 0.001f, 1.0f, 1.0f, 255, 255, 255, a, s);

    // The masks keep both table indices in 0 to 3, even for a negative player number.
    const s32 character = face_player_character[p.menu_player & 3] & 3;
    put(u32(face_icon_get(0, 0, character)), s->x - 160.0f, s->y + s->scale_y + 12.0f, s->depth,
        0.5f, 0.325f, 255, 255, 255, a, s);

    text_reset();
    text_set_font(s->font);
    text_set_flags(TEXT_PROPORTIONAL);
    text_shadow_on();
    text_set_depth(s->depth - 0.001f);
    const s32 lang = banner_language();
    const s32 kind = p.menu_kind & 7;
    for (s32 i = 0; i < count && i < PAUSE_MAX_ITEMS; ++i) {
        const char* str = pause_item_text(kind, replay, i, lang);
        if (!str) continue;
        const f32 y = s->y + item_offset(count, i);
        const bool current = i == p.cursor;
        u32 add = 0;
        // The chosen item flashes white, four frames on and four off, until its action ends.
        if (current && (p.flags & PAUSE_FLAG_ACTION) && (frame_counter & 4)) add = 0xffffff;
        draw_text_at(s->x - 98.0f, y, current ? rgb(255, 255, 0) : rgb(128, 128, 0), add, str);
        // Leaves the target for the face's glide, which pause_menu_step reads.
        if (current) s->scale_x = item_offset(count, i);
    }

    // The Guide item's ON/OFF pair of the shooter's billiards menu.
    if (kind == 4 && !replay && count > 1) {
        const f32 y = s->y + item_offset(count, 1);
        const bool on = (p.flags & PAUSE_FLAG_GUIDE) != 0;
        u32 pulse = 0;
        if (p.cursor == 1) {
            // The angle wraps every 128 frames and the absolute sine halves that, so the glow
            // peaks every 64 frames: full at frame 0, dark at frame 32.
            const f32 k = 1.0f - std::fabs(ang_sin(u16(frame_counter * 512)));
            const u32 g = u32(255.0f * k);
            pulse = g << 16 | g << 8 | g;
        }
        const u32 chosen = rgb(192, 192, 0), other = rgb(128, 128, 0);
        draw_text_at(s->x - 2.0f, y, on ? chosen : other, on ? pulse : 0, "ON");
        draw_text_at(s->x + 48.0f, y, on ? other : chosen, on ? 0 : pulse, "OFF");
    }
}

} // namespace

// Returns null for an out-of-range kind or item and for an unused entry; an unknown language falls
// back to English. For example, kind 2 and item 2 give "View stage", or "Save replay" with the
// replay flag, read from row 10.
const char* pause_item_text(s32 kind, bool replay, s32 item, s32 language) {
    if (kind < 0 || kind >= PAUSE_MENU_KINDS || item < 0 || item >= PAUSE_MAX_ITEMS) return nullptr;
    if (language < 0 || language > 5) language = 0;
    const s32 row = item_lists[kind + (replay ? 8 : 0)][item];
    return row == NO_ITEM ? nullptr : item_texts[row][language];
}

sprite* screen_pause_menu() {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->kind = SPRITE_KIND_BITMAP;
    s->draw = pause_menu_draw;
    s->id = SPRITE_ID_PAUSE;
    s->x = 315.0f;
    s->y = -128.0f;
    s->font = MENU_FONT;
    s->align = 4;
    s->depth = MENU_DEPTH;
    state(s) = PAUSE_MENU_SHOWN;
    s->alpha = 0.5f;
    s->r = s->g = s->b = 0;
    s->scale_x = s->scale_y = 0.0f;
    // Makes the first step put the face straight on the cursor row instead of gliding there from
    // offset 0.
    s->owner_counter = 1;
    sprite_set_text(s, "pause menu");
    return s;
}

void pause_menu_step(u8*, sprite* s) {
    const s32 st = state(s);
    // Covers 7.5% of the remaining distance each tick, so the movement slows as it arrives: from
    // -128 towards 240 the first step is 27.6.
    s->y += 0.075f * (place_of(st) - s->y);
    if (s->owner_counter >= 1) {
        s->scale_y = s->scale_x;
        --s->owner_counter;
    } else {
        s->scale_y += 0.2f * (s->scale_x - s->scale_y);
    }
    if (st >= PAUSE_MENU_TO_STAGE_SELECT && st != PAUSE_MENU_HOWTO && s->alpha < 0.99f)
        s->alpha += 0.01f;
    // Black reaches 250 in 50 ticks; stopping there keeps the 8-bit value from wrapping.
    if (st == PAUSE_MENU_TO_STAGE_SELECT && s->r < 250) {
        s->r = u8(s->r + 5);
        s->g = s->r;
        s->b = s->r;
    }
    if (st == PAUSE_MENU_GAME_OVER) {
        // Leaving this state at once ensures that the word is created only once, even though the
        // step runs every tick.
        state(s) = PAUSE_MENU_FADING;
        // One word, the same in every language, just in front of the menu.
        if (sprite* word = screen_game_over_letter(60, 320.0f, 240.0f, 0, "GAME OVER"))
            word->depth = s->depth - 0.001f;
    }
}
