// The MusyX emulation's state and players: the volume law, the six effect
// and three stream players over eight live handles, the borrowing of an
// effect handle by a third stream and its return, the per-frame server, and
// a seeded run of takes, ends and passes checked against the pools' rules
// after every step.
#include "sound/MusyXEmu.h"

#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmuVSync.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(MusyXEmuVolume, TheLawsTellingValues) {
    const struct {
        u8 volume;
        s32 att;
    } cases[] = {{127, 0},  {120, -2},  {100, -10}, {64, -29},  {32, -59}, {16, -89},
                 {8, -120}, {4, -150},  {2, -180},  {1, -210},  {0, -960}, {200, 0},
                 {255, 0},  {128, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mxeVolumeToAtt(c.volume), c.att) << int(c.volume);
}

s32 disc_errors;
s32 last_disc_error;
void count_disc_error(s32 code) {
    ++disc_errors;
    last_disc_error = code;
}

class MusyXEmuTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        system_heap_init();
        mxe_reset_for_tests();
        DVDEmuSetErrorCallback(count_disc_error);
        disc_errors = 0;
        mxeInit();
        s_ = mxe_state;
    }
    void TearDown() override {
        DVDEmuSetErrorCallback(nullptr);
        mxe_reset_for_tests();
        OSFreeArena();
    }

    static s32 live_handles(const MusyXEmuPlayer* p, int n) {
        s32 count = 0;
        for (int i = 0; i < n; ++i)
            count += p[i].has_handle ? 1 : 0;
        return count;
    }
    s32 se_handles() const { return live_handles(s_->se_players, MXE_SE_PLAYERS); }
    s32 stream_handles() const { return live_handles(s_->stream_players, MXE_STREAM_PLAYERS); }

    // A stream as the stream layer starts one: its slot taken as the owner.
    MusyXEmuPlayer* take_stream(s32* handle, s32 slot) {
        MusyXEmuPlayer* p = ApplyADXTHandle(s_, handle, 1);
        if (p) {
            s_->streams[slot].free = 0;
            p->owner = &s_->streams[slot];
        }
        return p;
    }
    // What stopping a stream does to its player: stopped and given back.
    void end_stream(MusyXEmuPlayer* p, s32 handle) {
        ADXT_Stop(p->handle);
        p->busy = 0;
        s_->stream_pool->Release(handle);
    }

    MusyXEmuState* s_ = nullptr;
};

TEST_F(MusyXEmuTest, BootLeavesEightLiveHandlesAndTheDefaults) {
    EXPECT_EQ(se_handles(), 6);
    EXPECT_EQ(stream_handles(), 2);
    EXPECT_EQ(s_->bank_top, -1);
    EXPECT_EQ(s_->master_scale, 211.0f);
    EXPECT_EQ(s_->se_volume, 127);
    EXPECT_EQ(mxeGetHandlePool(), &s_->node_pool);
    EXPECT_EQ(mxe_vsync_running, 1);
    EXPECT_STREQ(s_->flist.fname, "\\0flist.dir");
    EXPECT_EQ(s_->flist.bufsize, 1640);
    for (const MusyXEmuStream& st : s_->streams) {
        EXPECT_EQ(st.free, 1);
        EXPECT_EQ(st.partition, -1);
        EXPECT_EQ(st.busy_handle, -1);
    }
    EXPECT_EQ(s_->stream_players[0].work_size, MXE_STREAM_WORK_SIZE);
    EXPECT_EQ(s_->se_players[5].work_size, MXE_SE_WORK_SIZE);
}

TEST_F(MusyXEmuTest, ASecondInitStops) {
    EXPECT_DEATH(mxeInit(), "Fatal Error \\[ File:MusyXEmu.cpp");
}

TEST_F(MusyXEmuTest, ASeventhEffectIsRefused) {
    s32 handles[6];
    for (s32& h : handles) {
        MusyXEmuPlayer* p = ApplyADXTHandle(s_, &h, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->busy, 1);
        EXPECT_LT(h, MXE_NODES);
        EXPECT_TRUE(s_->se_busy->Contains(s_->node_pool.Node(u32(h))));
    }
    s32 h = -1;
    EXPECT_EQ(ApplyADXTHandle(s_, &h, 0), nullptr);
}

// The per-frame server gives an effect player back once it has stopped or
// played to its end, and leaves a playing one.
TEST_F(MusyXEmuTest, EndedEffectsGoBackAtTheNextPass) {
    s32 a = -1, b = -1;
    MusyXEmuPlayer* pa = ApplyADXTHandle(s_, &a, 0);
    MusyXEmuPlayer* pb = ApplyADXTHandle(s_, &b, 0);
    ASSERT_TRUE(pa && pb);
    // Neither has been started: both read as stopped.
    mxeUpdate();
    EXPECT_EQ(s_->se_busy->Count(), 0u);
    EXPECT_EQ(pa->busy, 0);
    EXPECT_EQ(s_->se_pool->free_list.Count(), 6u);
}

