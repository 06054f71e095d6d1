// The movie player over writer-made movies: the pictures and their colours,
// the sound in the mix on the pictures' clock, files read through the disc,
// damaged, missing or oversized movies ending in the error status, and a
// machine without the movie libraries.
#include "platform/movie/mwply.h"

#include "platform/gs/gs_host_image.h"
#include "platform/sound/mixer/mixer.h"
#include "support/movie_fixture.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using test_support::movie_solid;
using test_support::movie_solid_colour;

class MwPlyTest : public testing::Test {
  protected:
    void SetUp() override {
        mixer_reset();
        mwPlyInitSfdFx(&iprm_, nullptr);
        cprm_.max_width = 160;
        cprm_.max_height = 128;
        cprm_.wksize = mwPlyCalcWorkCprmSfd(&cprm_, 1);
        work_.assign(size_t(cprm_.wksize), 0);
        cprm_.work = work_.data();
        ply_ = mwPlyCreateSofdec(&cprm_);
        ASSERT_NE(ply_, nullptr);
    }
    void TearDown() override {
        mwPlyDestroy(ply_);
        mixer_reset();
    }

    // Pictures until the player leaves status 2, at most limit of them.
    s32 run(s32 limit) {
        s32 n = 0;
        for (; n < limit && mwSfdGetStat(ply_) == MWSFD_STAT_PLAYING; ++n) {
            MwsfdFrmObj f;
            mwPlyGetCurFrm(ply_, &f);
            if (f.bufadr) mwPlyRelCurFrm(ply_);
        }
        return n;
    }

    MwsfdInitPrm iprm_{};
    MwsfdCrePrm cprm_{};
    std::vector<u8> work_;
    MWPLY ply_ = nullptr;
};

TEST(MwPlyWork, RoomForTheLargestPictureAndTheReadBuffer) {
    MwsfdCrePrm c{};
    c.max_width = 640;
    c.max_height = 480;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&c, 1), 640 * 480 * 4 + MWPLY_READ_BUF_BYTES);
    c.max_height = 440; // rounded up to 448
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&c, 1), 640 * 448 * 4 + MWPLY_READ_BUF_BYTES);
    std::vector<u8> small(1000);
    c.work = small.data();
    c.wksize = 1000;
    EXPECT_EQ(mwPlyCreateSofdec(&c), nullptr);
}

// Fifty pictures of two seconds, each its own colour, then the play end.
TEST_F(MwPlyTest, SolidColoursComeOutOnePictureACall) {
    const std::vector<u8> movie = movie_solid(50, 96, 40);
    mwPlyStartMem(ply_, movie.data(), movie.size());
    ASSERT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYING) << mwply_last_error(ply_);
    for (u32 n = 0; n < 50; ++n) {
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply_, &f);
        ASSERT_NE(f.bufadr, nullptr) << "picture " << n << ": " << mwply_last_error(ply_);
        EXPECT_EQ(f.width, 96);
        EXPECT_EQ(f.height, 48); // 40 rounded up to whole bands of 16
        EXPECT_EQ(f.frame_no, s32(n));
        const std::array<u8, 3> want = movie_solid_colour(n);
        for (u32 at : {0u, 96u * 20 + 48, 96u * 40 - 1}) {
            const u8* px = f.bufadr + 4 * at;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(px[c], want[c], 4) << "picture " << n << " pixel " << at;
            EXPECT_EQ(px[3], 0x80);
        }
        // The lines past the picture are black.
        const u8* pad = f.bufadr + 4 * (96 * 47);
        EXPECT_EQ(pad[0] | pad[1] | pad[2], 0);
        mwPlyRelCurFrm(ply_);
    }
    MwsfdFrmObj f;
    mwPlyGetCurFrm(ply_, &f);
    EXPECT_EQ(f.bufadr, nullptr);
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYEND);
}

