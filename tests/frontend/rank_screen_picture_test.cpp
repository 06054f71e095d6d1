// The rank screens' background picture: read when a page of another picture
// file opens, kept while pages of the same file follow, shown full screen;
// and the pages' own pictures.
#include "core/memory/pool.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "core/util/game_names.h"
#include "frontend/preview.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking_party_board.h"
#include "gct/gct_writer.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"
#include "screens/screen_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

std::vector<u8> solid(u32 colour) {
    gct_picture pic;
    pic.palette = {colour};
    pic.texels.assign(640 * 480, 0);
    return gct_build(640, 480, {pic});
}

// Two colours: the first on the left of x 320, the second from it.
std::vector<u8> halves(u32 left, u32 right) {
    gct_picture pic;
    pic.palette = {left, right};
    pic.texels.resize(640 * 480);
    for (u32 y = 0; y < 480; ++y)
        for (u32 x = 0; x < 640; ++x)
            pic.texels[y * 640 + x] = x < 320 ? 0 : 1;
    return gct_build(640, 480, {pic});
}

class RankPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        // Blue races (their right half red), red targets (colours as the GS
        // stores them: red lowest).
        boot({}, {{"spr_bg",
                   {{"bg_rac.gct", race_picture()},
                    {"bg_tgt.gct", solid(0x800000c0)},
                    {"bg_bwl.gct", solid(0x80000000)},
                    {"bg_glf.gct", solid(0x80000000)}}}});
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        picture_work = static_cast<u8*>(OSAllocFromHeap(SystemHeap, PICTURE_WORK_SIZE));
        rank_record_defaults();
        rank_screen_state = {};
    }
    virtual std::vector<u8> race_picture() { return halves(0x80c00000, 0x800000c0); }
    void TearDown() override {
        ranking_screen_close();
        sprite_kill_all();
        OSFreeToHeap(SystemHeap, picture_work);
        picture_work = nullptr;
        TwoDTest::TearDown();
    }
};

TEST_F(RankPicture, SwitchingKeepsThePictureOfTheSameFileAndReadsAnother) {
    struct step {
        s32 kind;
        s32 file_kind; // the kind whose file is open afterwards
        bool blue;
    };
    const step steps[] = {{0, 0, true}, {3, 0, true}, {12, 12, false}, {11, 11, true}};
    for (const step& s : steps) {
        ranking_screen_open(s.kind, 0);
        ASSERT_NE(rank_screen_state.background, nullptr) << s.kind;
        EXPECT_EQ(rank_screen_state.background->state, PREVIEW_READY) << s.kind;
        EXPECT_EQ(rank_screen_state.background_kind, s.file_kind) << s.kind;
        const gs_image img = frame_2d();
        ASSERT_GT(img.height, 440u);
        const u8* corner = &img.rgba[(440 * img.width + 4) * 4];
        EXPECT_EQ(corner[2] > corner[0] + 64, s.blue) << s.kind;
        EXPECT_EQ(corner[0] > corner[2] + 64, !s.blue) << s.kind;
    }
}

// A picture file cut short leaves the screen without its picture, with a
// word naming the file: never a picture of what the buffer held before.
class RankPictureCut : public RankPicture {
  protected:
    std::vector<u8> race_picture() override {
        std::vector<u8> f = RankPicture::race_picture();
        f.resize(f.size() / 2);
        return f;
    }
};

TEST_F(RankPictureCut, IsNotShownAndItsFileIsNamed) {
    testing::internal::CaptureStderr();
    ranking_screen_open(0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("kovir: spr_bg/bg_rac.gct: picture 0 (153680 bytes) does not lie within "
                        "the file's 76840 bytes; it is not shown"),
              std::string::npos)
        << said;
    ASSERT_NE(rank_screen_state.background, nullptr);
    EXPECT_NE(rank_screen_state.background->state, PREVIEW_READY);
}

// The picture is 640 x 480, which is no power of two: it fills the screen
// with its own texels alone, its halves meeting at x 320 and none of the
// video memory beyond it showing at the right or the foot.
TEST_F(RankPicture, TheWholePictureAndNothingMoreFillsTheScreen) {
    ranking_screen_open(0, 0);
    ASSERT_NE(rank_screen_state.background, nullptr);
    const gs_image img = frame_2d();
    const auto at = [&](u32 x, u32 y) { return &img.rgba[(y * img.width + x) * 4]; };
    for (u32 y : {2u, 100u, 240u, 445u}) {
        for (u32 x : {2u, 150u, 316u, 324u, 500u, 637u}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const u8* p = at(x, y);
            const bool blue = p[2] > p[0] + 64 && p[2] > 150, red = p[0] > p[2] + 64 && p[0] > 150;
            EXPECT_EQ(blue, x < 320);
            EXPECT_EQ(red, x >= 320);
        }
    }
}

} // namespace

