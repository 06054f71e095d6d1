#include "e2e/e2e_text_ink.h"

#include "e2e/e2e_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace e2e::text_ink {

namespace {

// A pixel carries a glyph's colour when every channel is this close to it,
// to it dimmed down to DIMMEST or to it blended that far over its
// background.
constexpr float INK_TOLERANCE = 56.0f;
constexpr float DIMMEST = 0.4f;
// A glyph whose cell holds fewer pixels of its colour left no letter.
constexpr int INK_PIXELS = 2;
// Cells may reach this far past the screen's edge (rounding) and still
// count as on it.
constexpr float EDGE_SLACK = 0.5f;
// A glyph at least this opaque shows its own colour.
constexpr float SOLID_ALPHA = 0.9f;
// Two lines of one text drawn this close count as one (a glow, an outline).
constexpr float SAME_PLACE = 4.0f;

bool starts_with(const std::string& s, const char* head) {
    return s.compare(0, std::char_traits<char>::length(head), head) == 0;
}

// The quoted text at the end of a line of the trace.
std::string quoted(const std::string& s) {
    const size_t open = s.find('"');
    const size_t close = s.rfind('"');
    return open == std::string::npos || close <= open ? std::string()
                                                       : s.substr(open + 1, close - open - 1);
}

std::string hex(unsigned v, int digits) {
    char out[16];
    std::snprintf(out, sizeof out, "%0*x", digits, v);
    return out;
}

std::string describe(const glyph& g) {
    std::ostringstream s;
    s << "code " << hex(g.code, 4) << " (font " << g.font << ") at " << g.x << "," << g.y;
    return s.str();
}

// A pixel of a glyph's colour: at full strength or dimmed (the glyph
// images' bodies are not all at full strength), or blended with the
// background it stands on (the thin strokes of small letters).
struct rgb {
    float c[3];
};
rgb colour_of(unsigned colour) {
    return {{float(colour >> 16 & 0xFF), float(colour >> 8 & 0xFF), float(colour & 0xFF)}};
}
// The nearest point of the segment from `from` to `to` (its share of `to`
// at least `least`), and whether the pixel lies within tolerance of it.
bool near_segment(const unsigned char* p, const rgb& from, const rgb& to, float least) {
    float dot = 0, len = 0;
    for (int i = 0; i < 3; ++i) {
        dot += (float(p[i]) - from.c[i]) * (to.c[i] - from.c[i]);
        len += (to.c[i] - from.c[i]) * (to.c[i] - from.c[i]);
    }
    const float k = std::clamp(len > 0 ? dot / len : 1.0f, least, 1.0f);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(float(p[i]) - (from.c[i] + k * (to.c[i] - from.c[i]))) > INK_TOLERANCE)
            return false;
    return true;
}
bool near_colour(const unsigned char* p, const rgb& colour, const rgb& background) {
    return near_segment(p, rgb{{0, 0, 0}}, colour, DIMMEST) ||
           near_segment(p, background, colour, DIMMEST);
}

// The colour most of a box's pixels have: what the letters stand on.
rgb background_of(const picture& pic, int x0, int y0, int x1, int y1) {
    std::vector<int> count(4096, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &pic.rgba[(size_t(y) * pic.w + size_t(x)) * 4];
            ++count[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
        }
    const int most = int(std::max_element(count.begin(), count.end()) - count.begin());
    return {{float((most >> 8) * 16 + 8), float((most >> 4 & 15) * 16 + 8),
             float((most & 15) * 16 + 8)}};
}

box grow(box a, const box& b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
            std::max(a.y1, b.y1)};
}

bool meet(const box& a, const box& b) {
    return !a.empty() && !b.empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::string show(const box& b) {
    std::ostringstream s;
    s << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << ")";
    return s.str();
}

// The same text drawn again close by: one text on the screen.
bool same_text(const line& a, const line& b) {
    return a.text == b.text && std::fabs(a.x - b.x) <= SAME_PLACE &&
           std::fabs(a.y - b.y) <= SAME_PLACE;
}

} // namespace

