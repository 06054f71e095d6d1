// The movie player of the game: the delayed start, starts while pending or
// playing, the frame only while playing, the end freeing the work memory and
// giving the effect player back, a start waiting for an idle effect player,
// and a missing movie, or one on a machine without the movie libraries,
// ending through the disc error.
#include "sound/movie.h"

#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmu.h"
#include "support/movie_fixture.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr const char* MOVIE = "KOVIR\\Data\\movies\\movie_de.sfd";

s32 live_blocks;
void* count_alloc(u32 size) {
    ++live_blocks;
    return std::malloc(size);
}
void count_free(void* block) {
    --live_blocks;
    std::free(block);
}

s32 disc_errors;
void count_disc_error(s32) {
    ++disc_errors;
}

class MovieTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        system_heap_init();
        mxe_reset_for_tests();
        mxeInit();
        mixer_reset();
        live_blocks = 0;
        disc_errors = 0;
        DVDEmuSetErrorCallback(count_disc_error);
        test_support::write_file(dir_ / "KOVIR/DATA/MOVIES/MOVIE_DE.SFD",
                                 test_support::movie_solid(10, 32, 16));
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        MovieSetAllocHooks(count_alloc, count_free, nullptr);
        MovieInit(0, 0);
    }
    void TearDown() override {
        if (movie_state.player) MovieStop();
        DVDEmuSetErrorCallback(nullptr);
        DVDEmuSetError(0);
        disc_.reset();
        mxe_reset_for_tests();
        mixer_reset();
        OSFreeArena();
    }

    s32 se_handles() const {
        s32 n = 0;
        for (const MusyXEmuPlayer& p : mxe_state->se_players)
            n += p.has_handle ? 1 : 0;
        return n;
    }

    // A started movie that cannot be played: no picture, a disc error on
    // the next step, idle after another, its memory and effect player back.
    void expect_ends_through_the_disc_error() {
        EXPECT_EQ(MovieGetState(), MOVIE_PLAYING);
        MovieServer();
        EXPECT_EQ(MovieGetFrame() ? MovieGetFrame()->bufadr : nullptr, nullptr);
        EXPECT_EQ(disc_errors, 1);
        EXPECT_EQ(DVDEmuGetError(), -1);
        MovieServer();
        EXPECT_EQ(MovieGetState(), MOVIE_IDLE);
        EXPECT_EQ(live_blocks, 0);
        EXPECT_EQ(se_handles(), 6);
    }

    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
};

TEST_F(MovieTest, ADelayedStartBeginsInItsCountsServerCall) {
    MovieStart(MOVIE, 30);
    EXPECT_EQ(MovieGetState(), MOVIE_PENDING);
    MovieStart("KOVIR\\Data\\movies\\other.sfd", 5); // ignored while pending
    for (int call = 1; call < 30; ++call) {
        MovieServer();
        ASSERT_EQ(MovieGetState(), MOVIE_PENDING) << call;
        EXPECT_EQ(movie_state.player, nullptr);
        EXPECT_EQ(MovieGetFrame(), nullptr);
    }
    MovieServer();
    EXPECT_EQ(MovieGetState(), MOVIE_PLAYING);
    ASSERT_NE(MovieGetFrame(), nullptr);
    EXPECT_NE(MovieGetFrame()->bufadr, nullptr); // the first picture in the same call
    EXPECT_STREQ(movie_state.pending_name, "");
}

TEST_F(MovieTest, AStartWhilePlayingDoesNothing) {
    MovieStart(MOVIE, 0);
    MovieServer();
    MovieServer();
    ASSERT_EQ(MovieGetFrame()->frame_no, 1);
    MovieStart(MOVIE, 0);
    MovieStart(MOVIE, 7);
    EXPECT_EQ(movie_state.pending_count, 0);
    MovieServer();
    EXPECT_EQ(MovieGetFrame()->frame_no, 2);
}

TEST_F(MovieTest, TheEndGoesIdleFreesTheWorkAndGivesTheEffectPlayerBack) {
    EXPECT_EQ(se_handles(), 6);
    MovieStart(MOVIE, 0);
    EXPECT_EQ(live_blocks, 1);
    EXPECT_EQ(se_handles(), 5);
    s32 pictures = 0;
    for (int call = 0; call < 40 && MovieGetState() == MOVIE_PLAYING; ++call) {
        MovieServer();
        if (MwsfdFrmObj* f = MovieGetFrame(); f && f->bufadr) {
            ++pictures;
            MovieReleaseFrame();
        }
    }
    EXPECT_EQ(pictures, 10);
    EXPECT_EQ(MovieGetState(), MOVIE_IDLE);
    EXPECT_EQ(movie_state.player, nullptr);
    EXPECT_EQ(live_blocks, 0);
    EXPECT_EQ(se_handles(), 6);
    EXPECT_EQ(MovieGetFrame(), nullptr);
}

TEST_F(MovieTest, AStartWaitsWhileEveryEffectPlayerIsBusy) {
    s32 handles[MXE_SE_PLAYERS];
    for (s32& h : handles)
        ASSERT_NE(ApplyADXTHandle(mxe_state, &h, 0), nullptr);
    MovieStart(MOVIE, 0);
    EXPECT_EQ(MovieGetState(), MOVIE_PENDING);
    EXPECT_EQ(movie_state.player, nullptr);
    for (int i = 0; i < 3; ++i) {
        MovieServer();
        EXPECT_EQ(MovieGetState(), MOVIE_PENDING);
    }
    mxe_state->se_pool->Release(handles[2]);
    MovieServer();
    EXPECT_EQ(MovieGetState(), MOVIE_PLAYING);
    EXPECT_NE(MovieGetFrame()->bufadr, nullptr);
    EXPECT_EQ(se_handles(), 5);

    // A waiting start is dropped by a stop.
    MovieStop();
    ASSERT_NE(ApplyADXTHandle(mxe_state, &handles[2], 0), nullptr);
    MovieStart(MOVIE, 0);
    ASSERT_EQ(MovieGetState(), MOVIE_PENDING);
    MovieStop();
    EXPECT_EQ(MovieGetState(), MOVIE_IDLE);
    mxe_state->se_pool->Release(handles[2]);
    MovieServer();
    EXPECT_EQ(MovieGetState(), MOVIE_IDLE);
    EXPECT_EQ(live_blocks, 0);
}

TEST_F(MovieTest, AMissingMovieEndsThroughTheDiscError) {
    MovieStart("KOVIR\\Data\\movies\\missing.sfd", 0);
    expect_ends_through_the_disc_error();
}

// The movie is on the disc but cannot be decoded: it ends as a missing one
// does, and the game's effect player and work memory come back.
TEST_F(MovieTest, WithoutTheMovieLibrariesAMovieEndsAsAMissingOne) {
    test_support::movie_libraries_missing missing;
    testing::internal::CaptureStderr();
    MovieStart(MOVIE, 0);
    expect_ends_through_the_disc_error();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("movie libraries"), std::string::npos) << said;
}

TEST_F(MovieTest, StopEndsAPlayingMovie) {
    MovieStart(MOVIE, 0);
    MovieServer();
    MovieStop();
    EXPECT_EQ(MovieGetState(), MOVIE_IDLE);
    EXPECT_EQ(live_blocks, 0);
    EXPECT_EQ(se_handles(), 6);
}

} // namespace