namespace {

// The pages themselves over the demo disc's rank group and mark-up sheet:
// the race page with the entry on, the target page with its markers.

class RankPage : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        // The pages as the Japanese run writes them, in kana.
        saved_language_ = language_index;
        language_index = 5;
        bitmap_groups_select_language();
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_RANKING_MAIN;
        rank_record_defaults();
        rank_screen_state = {};
        ranking_marks_clear();
        // No press left over from an earlier test names a row.
        std::memset(pad_records, 0, sizeof pad_records);
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
    }
    void TearDown() override {
        sprite_kill_all();
        bitmap_release_group(BMP_RNK);
        language_index = saved_language_;
        bitmap_groups_select_language();
        ScreenPictureTest::TearDown();
    }
    // The text of the live sprite drawn in the colour, "" when none is.
    static std::string label_in(u8 r, u8 g, u8 b) {
        for (s32 i = 0; i < SPRITE_COUNT; ++i)
            if (pool_table[POOL_SPRITE].status[i] != 0 && sprites[i].kind == SPRITE_KIND_TEXT &&
                sprites[i].r == r && sprites[i].g == g && sprites[i].b == b)
                return sprites[i].text;
        return "";
    }
    s32 saved_language_ = 0;
};

// Every page's title and subtitle in the run's language: the alphabet runs
// write them with the title font's letters, the Japanese run in kana.
TEST_F(RankPage, TitlesAreWrittenInTheRunsLanguage) {
    struct page_case {
        s32 kind;
        void (*open)(s32, s32);
        const char* english;
        const char* english_subtitle;
    };
    const page_case pages[] = {
        {0, ranking_page_race, "a/RACE", "a/-JUNGLE CIRCUIT-"},
        {15, ranking_page_target, "a/TARGET", "a/-5 ROUNDS-"},
        {19, ranking_page_bowling, "a/BOWLING", "a/-CHALLENGE MODE 1-"},
        {21, ranking_page_golf, "a/GOLF", "a/-MINI GOLF 18 HOLES-"},
        {25, ranking_page_boat, "a/BOAT", "a/-ADVANCED-"},
    };
    for (const page_case& p : pages) {
        SCOPED_TRACE(p.kind);
        for (s32 lang = 0; lang < 6; ++lang) {
            SCOPED_TRACE(lang);
            language_index = lang;
            sprite_kill_all();
            p.open(p.kind, 0);
            const std::string title = label_in(255, 255, 0), subtitle = label_in(239, 154, 0);
            ASSERT_FALSE(title.empty());
            ASSERT_FALSE(subtitle.empty());
            // Kana mark-up (k/, h/) or Shift-JIS bytes only in Japanese.
            const bool kana =
                title.find("k/") != std::string::npos || static_cast<u8>(title[0]) >= 0x80;
            EXPECT_EQ(kana, lang == 5) << title;
            if (lang == 0) {
                EXPECT_EQ(title, p.english);
                EXPECT_EQ(subtitle, p.english_subtitle);
            }
            if (lang != 5) {
                EXPECT_EQ(subtitle.find("k/"), std::string::npos) << subtitle;
            }
            // The race course by the game's name of it, as the boards name it.
            if (p.open == ranking_page_race && lang != 5) {
                char plain[64];
                game_name_plain_caps(game_race_course_name(0, lang), plain, sizeof plain);
                EXPECT_EQ(subtitle, std::string("a/-") + plain + "-");
            }
        }
    }
    // The English race page drawn: the yellow title from x 100 at the top,
    // in the title font's alphabet, the orange subtitle after it.
    language_index = 0;
    sprite_kill_all();
    ranking_page_race(0, 0);
    run(12);
    const gs_image img = picture();
    auto yellow = [](u32 r, u32 g, u32 b) { return r > 150 && g > 150 && b < 100; };
    auto orange = [](u32 r, u32 g, u32 b) { return r > 150 && g > 80 && g < 130 && b < 60; };
    EXPECT_GT(count(img, 100, 34, 170, 64, yellow), 40);
    EXPECT_EQ(count(img, 40, 34, 98, 64, yellow), 0);
    EXPECT_EQ(count(img, 100, 34, 195, 64, orange), 0);
    EXPECT_GT(count(img, 196, 34, 440, 64, orange), 80);
}