// Deferred, a picture is not written into the work memory: it stands over
// it as an image, and what a reader of the memory gets through it, whole or
// any part from any byte, is what converting at once writes there.
TEST_F(MwPlyTest, DeferredPicturesReadAsConvertedOnes) {
    const std::vector<u8> movie = movie_solid(8, 96, 40);
    const size_t bytes = 96 * 48 * 4;
    std::vector<std::vector<u8>> want;
    mwPlyStartMem(ply_, movie.data(), movie.size());
    for (MwsfdFrmObj f; mwPlyGetCurFrm(ply_, &f), f.bufadr; mwPlyRelCurFrm(ply_))
        want.emplace_back(f.bufadr, f.bufadr + bytes);
    ASSERT_EQ(want.size(), 8u);

    std::fill(work_.begin(), work_.end(), u8(0x5a));
    mwply_defer_conversion(ply_, true);
    mwPlyStartMem(ply_, movie.data(), movie.size());
    std::vector<u8> scratch(bytes);
    for (size_t n = 0; n < want.size(); ++n) {
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply_, &f);
        ASSERT_NE(f.bufadr, nullptr) << mwply_last_error(ply_);
        EXPECT_EQ(f.bufadr[0], 0x5a) << "picture " << n << " written into the work memory";
        const u8* whole = gs_host_image_read(f.bufadr, bytes, scratch.data());
        EXPECT_TRUE(std::equal(whole, whole + bytes, want[n].begin())) << "picture " << n;
        // Part rows at either end, and a span reaching past the picture.
        for (const auto& [from, size] : {std::pair<size_t, size_t>{6, 1000}, {96 * 4 * 39 + 8, 96 * 8},
                                         {bytes - 20, 40}}) {
            const u8* part = gs_host_image_read(f.bufadr + from, size, scratch.data());
            const size_t inside = std::min(size, bytes - from);
            EXPECT_TRUE(std::equal(part, part + inside, want[n].begin() + ptrdiff_t(from)))
                << "picture " << n << " from " << from;
            EXPECT_TRUE(std::all_of(part + inside, part + size, [](u8 b) { return b == 0x5a; }));
        }
        mwPlyRelCurFrm(ply_);
    }
    mwSfdStop(ply_);
    EXPECT_FALSE(gs_host_image_meets(work_.data(), work_.size())) << "left standing once stopped";
}

// A click at one second sounds while picture 25 is shown: two retraces of
// mix go out per picture. So it does when the file lays the sound behind
// the pictures (the first of it after four of them) rather than ahead: the
// mix finds the sound short and the player reads on past the picture for it.
TEST_F(MwPlyTest, TheSoundKeepsThePicturesClock) {
    const u32 rate = 32000;
    for (const s64 lead : {s64(90000 / 5), -s64(90000 / 5)}) {
        SCOPED_TRACE("the sound laid " + std::to_string(lead) + " / 90000 s ahead");
        mixer_reset();
        std::vector<u8> movie =
            movie_solid(50, 32, 32, test_support::movie_click_sound(rate, 2 * rate, rate), lead);
        if (lead < 0) {
            // The sound's first packet holds its header, and the next comes
            // only after the pictures of its lead (the encoder hands the
            // last of them out with the next picture).
            const u8 audio[4] = {0, 0, 1, 0xC0}, video[4] = {0, 0, 1, 0xE0};
            const auto first_audio = std::search(movie.begin(), movie.end(), audio, audio + 4);
            const auto second_audio = std::search(first_audio + 4, movie.end(), audio, audio + 4);
            const auto first_video = std::search(movie.begin(), movie.end(), video, video + 4);
            s32 videos_before = 0;
            for (auto at = first_video; at < second_audio;
                 at = std::search(at + 4, movie.end(), video, video + 4))
                ++videos_before;
            EXPECT_GE(videos_before, 4);
        }
        mwPlyStartMem(ply_, movie.data(), movie.size());
        ASSERT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYING) << mwply_last_error(ply_);
        std::vector<s16> mix(2 * 2 * MIXER_FRAMES_PER_RETRACE);
        s32 click_picture = -1;
        for (s32 n = 0; n < 50 && click_picture < 0; ++n) {
            MwsfdFrmObj f;
            mwPlyGetCurFrm(ply_, &f);
            ASSERT_NE(f.bufadr, nullptr);
            mwPlyRelCurFrm(ply_);
            mixer_render(mix.data(), 2 * MIXER_FRAMES_PER_RETRACE);
            for (s16 v : mix)
                if (std::abs(v) > 8000) click_picture = n;
        }
        EXPECT_NEAR(click_picture, 25, 1);
        mwSfdStop(ply_);
    }
}

