// The two drawing pieces of the ring floor's name entry: the letters that
// float above the ring's buttons, and the entry line that shows the place,
// the typed name and the score the player's result takes on the board.
#include "effect/effect.h"
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "frontend/name_entry_event.h"
#include "frontend/score_rank.h"
#include "render/bitmap.h"
#include "render/text.h"
#include "screens/face_icon.h"
#include "screens/ranking_board.h"
#include "screens/screen_quad.h"

#include <algorithm>

namespace {

constexpr u32 ENTRY_BAR = 0x401;
constexpr f32 ENTRY_HEADING_DEPTH = 1.03f;
constexpr f32 ENTRY_LINE_DEPTH = 1.0f;
constexpr f32 ENTRY_FACE_DEPTH = 0.2f;
// Our face pictures are made for the heads-up display's lives frame, twice
// the letter pitch the face steps by: at full size the face swinging after
// the last letter would cover it.
constexpr f32 ENTRY_FACE_SCALE = 0.5f;

#include "frontend/data/ring_entry_texts.inc"

// Our font has no heading glyphs: the headings are set as words of the
// run's language, each narrowed to the room before the next one.
struct entry_heading {
    f32 x, room;
};
constexpr entry_heading entry_headings[4] = {{65, 110}, {180, 104}, {289, 165}, {460, 160}};

void entry_text_at(f32 x, f32 y, f32 depth) {
    text_set_pos(x, y);
    text_set_depth(depth);
}

} // namespace

void score_rank_draw_entry(s32 only_delete) {
    for (s32 i = 0; i < NAME_RING_CELLS; ++i) {
        name_entry_letter_cell& c = name_entry_letter_cells[i];
        gcmf_model* model = name_ring_model(i);
        if (!model) continue;
        if (effect_entry* e = effect_find(c.effect)) e->state = 2;
        c.effect = -1;
        const u8 character = name_ring_positions[i].character;
        if (only_delete && character != NAME_RING_DELETE) continue;
        effect_entry e{};
        e.kind = EFFECT_RING_LETTER;
        e.model = model;
        f32 sine, cosine;
        ang_sin_cos(name_ring_angle(i), &sine, &cosine);
        e.pos = {-NAME_RING_LETTER_RADIUS * sine, NAME_RING_LETTER_HEIGHT,
                 -NAME_RING_LETTER_RADIUS * cosine};
        e.timer = 16 + s32(u32(game_rand()) % 32u);
        c.effect = effect_create(&e);
        c.character = character;
    }
}

const char* score_rank_request_text() {
    return entry_request_line[language_index >= 0 && language_index < 6 ? language_index : 0];
}

void score_rank_draw() {
    const name_entry_event_record& s = name_entry_event_state;
    if (!s.show) return;
    const f32 x = f32(s32(s.line_x.now)), y = f32(s32(s.line_y.now));
    const f32 box_y = f32(s32(s.box_y.now));
    const s32 p = std::clamp(mode.current_player, 0, SCORE_RANK_PLAYERS - 1);
    const score_rank_entry* list = score_rank_lists[p];

    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_color(0xFFFFFF);
    const s32 lang = language_index >= 0 && language_index < 6 ? language_index : 0;
    for (s32 i = 0; i < 4; ++i) {
        entry_text_at(x + entry_headings[i].x, box_y, ENTRY_HEADING_DEPTH);
        text_draw_fit(entry_heading_words[lang][i], entry_headings[i].room);
    }
    if (s.place >= 0) {
        entry_text_at(x + 65.0f, y, ENTRY_LINE_DEPTH);
        text_printf("%c", char('1' + s.place));
    }
    entry_text_at(x + 172.0f, y, ENTRY_LINE_DEPTH);
    text_printf("%.3s", s.name);
    const s32 place = std::clamp(s.place, 0, SCORE_RANK_ROWS - 1);
    score_board_row_draw(0, x, y, &list[place]);
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_color(0xFFFFFF);
    entry_text_at(x + 396.0f, y, ENTRY_LINE_DEPTH);
    text_printf("%07d", std::max(list[0].score, 0));

    // The bar under the line in three pieces of the strip picture, each
    // anchored at its top left: the left end, a middle run, the right end.
    struct piece {
        f32 dx, u0, u1;
    };
    constexpr piece pieces[3] = {{0.0f, 0.0f, 0.5f}, {256.0f, 0.45f, 0.55f}, {306.0f, 0.9f, 1.0f}};
    for (const piece& pc : pieces) {
        sprite_quad q = screen_quad(ENTRY_BAR, x + 39.0f + pc.dx, y + 32.0f);
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
        q.u_left = pc.u0;
        q.u_right = pc.u1;
        q.scale_x = pc.u1 - pc.u0;
        q.scale_y = 0.5f;
        q.depth = ENTRY_LINE_DEPTH;
        sprite_put_quad(&q);
    }

    const s32 character = face_player_character[p] & 3;
    bitmap_param_reset();
    bitmap_set_offset(x + s.face_x.now, y + 15.5f);
    bitmap_set_depth(ENTRY_FACE_DEPTH);
    bitmap_set_scale(ENTRY_FACE_SCALE, ENTRY_FACE_SCALE);
    bitmap_set_angle(s32(s.pendulum_angle));
    bitmap_draw(u32(face_icon_get(0, 0, character)));
}