// A player tells every best-record page from the others by its words: in
// each language no two of the 26 pages share their title and subtitle.
TEST_F(RankPage, EveryPageNamesWhatItHolds) {
    for (s32 lang = 0; lang < 6; ++lang) {
        SCOPED_TRACE(lang);
        language_index = lang;
        std::set<std::string> seen;
        for (s32 kind = 0; kind < RANK_RECORD_KINDS; ++kind) {
            SCOPED_TRACE(kind);
            sprite_kill_all();
            rank_screen_pages[kind].opener(kind, 0);
            const std::string heading = label_in(255, 255, 0) + "|" + label_in(239, 154, 0);
            EXPECT_TRUE(seen.insert(heading).second) << heading;
        }
    }
}

// The target's first-version pages count their rounds with the word their
// boards use: "-5 TOURS-" where the French board says "Cible 1 -5 Tours-".
TEST_F(RankPage, TheTargetPagesCountRoundsAsTheirBoardsDo) {
    // Rank kinds 15-17 hold the boards' categories 24-26 (5, 10, 15 rounds).
    for (s32 lang = 0; lang < 5; ++lang) {
        SCOPED_TRACE(lang);
        language_index = lang;
        for (s32 kind = 15; kind <= 17; ++kind) {
            SCOPED_TRACE(kind);
            sprite_kill_all();
            ranking_page_target(kind, 0);
            std::string subtitle = label_in(239, 154, 0);
            ASSERT_EQ(subtitle.rfind("a/-", 0), 0u) << subtitle;
            subtitle = subtitle.substr(3, subtitle.size() - 4); // "5 TOURS"
            char board[96];
            game_name_plain_caps(ranking_party_title(24 + kind - 15, lang), board, sizeof board);
            EXPECT_NE(std::string(board).find(subtitle), std::string::npos)
                << subtitle << " | " << board;
        }
    }
}

TEST_F(RankPage, TheRacePageWithTheEntryOn) {
    // Two results of a race batch take rows 0 and 1; their laps beat nothing.
    const u8 batch[4][8] = {{0, 0, 0, 1, 0, 30, 0, 1},
                            {0, 0, 0, 2, 0, 40, 50, 0},
                            {0, 0, 0, 1, 99, 59, 99, 0},
                            {0, 0, 0, 2, 99, 59, 99, 0}};
    u8 records[4][8];
    std::memcpy(records, batch, sizeof records);
    ASSERT_EQ(rank_record_insert(0, records, 2), 1u);
    ASSERT_EQ(rank_screen_state.marks[0], 0);
    ranking_page_race(0, 1);
    run(12);
    const gs_image img = picture();
    // The title "k/RE-SU" in kana at (160, 34), yellow; no Latin 'k' or '/'
    // drawn before it (the mark-up is read, not shown).
    auto yellow = [](u32 r, u32 g, u32 b) { return r > 150 && g > 150 && b < 100; };
    EXPECT_GT(count(img, 160, 34, 260, 64, yellow), 40);
    EXPECT_EQ(count(img, 100, 34, 158, 64, yellow), 0);
    // The panel slid in: the help line's button pictures at y 423 from x 122.
    EXPECT_GT(ink(img, 122, 423, 400, 450), 255u * 60);
    // Row 0 at y 118: the place "1" at x 50 (font 34), the time's digits
    // from x 346 (font 33), white on the row being named.
    auto white = [](u32 r, u32 g, u32 b) { return r > 230 && g > 230 && b > 230; };
    EXPECT_GT(count(img, 50, 118, 80, 150, white), 20);
    EXPECT_GT(count(img, 346, 118, 480, 150, white), 60);
    check(img, "rank_race_entry", "tests/frontend");
}

