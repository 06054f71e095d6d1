/*
 * Keeps the banner's text and position in one global record and moves it with a sprite.
 * screen_replay_banner loads the current replay's head and label; banner_main then steps the slide
 * and ends the sprite once shown is cleared, while banner_draw paints two lines of text beside the
 * ranking board. A changed playback slot puts the banner off the left edge, has the head read
 * again and slides the new label in.
 */
#include "screens/replay_banner.h"

#include "core/os/language.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "save/recplay.h"
#include "screens/ranking_board.h"
#include "render/sprite.h"
#include "render/text.h"

#include <cstdio>
#include <cstring>

replay_banner_record replay_banner;

namespace {

constexpr f32 GLIDE_SPEED = 10.666667f;
constexpr f32 SHOWN_X = 8.0f;
constexpr u16 HEAD_EXTRA = 32;
constexpr u16 HEAD_MASTER = 64;
constexpr u16 HEAD_MASTER_EXTRA = 0x800;

const char* const world_word[6] = {"WORLD", "WELT",  "MONDE",
                                   "MUNDO", "MONDO", game_text<"ワールド">};
const char* const extra_word[6] = {"EX.", "EX.", "EX.", "EX.", "EX.", game_text<"エクストラ">};
const char* const banner_word[6] = {
    "REPLAY", "WIEDERHOLUNG", "REPLAY", game_text<"REPETICIÓN">, "REPLAY", game_text<"リプレイ">};

s32 language() {
    return language_index >= 0 && language_index < 6 ? language_index : 0;
}

// The order matters: the slot selects the head, and the label and its width are built from the
// head. The mask keeps the player index within 0 to 3.
void reread(replay_banner_record* b) {
    b->slot = s16(replay_playback.slot[replay_playback.player & 3]);
    replay_get_info(b->slot, &b->head);
    replay_banner_label(b, language());
}

void banner_main(u8* status, sprite*) {
    replay_banner_step();
    if (!replay_banner.shown) *status = 0;
}

void banner_draw(sprite*) {
    const replay_banner_record& b = replay_banner;
    // Pushes the banner left when the ranking board reaches it: with the board 500 wide and the
    // banner 200 wide, edge is 140 and x becomes -60 instead of 8.
    const f32 edge = 640.0f - f32(ranking_board_width());
    const f32 x = b.x + b.width > edge ? edge - b.width : b.x;
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_scale(0.6666667f, 0.6666667f);
    text_outline_on();
    text_set_param_c(1.0f);
    text_set_flags(TEXT_PROPORTIONAL);
    text_set_color(b.label_colour);
    text_set_add_color(b.label_add_colour);
    text_set_pos(x, 8.0f);
    text_draw_string(banner_word[language()]);
    text_set_pos(x, 26.0f);
    text_draw_string(b.label);
}

} // namespace

void replay_banner_label(replay_banner_record* b, s32 lang) {
    if (lang < 0 || lang > 5) lang = 0;
    const replay_info& h = b->head;
    const bool extra = (h.flags & HEAD_EXTRA) != 0;
    b->label_colour = extra ? 0xFFFF00 : 0xFFFFFF;
    b->label_add_colour = extra ? 0x404040 : 0;
    // The courses are the first three runs.
    const s32 course = h.course <= 2 ? s32(h.course) : s32(GAME_RUN_BEGINNER);
    // The head's floor byte is what the floor's numbers were when it was
    // recorded: a story stage counts from 0 in its world, a course floor
    // from 1 (the recorder keeps the course's own floor number), as the
    // heads-up display shows them.
    const s32 floor = (h.flags & REPLAY_INFO_STORY) ? h.floor + 1 : h.floor;
    // French and Spanish put the second word first.
    const bool swap = lang == 2 || lang == 3;
    const auto two_words = [&](const char* a, const char* c) {
        std::snprintf(b->label, sizeof b->label, "%s %s %d", swap ? c : a, swap ? a : c, floor);
    };
    // Story is tested before the master and extra flags. A story head with course 0 and floor 2
    // reads WORLD 1-3 in English.
    if (h.flags & REPLAY_INFO_STORY)
        std::snprintf(b->label, sizeof b->label, "%s %d-%d", world_word[lang], h.course + 1, floor);
    else if (h.flags & HEAD_MASTER_EXTRA)
        two_words(game_run_caps(GAME_RUN_MASTER, lang), extra_word[lang]);
    else if (h.flags & HEAD_MASTER)
        std::snprintf(b->label, sizeof b->label, "%s %d", game_run_caps(GAME_RUN_MASTER, lang),
                      floor);
    else if (extra)
        two_words(game_run_caps(course, lang), extra_word[lang]);
    else
        std::snprintf(b->label, sizeof b->label, "%s %d", game_run_caps(course, lang), floor);
    // An estimate of 40 plus 20 per byte: WORLD 1-3 gives 220. The off-screen position, -width,
    // depends on it.
    b->width = 40.0f + 20.0f * f32(std::strlen(b->label));
}

void screen_replay_banner() {
    replay_banner_record& b = replay_banner;
    // A banner already showing keeps its sprite and label and just gets the slide-in state again.
    if (!b.shown) {
        if (sprite* s = sprite_alloc()) {
            s->kind = SPRITE_KIND_BITMAP;
            s->main = banner_main;
            s->draw = banner_draw;
            s->depth = 0.5f;
            sprite_set_text(s, "RANKING");
        }
        reread(&b);
    }
    b.shown = 1;
    b.state = RBN_SLIDE_IN;
}

void replay_banner_set(s32 close) {
    replay_banner_record& b = replay_banner;
    if (!close) {
        b.state = RBN_SLIDE_OUT;
        return;
    }
    // Leaves the record ready for the next showing, with a fresh label and parked off the left
    // edge.
    b.shown = 0;
    b.state = RBN_SLIDE_IN;
    reread(&b);
    b.x = b.target_x = -b.width;
}

void replay_banner_reset() {
    replay_banner_set(1);
}

void replay_banner_step() {
    replay_banner_record& b = replay_banner;
    switch (b.state) {
    case RBN_SLIDE_OUT:
        // The target is set once; the movement after the switch carries on in the idle state.
        b.state = RBN_IDLE;
        b.target_x = -b.width;
        break;
    case RBN_CHANGE:
        // Needs an exact match, which the clamped movement below makes possible. RBN_SHOWN has
        // already put the banner at its target, so the new head is read on the next tick.
        if (b.x == b.target_x) {
            b.state = RBN_SLIDE_IN;
            reread(&b);
        }
        break;
    case RBN_SHOWN:
        if (replay_playback.slot[replay_playback.player & 3] != b.slot) {
            // The next replay is already on screen: the old label leaves at
            // once rather than gliding out over a floor it does not name,
            // and the new one glides in.
            b.state = RBN_CHANGE;
            b.x = b.target_x = -b.width;
        }
        break;
    case RBN_SLIDE_IN:
        b.state = RBN_SHOWN;
        b.target_x = SHOWN_X;
        break;
    default:
        break;
    }
    // Clamps at the target: a banner 220 wide covers the 228 from -220 to 8 in 22 ticks.
    if (b.x < b.target_x)
        b.x = b.x + GLIDE_SPEED > b.target_x ? b.target_x : b.x + GLIDE_SPEED;
    else if (b.x > b.target_x)
        b.x = b.x - GLIDE_SPEED < b.target_x ? b.target_x : b.x - GLIDE_SPEED;
}
