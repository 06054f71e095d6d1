// Whether a text, as the text engine reads it, holds only what the fonts
// draw: ASCII, Latin-1 letters and the Shift-JIS codes the conversion of
// core/util/game_text.h makes. A UTF-8 sequence left unconverted (the
// "Ã¼" of a "ü", the three bytes of a kana) is named as the fault.
#pragma once
#include "core/util/game_text.h"

#include <cstdio>
#include <set>
#include <string>

namespace test_support {

inline const std::set<u32>& text_check_wide_codes() {
    static const std::set<u32> codes = [] {
        std::set<u32> c;
        for (u32 cp = 0x80; cp < 0x10000; ++cp)
            if (const u32 code = game_text_code(cp); code > 0xFF) c.insert(code);
        return c;
    }();
    return codes;
}

// "" when the text is whole, else its first fault and where.
inline std::string text_font_fault(const char* s) {
    if (!s) return "no text";
    const auto at = [&](size_t i, const char* what) {
        char b[96];
        std::snprintf(b, sizeof b, "%s at byte %zu (0x%02X)", what, i, unsigned(u8(s[i])));
        return std::string(b);
    };
    for (size_t i = 0; s[i];) {
        const u8 c = u8(s[i]);
        const u8 next = u8(s[i + 1]);
        if (c >= 0x81 && c <= 0x84 && next && text_check_wide_codes().count(u32(c) << 8 | next)) {
            i += 2;
            continue;
        }
        if (c < 0x80) {
            if (c != '\n' && (c < 0x20 || c == 0x7F)) return at(i, "a control byte");
        } else if (c < 0xA0) {
            return at(i, "a byte no font draws");
        } else if (c >= 0xC2 && c <= 0xF4 && next >= 0x80 && next <= 0xBF) {
            return at(i, "UTF-8 left unconverted");
        }
        ++i;
    }
    return "";
}

} // namespace test_support