// The player reads the file only as far as the picture it shows and the
// sound's lead need: a movie's packets never pile up in memory at its start.
TEST_F(MwPlyTest, TheFileIsReadAsThePicturesNeedIt) {
    const u32 frames = 60, rate = 32000;
    sfd_source src;
    src.width = 160;
    src.height = 128;
    src.frames = frames;
    src.qscale = 1;
    src.adx = test_support::movie_click_sound(rate, frames * rate / 25, rate);
    // Noise costs as many bytes in every picture, so the file's bytes up to
    // a picture grow evenly with its number.
    src.draw = [](u32 n, u8* rgb) {
        u32 seed = n * 2654435761u + 1;
        for (u32 i = 0; i < 160 * 128 * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            rgb[i] = u8(seed >> 24);
        }
    };
    std::vector<u8> movie;
    std::string why;
    ASSERT_TRUE(sfd_write(src, &movie, &why)) << why;
    const u64 per_picture = movie.size() / frames;
    ASSERT_GT(per_picture, 16u * 1024) << "pictures too small to tell";
    // A little over the demuxer's look at the video and the sound's lead of
    // a fifth of a second.
    const u64 ahead = 160 * 1024 + 6 * per_picture;

    mwPlyStartMem(ply_, movie.data(), movie.size());
    ASSERT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYING) << mwply_last_error(ply_);
    EXPECT_LE(mwply_read_position(ply_), ahead) << "of " << movie.size();
    std::vector<s16> mix(2 * 2 * MIXER_FRAMES_PER_RETRACE);
    for (u32 n = 0; n < frames; ++n) {
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply_, &f);
        ASSERT_NE(f.bufadr, nullptr) << "picture " << n << ": " << mwply_last_error(ply_);
        mwPlyRelCurFrm(ply_);
        mixer_render(mix.data(), 2 * MIXER_FRAMES_PER_RETRACE);
        EXPECT_LE(mwply_read_position(ply_), (n + 1) * per_picture + ahead)
            << "picture " << n << " of a file of " << movie.size();
    }
    EXPECT_EQ(run(10), 1);
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYEND);
}

TEST_F(MwPlyTest, AMovieOnTheDiscIsReadThroughIt) {
    test_support::temp_dir dir;
    test_support::write_file(dir / "KOVIR/DATA/MOVIES/25FPS/MOVIE_DE.SFD", movie_solid(6, 32, 16));
    test_support::mounted_disc disc(dir.path());
    mwPlyStartFname(ply_, "KOVIR\\Data\\movies\\25fps\\movie_de.sfd");
    ASSERT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYING) << mwply_last_error(ply_);
    EXPECT_EQ(run(100), 7); // six pictures, then the end
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYEND);

    mwPlyStartFname(ply_, "KOVIR\\Data\\movies\\none.sfd");
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_ERROR);
    EXPECT_NE(mwply_last_error(ply_).find("none.sfd"), std::string::npos);
    // Stopping a failed player leaves it stopped.
    mwSfdStop(ply_);
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_STOP);
}

