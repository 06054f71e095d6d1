#include "platform/stop/ee_printable.h"

#include "platform/types.h"

#include <cstdio>

namespace {

// The length of the whole UTF-8 character at s (2 to 4 bytes; no overlong
// form, no surrogate, nothing past U+10FFFF), or 0 when the bytes there are
// not one.
int utf8_length(const unsigned char* s, const unsigned char* end) {
    const unsigned char c = s[0];
    int n = 0;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (end - s < n) return 0;
    if (s[1] < low || s[1] > high) return 0;
    for (int i = 2; i < n; ++i)
        if ((s[i] & 0xc0) != 0x80) return 0;
    return n;
}

// The character the whole UTF-8 character of n bytes at s stands for.
u32 code_point(const unsigned char* s, int n) {
    u32 c = s[0] & (0xff >> (n + 1));
    for (int i = 1; i < n; ++i)
        c = (c << 6) | (s[i] & 0x3f);
    return c;
}

// The characters that only steer which way the text around them runs: a
// terminal that honours them shows a name in another order than its bytes
// ("txt.exe" as "exe.txt"), so a name would not read as the one on disk.
bool steers_direction(u32 c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string ee_printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        const unsigned char c = *s;
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            ++s;
            continue;
        }
        const int n = c >= 0x80 ? utf8_length(s, end) : 0;
        // U+0080 to U+009F are controls too: a terminal may take U+009B for
        // the start of a command, as it takes escape and "[".
        if (n > 0 && !(c == 0xc2 && s[1] < 0xa0) && !steers_direction(code_point(s, n))) {
            out.append(reinterpret_cast<const char*>(s), size_t(n));
            s += n;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
        ++s;
    }
    return out;
}