TEST_F(RankPage, TheTargetPageShowsItsMarkers) {
    const u32 size = rank_record_size(15);
    u8* table = rank_record_table(15);
    // Row 0 marker A, row 1 marker B, row 2 both (B moves to x 584).
    const u8 marks[3] = {1, 2, 3};
    for (s32 r = 0; r < 3; ++r)
        table[r * size + 6] = marks[r];
    ranking_page_target(15, 0);
    run(12);
    const gs_image img = picture();
    auto green = [](u32 r, u32 g, u32 b) { return g > 180 && r < 120 && b < 120; };
    auto red = [](u32 r, u32 g, u32 b) { return r > 180 && g < 120 && b < 120; };
    const f32 y0 = rank_screen_state.first_row_y, step = rank_screen_state.spacing5;
    struct row_case {
        s32 row;
        s32 green_at, red_at; // x of each marker, -1 none
    };
    const row_case rows[] = {{0, 568, -1}, {1, -1, 568}, {2, 568, 584}, {3, -1, -1}};
    for (const row_case& c : rows) {
        const f32 y = y0 + step * f32(c.row);
        const s32 greens = count(img, 560, y, 610, y + 16, green);
        const s32 reds = count(img, 560, y, 610, y + 16, red);
        EXPECT_EQ(greens > 40, c.green_at >= 0) << c.row;
        EXPECT_EQ(reds > 40, c.red_at >= 0) << c.row;
        if (c.green_at >= 0) {
            const f32 x = f32(c.green_at);
            EXPECT_GT(count(img, x, y, x + 16, y + 16, green), 40) << c.row;
        }
        if (c.red_at >= 0) {
            const f32 x = f32(c.red_at);
            EXPECT_GT(count(img, x, y, x + 16, y + 16, red), 40) << c.row;
        }
    }
    check(img, "rank_target_markers", "tests/frontend");
}

TEST_F(RankPage, FacesStepForwardAndBackEveryEightTicks) {
    // The list of four frames walked 0 1 2 3 2 1 0 ..., the frame left
    // behind fading out over the new one.
    const struct {
        u32 tick;
        s32 now, previous;
    } cases[] = {{0, 0, 1},  {7, 0, 1},  {8, 1, 0},  {16, 2, 1}, {24, 3, 2},
                 {32, 2, 3}, {40, 1, 2}, {47, 1, 2}, {48, 0, 1}, {56, 1, 0}};
    for (const auto& c : cases) {
        s32 now, previous;
        rank_screen_face_frames(c.tick, &now, &previous);
        EXPECT_EQ(now, c.now) << c.tick;
        EXPECT_EQ(previous, c.previous) << c.tick;
    }
}

// The race page with two batch records (rows 0 and 1) and the entry off, so
// every row is drawn white: the badges, the frame and a face at two points
// of its cycle.
class RankPageRace : public RankPage {
  protected:
    void open() {
        const u8 batch[4][8] = {{0, 0, 0, 0, 0, 30, 0, 0}, {0, 0, 0, 0, 0, 40, 50, 0}, {}, {}};
        u8 records[4][8];
        std::memcpy(records, batch, sizeof records);
        ASSERT_EQ(rank_record_insert(0, records, 2), 1u);
        ranking_page_race(0, 0);
        rank_screen_state.rank_bits = 0; // no flashing rows
    }
    // White pixels of the face of row r (its centre at (552, y + 21)),
    // below the row band's light top edge.
    static s32 face_white(const gs_image& img, s32 r) {
        const f32 y = 118.0f + 60.0f * f32(r) + 21.0f;
        auto white = [](u32 rr, u32 g, u32 b) { return rr > 180 && g > 180 && b > 180; };
        return count(img, 530, y - 14, 574, y + 18, white);
    }
};

TEST_F(RankPageRace, TheFaceBlinksAtItsSecondFrameAndFadesOverIt) {
    open();
    // Frame 0 (open eyes) at tick 8 still covers frame 1 (eyes shut) fully;
    // by tick 15 it has faded to an eighth; at 16 frame 1 covers frame 2.
    // The eyes' white at four ticks: open at 8 and 23, shut at 15 and 16.
    const u32 ticks[4] = {8, 15, 16, 23};
    s32 white[4];
    for (s32 i = 0; i < 4; ++i) {
        run(1);
        frame_counter = ticks[i];
        const gs_image img = picture();
        white[i] = face_white(img, 2);
        if (ticks[i] == 8) check(img, "rank_race_faces_badges", "tests/frontend");
    }
    const s32 shut = std::max(white[1], white[2]);
    EXPECT_GT(white[0], 2 * shut + 8) << white[0] << " " << white[1] << " " << white[2];
    EXPECT_GT(white[3], 2 * shut + 8) << white[3] << " " << white[1] << " " << white[2];
}

