// What a frame shows of its words: the lines and characters the game laid
// out (--trace-text) held against the frame's picture. A line passes when
// every character has its glyph (none missing, no stray cell standing for a
// byte of a two-byte code), each glyph leaves ink of its colour in its cell,
// every cell lies wholly on the screen, and no two texts' ink meet.
#pragma once

#include <string>
#include <vector>

namespace e2e::text_ink {

// The screen the game lays text on, in its units; a frame's picture covers
// it whole, whatever its size in pixels.
constexpr float SCREEN_W = 640.0f;
constexpr float SCREEN_H = 480.0f;

struct glyph {
    int font = 0;
    unsigned code = 0; // Shift-JIS, or one byte
    float x = 0, y = 0, w = 0, h = 0;
    unsigned colour = 0; // RGB, the add colour on it
    float alpha = 1;
    std::string status; // drawn, missing or foreign
};

struct line {
    unsigned number = 0; // within its frame, in drawing order
    float x = 0, y = 0, width = 0;
    std::string text; // as the trace prints it
    std::vector<glyph> glyphs;
};

// The lines of frame `frame` in the output of a run with --trace-text.
std::vector<line> lines_of(const std::string& output, unsigned frame);

// The lines whose text holds `part`.
std::vector<line> lines_holding(const std::vector<line>& lines, const std::string& part);

// An ink box in the picture's pixels, [x0, x1) x [y0, y1); empty when x1 <= x0.
struct box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The picture of a frame (RGBA) with its size, read once for every check.
struct picture {
    unsigned w = 0, h = 0;
    std::vector<unsigned char> rgba;
};
picture picture_of(const std::string& shots, unsigned frame);

// The pixels of a glyph's cell that carry its colour, as a box (empty: none).
box glyph_ink(const picture& p, const glyph& g);
// Whether a glyph is drawn solid enough for its colour to show as it is
// (a translucent shadow mixes with what lies behind).
bool solid(const glyph& g);
// The union of a line's solid glyphs' ink.
box line_ink(const picture& p, const line& l);

// Every fault of `lines` in the picture, one sentence each; none when the
// words stand whole, legible and apart. Lines drawn twice with the same
// text at nearly the same place (a shadow, a glow) count as one text; a
// translucent glyph's ink is not looked for.
std::vector<std::string> faults(const picture& p, const std::vector<line>& lines);

// The faults joined, one a line, for a test's message.
std::string joined(const std::vector<std::string>& faults);

} // namespace e2e::text_ink
