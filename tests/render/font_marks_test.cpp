// The marks of font 3's accented capitals, drawn from the disc's own glyphs:
// a circumflex stands clear above its letter and centred on it, a cedilla
// hangs below its letter, the capital's included.
#include "core/util/game_text.h"
#include "render/font_sys.h"
#include "render/text.h"
#include "twod_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The ink of a picture: the lit box and, per column, the lit pixels.
struct ink {
    s32 x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool lit(s32 x, s32 y) const { return x >= 0 && y >= 0 && x < 640 && y < 448 && px[y][x]; }
    bool px[448][640] = {};
};

class FontMarks : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
        place_font3();
    }
    // One letter of font 3, proportional, at scale 4 from (300, 100), white
    // on black.
    std::unique_ptr<ink> letter(const char* s) {
        const gs_image img = frame_2d([s] {
            text_reset();
            text_set_font(FONT_ASC_24x24);
            text_set_flags(TEXT_PROPORTIONAL);
            text_set_scale(4, 4);
            text_set_color(0xFFFFFF);
            text_set_pos(300, 100);
            text_draw_string(s);
        });
        auto out = std::make_unique<ink>();
        for (s32 y = 0; y < 448; ++y)
            for (s32 x = 0; x < 640; ++x)
                if ((rgb(img, u32(x), u32(y)) & 0xff) > 128) {
                    out->px[y][x] = true;
                    out->x0 = std::min(out->x0, x);
                    out->x1 = std::max(out->x1, x);
                    out->y0 = std::min(out->y0, y);
                    out->y1 = std::max(out->y1, y);
                }
        return out;
    }
};

// The pixels of the marked letter that the plain one does not light are the
// mark: the circumflex's lie wholly above the I, its middle over the I's
// stem; the cedilla's lie wholly below the C, under its middle.
TEST_F(FontMarks, CircumflexAboveAndCedillaBelowTheirCapitals) {
    const struct {
        const char* plain;
        const char* marked;
        bool above;
    } rows[] = {
        {"I", game_text<"Î">, true},
        {"E", game_text<"Ê">, true},
        {"C", game_text<"Ç">, false},
        {"c", game_text<"ç">, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plain);
        const auto plain = letter(r.plain);
        const auto marked = letter(r.marked);
        ASSERT_GE(plain->x1, 0);
        s32 n = 0, x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
        for (s32 y = 0; y < 448; ++y)
            for (s32 x = 0; x < 640; ++x)
                if (marked->lit(x, y) && !plain->lit(x, y)) {
                    ++n;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GT(n, 20);
        if (r.above) {
            EXPECT_LT(y1, plain->y0) << "the mark reaches into its letter";
        } else {
            EXPECT_GT(y0, plain->y1) << "the cedilla starts inside its letter";
        }
        const s32 mark_middle = (x0 + x1) / 2, letter_middle = (plain->x0 + plain->x1) / 2;
        EXPECT_NEAR(mark_middle, letter_middle, 6);
    }
}

} // namespace