TEST_F(RankPageRace, BatchRowsWearTheirPlayersBadgeBesideThePlace) {
    open();
    run(12);
    const gs_image img = picture();
    // The badge's left top 26 left of and 10 above the place at x 50.
    auto red = [](u32 r, u32 g, u32 b) { return r > 120 && g < 50 && b < 50; };
    auto blue = [](u32 r, u32 g, u32 b) { return b > 150 && r < 80 && g < 130; };
    const f32 y0 = 118.0f, y1 = 178.0f, y2 = 238.0f;
    EXPECT_GT(count(img, 24, y0 - 10, 56, y0, red), 60);
    EXPECT_GT(count(img, 24, y1 - 10, 56, y1, blue), 60);
    EXPECT_EQ(count(img, 24, y2 - 10, 56, y2, red) + count(img, 24, y2 - 10, 56, y2, blue), 0);
}

// The frame: a bracket at each corner of the table and, on golf, a pair in
// the gap between its second and third rows; none stands over a place, a
// face or the best lap's label. The row bands' own light edges are
// horizontal, a few lines tall: in the margins beside the rows nothing light
// runs down a column further than they do.
TEST_F(RankPage, TheFramesCornersKeepOffTheRows) {
    f32 at[RANK_FRAME_QUADS_MAX][2];
    EXPECT_EQ(rank_screen_frame_quads(0, at), 4);
    EXPECT_EQ(rank_screen_frame_quads(12, at), 4);
    EXPECT_EQ(rank_screen_frame_quads(18, at), 4);
    EXPECT_EQ(rank_screen_frame_quads(23, at), 4);
    ASSERT_EQ(rank_screen_frame_quads(21, at), 6);
    auto white = [](u32 r, u32 g, u32 b) { return r > 220 && g > 220 && b > 220; };
    const auto longest_run = [&](const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1) {
        s32 best = 0;
        for (f32 x = x0; x < x1; ++x) {
            s32 run = 0;
            for (f32 y = y0; y < y1; ++y) {
                run = count(img, x, y, x + 1, y + 1, white) > 0 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    const struct {
        s32 kind;
        void (*open)(s32, s32);
    } pages[] = {{21, ranking_page_golf}, {0, ranking_page_race}, {18, ranking_page_bowling}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.kind);
        p.open(p.kind, 0);
        run(12);
        const gs_image img = picture();
        // The four corners' brackets, light, turned to open towards the table.
        EXPECT_GT(count(img, 4, 70, 28, 74, white), 15);
        EXPECT_GT(count(img, 612, 70, 636, 74, white), 15);
        EXPECT_GT(count(img, 4, 474, 28, 478, white), 15);
        EXPECT_GT(count(img, 612, 474, 636, 478, white), 15);
        // Beside the rows, down to the best lap's label (golf's middle pair
        // stands in the gap at 238 to 258).
        for (const auto& [y0, y1] : {std::pair{80.0f, 236.0f}, std::pair{260.0f, 420.0f}}) {
            EXPECT_LT(longest_run(img, 0, y0, 40, y1), 6) << y0;
            EXPECT_LT(longest_run(img, 592, y0, 640, y1), 6) << y0;
        }
        if (p.kind == 21) {
            EXPECT_GT(count(img, 4, 244, 28, 248, white), 15);
        }
        if (p.kind == 21) check(img, "rank_golf_frame", "tests/frontend");
        sprite_kill_all();
    }
}

TEST_F(RankPage, TheBowlingChallengeScoreHasItsUnitBesideIt) {
    auto white = [](u32 r, u32 g, u32 b) { return r > 220 && g > 220 && b > 220; };
    for (s32 kind : {18, 19, 20}) {
        ranking_page_bowling(kind, 0);
        run(12);
        const gs_image img = picture();
        const f32 y = rank_screen_state.first_row_y;
        const s32 unit = count(img, 416, y + 4, RANK_BOWLING_UNIT_X + 64, y + 28, white);
        if (kind == 18) {
            EXPECT_EQ(unit, 0) << kind;
        } else {
            EXPECT_GT(unit, 20) << kind;
        }
        if (kind == 19) check(img, "rank_bowling_challenge", "tests/frontend");
        sprite_kill_all();
    }
}

} // namespace