// Whatever is wrong with a file, the player ends in the play end or the
// error status, never stuck playing; a movie cut short is told of.
TEST_F(MwPlyTest, DamagedMoviesEndInTheErrorStatusOrThePlayEnd) {
    const std::vector<u8> good = movie_solid(8, 32, 16);
    std::vector<u8> flipped = good;
    for (size_t i = 200; i < flipped.size(); i += 97)
        flipped[i] ^= 0x5A;
    std::vector<u8> text(300, 'x');
    const char* const cut = "(memory): the file is cut short";
    const struct {
        const char* what;
        std::vector<u8> bytes;
        bool error;
        const char* says; // on stderr: nullptr unchecked, "" no cut told
    } cases[] = {
        {"whole", good, false, ""},
        {"empty", {}, true, ""},
        {"text", text, true, ""},
        {"cut after its first packets", std::vector<u8>(good.begin(), good.begin() + 120), false,
         nullptr},
        {"cut in half", std::vector<u8>(good.begin(), good.begin() + good.size() / 2), false, cut},
        {"cut by its end code", std::vector<u8>(good.begin(), good.end() - 4), false, cut},
        {"bytes changed", flipped, false, nullptr},
        {"too large for the player", movie_solid(2, 176, 16), true, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        mwPlyStartMem(ply_, c.bytes.data(), c.bytes.size());
        run(1000);
        const std::string said = testing::internal::GetCapturedStderr();
        const s32 stat = mwSfdGetStat(ply_);
        if (c.error) {
            EXPECT_EQ(stat, MWSFD_STAT_ERROR) << c.what;
        } else {
            EXPECT_TRUE(stat == MWSFD_STAT_ERROR || stat == MWSFD_STAT_PLAYEND) << c.what;
        }
        if (c.says && *c.says) {
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        } else if (c.says) {
            EXPECT_EQ(said.find(cut), std::string::npos) << c.what << ": " << said;
        }
    }
}

// Without the libraries a movie fails as an unreadable file does, the
// reason is told once, the writer refuses, and nothing the libraries would
// free is touched; with them back the next movie plays.
TEST_F(MwPlyTest, WithoutTheLibrariesAMovieIsAnErrorAndTheWriterRefuses) {
    const std::vector<u8> movie = movie_solid(3, 32, 16);
    {
        test_support::movie_libraries_missing missing;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            mwPlyStartMem(ply_, movie.data(), movie.size());
            EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_ERROR);
            EXPECT_NE(mwply_last_error(ply_).find("movie libraries"), std::string::npos)
                << mwply_last_error(ply_);
            MwsfdFrmObj f;
            mwPlyGetCurFrm(ply_, &f);
            EXPECT_EQ(f.bufadr, nullptr);
        }
        sfd_source src;
        src.width = src.height = 16;
        src.frames = 1;
        src.draw = [](u32, u8* rgb) { std::memset(rgb, 0, 16 * 16 * 3); };
        std::vector<u8> out;
        std::string why;
        EXPECT_FALSE(sfd_write(src, &out, &why));
        EXPECT_NE(why.find("movie libraries"), std::string::npos) << why;
        // One line for the three tries, naming the library and the loader's
        // reason.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(
            said.find(std::string("cannot load ") + test_support::movie_libraries_missing::SONAME),
            std::string::npos)
            << said;
        EXPECT_NE(said.find("cannot open shared object file"), std::string::npos) << said;
        mwSfdStop(ply_);
        EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_STOP);
    }
    mwPlyStartMem(ply_, movie.data(), movie.size());
    ASSERT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYING) << mwply_last_error(ply_);
    EXPECT_EQ(run(100), 4);
    EXPECT_EQ(mwSfdGetStat(ply_), MWSFD_STAT_PLAYEND);
}

TEST(SfdWriter, TheSameFramesGiveTheSameBytes) {
    const std::vector<u8> a =
        movie_solid(5, 48, 32, test_support::movie_click_sound(24000, 9600, 100));
    const std::vector<u8> b =
        movie_solid(5, 48, 32, test_support::movie_click_sound(24000, 9600, 100));
    EXPECT_EQ(a, b);
    // A pack header, the system header, then the announcing packet.
    ASSERT_GT(a.size(), 64u);
    EXPECT_EQ(a[3], 0xBA);
    size_t at = 12;
    EXPECT_EQ(a[at + 3], 0xBB);
    at += 6 + (size_t(a[at + 4]) << 8 | a[at + 5]);
    EXPECT_EQ(a[at + 3], 0xBA);
    at += 12;
    EXPECT_EQ(a[at + 3], 0xBF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[at + 6]), 6), "Sofdec");
}

} // namespace
