// The name entry's help line on its band, drawn from the demo disc's own
// pictures and font 3 in every language: the orange letters stay inside the
// band they are written on.
#include "bitmaps/bitmap_groups.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/name_entry_work.h"
#include "frontend/ranking_paint.h"
#include "render/twod_fixture.h"

#include <algorithm>
#include <ostream>

namespace {

class NameEntryHelp : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> rnk = bitmap_group_tpl(BMP_RNK, 0);
        boot({{"bmp_com.tpl", com}, {"bmp_rnk.tpl", rnk}});
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
        place_font3();
        tick_rate = 50;
    }
    void TearDown() override {
        name_entry_work = {};
        language_index = 0;
        TwoDTest::TearDown();
    }
};

struct help_box {
    s32 x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
std::ostream& operator<<(std::ostream& out, const help_box& b) {
    return out << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

TEST_F(NameEntryHelp, TheHelpLineStaysInsideItsBand) {
    // The band is the 512 x 40 picture centred at (320, y): at y 400 scaled
    // 1.2 x 1.5, in Japanese at y 420 unscaled (phase 3 and Japanese's 26
    // place it at home).
    for (s32 language = 0; language < LANGUAGE_COUNT; ++language) {
        language_index = language;
        const bool japanese = language == 5;
        name_entry_work.name_entry_state = s8(japanese ? 26 : 3);
        const gs_image img = frame_2d([] { ranking_help_band(); });
        const f32 half_w = japanese ? 256.0f : 307.2f, half_h = japanese ? 20.0f : 30.0f;
        const f32 y = japanese ? 420.0f : 400.0f;
        const help_box band{s32(320.0f - half_w), s32(line_of(y - half_h)), s32(320.0f + half_w),
                       s32(line_of(y + half_h))};
        help_box letters;
        s32 orange = 0;
        for (u32 py = 0; py < 448; ++py)
            for (u32 px = 0; px < 640; ++px) {
                const u32 c = rgb(img, px, py);
                const u32 r = c & 0xff, g = c >> 8 & 0xff, b = c >> 16 & 0xff;
                if (r < 180 || g < 60 || g > 170 || b > 80) continue; // the caption's orange
                ++orange;
                letters.x0 = std::min(letters.x0, s32(px));
                letters.y0 = std::min(letters.y0, s32(py));
                letters.x1 = std::max(letters.x1, s32(px));
                letters.y1 = std::max(letters.y1, s32(py));
            }
        EXPECT_GT(orange, 200) << "language " << language;
        EXPECT_TRUE(letters.x0 >= band.x0 && letters.x1 <= band.x1 && letters.y0 >= band.y0 &&
                    letters.y1 <= band.y1)
            << "language " << language << ": letters " << letters << ", band " << band;
    }
}

} // namespace
