#include "party/bt_seq_wheel_text.h"

#include "core/os/language.h"
#include "core/util/game_text.h"
#include "render/sprite.h"
#include "render/text.h"

#include <cstddef>

namespace {

// A line with the mark of the button that stops the wheel between two texts.
template <std::size_t N, std::size_t M>
constexpr game_text_buffer<N + M + 2> button_join(const game_text_buffer<N>& a, const game_text_buffer<M>& b) {
    game_text_buffer<N + M + 2> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i < N && a.data[i]; ++i)
        out.data[o++] = a.data[i];
    out.data[o++] = char(0x83);
    out.data[o++] = char(0x9F);
    for (std::size_t i = 0; i < M && b.data[i]; ++i)
        out.data[o++] = b.data[i];
    return out;
}

template <game_text_literal A, game_text_literal B>
inline constexpr auto button_text_store = button_join(game_text_store<A>, game_text_store<B>);
template <game_text_literal A, game_text_literal B>
inline constexpr const char* button_text = button_text_store<A, B>.data;

// Lines of messages 0-3 stand centred, the others after the icon.
constexpr s32 CENTRED_LINES = 12;
constexpr f32 LINE_WIDTH = 432.0f;

} // namespace

#include "party/data/bt_wheel_text.inc"

void bt_seq_wheel_text_draw(sprite* s) {
    const u8 line = u8(s->text[0]);
    if (line >= BT_WHEEL_LINES) return;
    const s32 lang = language_index >= 0 && language_index < 6 ? language_index : 0;
    text_reset();
    text_set_font(s->font);
    text_set_flags(TEXT_PROPORTIONAL);
    text_set_depth(s->depth);
    text_set_color(0xFFFFFF);
    text_set_scale(s->scale_x, s->scale_y);
    text_set_spacing(line < CENTRED_LINES ? 3 : 0);
    text_set_pos(s->x, s->y - 12.0f * s->scale_y);
    // The sprite pass has begun the squeeze about the sprite's centre, 320.
    text_draw_fit(bt_seq_wheel_text_table[lang][line], LINE_WIDTH);
}
