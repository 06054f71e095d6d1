// The options' Points screen over a disc that carries some of the story's
// movies: what each movie row offers (watched, sold, locked, or not on this
// disc), and A on a row: a movie the disc lacks is refused before any
// question, whatever the points held, and one it carries is asked about.
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/otakara.h"
#include "modules/option/option_point.h"
#include "scene/author.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Movies 0, 1, 2 and 4 are on the disc; 3 and 5 on are not.
constexpr s32 ON_DISC[] = {0, 1, 2, 4};

class OptionPoint : public testing::Test {
  protected:
    void SetUp() override {
        for (s32 movie : ON_DISC) {
            char path[128];
            author_movie_path(movie, tick_rate != 60, path, sizeof path);
            std::string file = path;
            for (char& c : file)
                if (c == '\\') c = '/';
            test_support::write_file(dir_.path() / file, test_support::pattern_bytes(64));
        }
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        ASSERT_TRUE(disc_->mounted());
        otakara_init();
        option_point = {};
        pad_merged = {};
        pad_merged_dirs = {};
    }
    void TearDown() override {
        disc_.reset();
        pad_merged = {};
        otakara_init();
    }
    static void own(u16 movies, u16 open = 0) {
        otakara->movies_owned = movies;
        otakara->movies_open = open;
    }

    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
};

TEST_F(OptionPoint, AMovieTheDiscLacksIsNeitherWatchedNorSold) {
    const struct {
        s32 row;
        u16 owned;
        u16 open;
        s32 offer;
    } cases[] = {
        {0, 0, 0, OPTION_POINT_ON_SALE},
        {0, 0x1, 0, OPTION_POINT_WATCH},
        {1, 0x1, 0, OPTION_POINT_ON_SALE},
        {2, 0x1, 0, OPTION_POINT_LOCKED},
        {2, 0x1, 0x4, OPTION_POINT_ON_SALE},
        // Movie 3 is not on the disc: not sold as the next, nor opened, nor
        // watched when the story gave it.
        {3, 0x7, 0, OPTION_POINT_ABSENT},
        {3, 0x3, 0x8, OPTION_POINT_ABSENT},
        {3, 0xF, 0, OPTION_POINT_ABSENT},
        // The next movie after the last owned passes over one not on the disc.
        {4, 0x7, 0, OPTION_POINT_ON_SALE},
        {4, 0x3, 0, OPTION_POINT_LOCKED},
        {4, 0x1F, 0, OPTION_POINT_WATCH},
        {5, 0x1F, 0, OPTION_POINT_ABSENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " owned " << c.owned);
        own(c.owned, c.open);
        EXPECT_EQ(option_point_offer_of(c.row), c.offer);
    }
}

TEST_F(OptionPoint, AOnAMovieTheDiscLacksRefusesBeforeAnyQuestion) {
    const struct {
        s32 row;
        s32 step;
        s32 note;
    } cases[] = {
        {3, OPTION_POINT_PICKING, OPTION_POINT_NOTE_ABSENT},
        {4, OPTION_POINT_ASKING, OPTION_POINT_NOTE_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        own(0x7);
        otakara->points = 5000;
        option_point = {};
        option_point.cursor = c.row;
        pad_merged.pressed = PAD_BTN_A;
        option_point_main();
        pad_merged.pressed = 0;
        EXPECT_EQ(option_point.step, c.step);
        EXPECT_EQ(option_point.note, c.note);
        EXPECT_EQ(otakara->points, 5000);
        EXPECT_EQ(otakara->movies_owned, 0x7);
    }
}

} // namespace