TEST_F(MusyXEmuTest, AThirdStreamBorrowsAnEffectHandleAndGivesItBack) {
    s32 h[3];
    MusyXEmuPlayer* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = take_stream(&h[i], i);
        ASSERT_NE(p[i], nullptr) << i;
        ASSERT_NE(p[i]->handle, nullptr);
    }
    EXPECT_EQ(se_handles(), 5);
    EXPECT_EQ(stream_handles(), 3);
    s32 none = -1;
    EXPECT_EQ(ApplyADXTHandle(s_, &none, 1), nullptr); // no fourth

    // The streams have not started: the pass marks them ended, nothing more.
    mxeUpdate();
    EXPECT_EQ(p[2]->ended, 1);
    EXPECT_EQ(se_handles(), 5);

    end_stream(p[2], h[2]);
    EXPECT_EQ(se_handles(), 5); // until the next pass
    mxeUpdate();
    EXPECT_EQ(se_handles(), 6);
    EXPECT_EQ(stream_handles(), 2);
}

TEST_F(MusyXEmuTest, NoThirdStreamWhileSixEffectsPlay) {
    s32 e[6];
    for (s32& h : e)
        ASSERT_NE(ApplyADXTHandle(s_, &h, 0), nullptr);
    s32 a = -1, b = -1, c = -1;
    EXPECT_NE(take_stream(&a, 0), nullptr);
    EXPECT_NE(take_stream(&b, 1), nullptr);
    EXPECT_EQ(take_stream(&c, 2), nullptr);
    EXPECT_EQ(se_handles(), 6);
}

TEST_F(MusyXEmuTest, OutputModeAndVolumes) {
    mxeSetOutputMode(0);
    EXPECT_TRUE(mixer_mono());
    mxeSetOutputMode(2);
    EXPECT_FALSE(mixer_mono());
    mxeSetMasterVolume(127, 0, 0, 0);
    EXPECT_FLOAT_EQ(s_->master_scale, 211.0f);
    mxeSetMasterVolume(64, 30, 1, 2);
    EXPECT_FLOAT_EQ(s_->master_scale, 64.0f * 211.0f / 127.0f);
    mxeSetSeVolume(50);
    EXPECT_EQ(s_->se_volume, 50);
    EXPECT_EQ(mxeReturnZero(), 0);
    EXPECT_DEATH(mxeSetOutputMode(3), "MusyXEmu.cpp");
    EXPECT_DEATH(mxeSetSeVolume(128), "MusyXEmu.cpp");
}

// A stream player in the middleware's error status raises the disc error
// with -1 and stops; the pass ends there.
TEST_F(MusyXEmuTest, AStreamErrorRaisesTheDiscError) {
    s32 h = -1;
    MusyXEmuPlayer* p = take_stream(&h, 0);
    ASSERT_NE(p, nullptr);
    ADXT_StartAfs(p->handle, 200, 0); // no such partition: the error status
    ASSERT_EQ(ADXT_GetStat(p->handle), ADXT_STAT_ERROR);
    mxeUpdate();
    EXPECT_EQ(disc_errors, 1);
    EXPECT_EQ(last_disc_error, -1);
    EXPECT_EQ(ADXT_GetStat(p->handle), ADXT_STAT_STOP);
}

TEST_F(MusyXEmuTest, AnEffectInTheErrorStatusStops) {
    s32 h = -1;
    MusyXEmuPlayer* p = ApplyADXTHandle(s_, &h, 0);
    ASSERT_NE(p, nullptr);
    ADXT_StartAfs(p->handle, 200, 0);
    EXPECT_DEATH(mxeUpdate(), "MusyXEmu.cpp");
}

// Takes of effects and streams, ends and passes in a seeded order; after
// every step the handles stay eight, every record is free or busy once, and
// the busy flags match the busy lists.
TEST_F(MusyXEmuTest, SeededRunKeepsThePoolsWhole) {
    std::mt19937 rng(46);
    struct taken {
        MusyXEmuPlayer* p;
        s32 handle;
        bool stream;
    };
    std::vector<taken> held;
    for (int step = 0; step < 600; ++step) {
        const int op = int(rng() % 4);
        if (op == 0) {
            s32 h = -1;
            if (MusyXEmuPlayer* p = ApplyADXTHandle(s_, &h, 0)) held.push_back({p, h, false});
        } else if (op == 1) {
            s32 h = -1;
            int slot = int(rng() % MXE_STREAMS);
            if (MusyXEmuPlayer* p = take_stream(&h, slot)) held.push_back({p, h, true});
        } else if (op == 2 && !held.empty()) {
            const size_t i = rng() % held.size();
            if (held[i].stream) end_stream(held[i].p, held[i].handle);
            held.erase(held.begin() + s64(i));
        } else if (op == 3) {
            mxeUpdate();
            // The pass gave back every effect (none of them was started).
            std::erase_if(held, [](const taken& t) { return !t.stream; });
        }
        ASSERT_EQ(se_handles() + stream_handles(), 8) << "step " << step;
        for (MusyXEmuPlayerPool* pool : {s_->se_pool, s_->stream_pool}) {
            ASSERT_EQ(pool->free_list.Count() + pool->busy_list.Count(), pool->count);
            for (UtilPoolNode* n = pool->busy_list.Head(); n; n = n->next)
                ASSERT_EQ(static_cast<MusyXEmuPlayer*>(n->data)->busy, 1) << "step " << step;
            for (UtilPoolNode* n = pool->free_list.Head(); n; n = n->next)
                ASSERT_EQ(static_cast<MusyXEmuPlayer*>(n->data)->busy, 0) << "step " << step;
        }
        for (const taken& t : held)
            ASSERT_NE(t.p->handle, nullptr) << "step " << step;
        ASSERT_EQ(s_->node_pool.FreeCount(),
                  u32(MXE_NODES) - u32(MXE_SE_PLAYERS + MXE_STREAM_PLAYERS))
            << "step " << step;
    }
}

} // namespace
