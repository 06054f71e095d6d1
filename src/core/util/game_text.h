// Player-visible texts as the text engine reads them: plain ASCII, Latin-1
// bytes for the accented letters of the European languages and two-byte
// Shift-JIS codes for Japanese. The sources keep every text readable in
// UTF-8; game_text<"..."> converts it while compiling, and a character the
// fonts cannot hold (a kanji, an emoji) stops the build instead of reaching
// the screen as stray bytes.
#pragma once
#include "platform/types.h"

#include <cstddef>

// The game's code of a Unicode code point: a byte (below 0x100) or a
// Shift-JIS code (0x8140 and up); 0 when the fonts have no such character.
constexpr u32 game_text_code(u32 cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    if (cp >= 0x3041 && cp <= 0x3093) return 0x829F + (cp - 0x3041); // hiragana
    if (cp >= 0x30A1 && cp <= 0x30DF) return 0x8340 + (cp - 0x30A1); // katakana ァ..ミ
    if (cp >= 0x30E0 && cp <= 0x30F6) return 0x8380 + (cp - 0x30E0); // ム..ヶ (0x837F is unused)
    if (cp >= 0xFF10 && cp <= 0xFF19) return 0x824F + (cp - 0xFF10); // full-width digits
    if (cp >= 0xFF21 && cp <= 0xFF3A) return 0x8260 + (cp - 0xFF21); // full-width capitals
    if (cp >= 0xFF41 && cp <= 0xFF5A) return 0x8281 + (cp - 0xFF41); // full-width small letters
    switch (cp) {
    case 0x3000:
        return 0x8140; // ideographic space
    case 0x3001:
        return 0x8141;
    case 0x3002:
        return 0x8142;
    case 0xFF0C:
        return 0x8143;
    case 0xFF0E:
        return 0x8144;
    case 0x30FB:
        return 0x8145;
    case 0xFF1A:
        return 0x8146;
    case 0xFF1B:
        return 0x8147;
    case 0xFF1F:
        return 0x8148;
    case 0xFF01:
        return 0x8149;
    case 0x30FC:
        return 0x815B; // long vowel mark
    case 0x2015:
        return 0x815C;
    case 0xFF0F:
        return 0x815E;
    case 0xFF5E:
        return 0x8160; // wave dash, as Windows writes it
    case 0x301C:
        return 0x8160; // wave dash, as JIS writes it
    case 0x2026:
        return 0x8163;
    case 0xFF08:
        return 0x8169;
    case 0xFF09:
        return 0x816A;
    case 0xFF3B:
        return 0x816D;
    case 0xFF3D:
        return 0x816E;
    case 0x300C:
        return 0x8175;
    case 0x300D:
        return 0x8176;
    case 0xFF0B:
        return 0x817B;
    case 0xFF0D:
        return 0x817C;
    case 0x2212:
        return 0x817C;
    case 0x2605:
        return 0x819A; // black star
    default:
        return 0;
    }
}

// A UTF-8 literal as a template argument.
template <std::size_t N> struct game_text_literal {
    char bytes[N]{};
    constexpr game_text_literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = s[i];
    }
};

// A converted text, never longer than its UTF-8 form.
template <std::size_t N> struct game_text_buffer { char data[N]{}; };

template <std::size_t N> consteval game_text_buffer<N> game_text_convert(const char (&in)[N]) {
    game_text_buffer<N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N && in[i];) {
        const u8 lead = static_cast<u8>(in[i]);
        u32 cp = 0;
        std::size_t len = 1;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            len = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            len = 3;
        } else {
            throw "game_text: a character outside the fonts";
        }
        for (std::size_t k = 1; k < len; ++k) {
            const u8 c = static_cast<u8>(in[i + k]);
            if ((c & 0xC0) != 0x80) throw "game_text: broken UTF-8";
            cp = cp << 6 | (c & 0x3F);
        }
        const u32 code = game_text_code(cp);
        if (code == 0 && cp != 0) throw "game_text: a character outside the fonts";
        if (code > 0xFF) {
            out.data[o++] = static_cast<char>(code >> 8);
            out.data[o++] = static_cast<char>(code & 0xFF);
        } else {
            out.data[o++] = static_cast<char>(code);
        }
        i += len;
    }
    return out;
}

template <game_text_literal S>
inline constexpr game_text_buffer<sizeof S.bytes> game_text_store = game_text_convert(S.bytes);

// The text as the engine reads it, converted while compiling.
template <game_text_literal S> inline constexpr const char* game_text = game_text_store<S>.data;