std::vector<line> lines_of(const std::string& output, unsigned frame) {
    std::vector<line> out;
    const std::string head = "kovir: frame " + std::to_string(frame) + " text ";
    std::istringstream in(output);
    for (std::string s; std::getline(in, s);) {
        if (!starts_with(s, head.c_str())) continue;
        const std::string rest = s.substr(head.size());
        if (starts_with(rest, "line ")) {
            line l;
            if (std::sscanf(rest.c_str(), "line %u at %f %f width %f", &l.number, &l.x, &l.y,
                            &l.width) != 4)
                continue;
            l.text = quoted(rest);
            out.push_back(l);
        } else if (starts_with(rest, "glyph ")) {
            glyph g;
            unsigned number = 0;
            char status[16] = {};
            if (std::sscanf(rest.c_str(),
                            "glyph %u font %d code %x at %f %f size %f %f colour %x alpha %f %15s",
                            &number, &g.font, &g.code, &g.x, &g.y, &g.w, &g.h, &g.colour, &g.alpha,
                            status) != 10)
                continue;
            g.status = status;
            if (!out.empty() && out.back().number == number) out.back().glyphs.push_back(g);
        }
    }
    return out;
}

std::vector<line> lines_holding(const std::vector<line>& lines, const std::string& part) {
    std::vector<line> out;
    for (const line& l : lines)
        if (l.text.find(part) != std::string::npos) out.push_back(l);
    return out;
}

picture picture_of(const std::string& shots, unsigned frame) {
    picture p;
    p.rgba = frame_rgba(shots, int(frame), &p.w, &p.h);
    return p;
}

box glyph_ink(const picture& p, const glyph& g) {
    const float sx = float(p.w) / SCREEN_W, sy = float(p.h) / SCREEN_H;
    const int x0 = std::max(0, int(std::floor(g.x * sx)));
    const int y0 = std::max(0, int(std::floor(g.y * sy)));
    const int x1 = std::min(int(p.w), int(std::ceil((g.x + g.w) * sx)));
    const int y1 = std::min(int(p.h), int(std::ceil((g.y + g.h) * sy)));
    box b{x1, y1, x0, y0};
    if (x1 <= x0 || y1 <= y0) return box{};
    const rgb colour = colour_of(g.colour);
    const rgb background = background_of(p, x0, y0, x1, y1);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!near_colour(&p.rgba[(size_t(y) * p.w + size_t(x)) * 4], colour, background))
                continue;
            ++count;
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1),
                 std::max(b.y1, y + 1)};
        }
    return count >= INK_PIXELS ? b : box{};
}

bool solid(const glyph& g) {
    return g.alpha >= SOLID_ALPHA;
}

box line_ink(const picture& p, const line& l) {
    box b;
    for (const glyph& g : l.glyphs)
        if (g.status == "drawn" && solid(g)) b = grow(b, glyph_ink(p, g));
    return b;
}

std::vector<std::string> faults(const picture& p, const std::vector<line>& lines) {
    std::vector<std::string> out;
    if (p.w == 0) {
        out.push_back("no picture to check the words against");
        return out;
    }
    for (const line& l : lines) {
        const std::string who = "\"" + l.text + "\": ";
        if (l.glyphs.empty() && !l.text.empty())
            out.push_back(who + "no character of the line was laid out");
        for (const glyph& g : l.glyphs) {
            if (g.status == "missing")
                out.push_back(who + "no glyph for " + describe(g) + ": a blank stands there");
            else if (g.status == "foreign")
                out.push_back(who + "a stray cell for a byte of a two-byte code, " + describe(g));
            if (g.x < -EDGE_SLACK || g.y < -EDGE_SLACK || g.x + g.w > SCREEN_W + EDGE_SLACK ||
                g.y + g.h > SCREEN_H + EDGE_SLACK)
                out.push_back(who + "cut by the screen's edge at " + describe(g) + " size " +
                              std::to_string(g.w) + "x" + std::to_string(g.h));
            else if (g.status == "drawn" && solid(g) && glyph_ink(p, g).empty())
                out.push_back(who + "no ink of colour " + hex(g.colour, 6) + " where " +
                              describe(g) + " stands");
        }
    }
    std::vector<box> inks;
    for (const line& l : lines)
        inks.push_back(line_ink(p, l));
    for (size_t a = 0; a < lines.size(); ++a)
        for (size_t b = a + 1; b < lines.size(); ++b)
            if (!same_text(lines[a], lines[b]) && meet(inks[a], inks[b]))
                out.push_back("\"" + lines[a].text + "\" " + show(inks[a]) + " and \"" +
                              lines[b].text + "\" " + show(inks[b]) + " overlap");
    return out;
}

std::string joined(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults)
        out += f + "\n";
    return out;
}

} // namespace e2e::text_ink
