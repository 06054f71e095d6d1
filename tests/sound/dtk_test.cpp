// The disc-track player: the volume law, the cursor at the queue's ends,
// pause and resume without a second start, a flush's events, play with no
// stream player free, refused paths, and a seeded run of queue operations
// checked against the queue's rules after every step.
#include "sound/GCDTKEmu.h"

#include "adx/adx_writer.h"
#include "platform/sound/adxt/adxt.h"
#include "sound/MusyXEmu.h"
#include "support/dvd_rig.h"
#include "synth/synth.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(DTKVolume, TheLoudestSideInTenthsOfADecibel) {
    const struct {
        u8 left, right;
        s32 att;
    } cases[] = {{200, 40, -10}, {40, 200, -10}, {255, 0, 0}, {127, 127, -30},
                 {1, 1, -240},   {0, 0, -960},   {0, 255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(dtk_volume_att(c.left, c.right), c.att) << int(c.left) << "," << int(c.right);
}

// One log shared by all three tracks, so a test can check the order of events between tracks as
// well as within one. The callbacks receive only the event code, so each track has its own
// function, which marks its entries with 0xA00, 0xB00 or 0xC00.
std::vector<u32> events;
void record_a(u32 e) {
    events.push_back(0xA00 | e);
}
void record_b(u32 e) {
    events.push_back(0xB00 | e);
}
void record_c(u32 e) {
    events.push_back(0xC00 | e);
}
s32 flushes_done;
void flush_done() {
    ++flushes_done;
}

// Encodes a 440 Hz tone at 24000 frames a second, so 4800 frames last 0.2 seconds. The check is
// EXPECT because the ASSERT macros return without a value and cannot be used in a function that
// returns one.
std::vector<u8> short_tune(u32 frames) {
    adx_source src;
    src.rate = 24000;
    src.pcm = synth_tone(24000, frames, 440.0, 8000);
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    EXPECT_TRUE(adx_encode(src, &out, &layout, &why)) << why;
    return out;
}

class DTKTest : public test_support::dvd_rig {
  protected:
    // The disc is booted with its pack before the sound layers start, and the stream players are
    // set up before the track player that borrows them. The three tunes differ in length, so a
    // reported length tells which one is open.
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        d.packs.push_back({"dtk",
                           {{"a.adx", short_tune(4800)},
                            {"b.adx", short_tune(9600)},
                            {"c.adx", short_tune(2400)}}});
        boot(d);
        mxe_reset_for_tests();
        mxeInit();
        dtk_reset_for_tests();
        DTKEmuInit();
        events.clear();
        flushes_done = 0;
    }
    // Undoes SetUp in reverse, so the track player lets go of its state before the stream players
    // are reset.
    void TearDown() override {
        dtk_reset_for_tests();
        mxe_reset_for_tests();
        dvd_rig::TearDown();
    }
    // Leaves a, b and c queued in that order with the cursor on a. The log is cleared last so that
    // tests see only what follows queueing.
    void queue_three() {
        ASSERT_EQ(DTKEmuQueueTrack("KOVIR\\data\\dtk\\a.adx", &a_, 0xFF, record_a), 0);
        ASSERT_EQ(DTKEmuQueueTrack("KOVIR\\data\\dtk\\b.adx", &b_, 0xFF, record_b), 0);
        ASSERT_EQ(DTKEmuQueueTrack("KOVIR\\data\\dtk\\c.adx", &c_, 0xFF, record_c), 0);
        events.clear();
    }
    // The queue keeps the addresses of these tracks rather than copies, so they must live as long
    // as they are queued.
    dtk_track a_{}, b_{}, c_{};
};

TEST_F(DTKTest, TheCursorStaysAtTheEnds) {
    EXPECT_EQ(DTKEmuGetCurrentTrack(), nullptr);
    queue_three();
    EXPECT_EQ(DTKEmuGetCurrentTrack(), &a_);
    DTKEmuPrevTrack();
    EXPECT_EQ(DTKEmuGetCurrentTrack(), &a_);
    DTKEmuNextTrack();
    DTKEmuNextTrack();
    EXPECT_EQ(DTKEmuGetCurrentTrack(), &c_);
    DTKEmuNextTrack();
    EXPECT_EQ(DTKEmuGetCurrentTrack(), &c_);
    EXPECT_STREQ(c_.name, "KOVIR\\data\\dtk\\c.adx");
    // Queueing already finds the pack, but no handle is taken until the track plays.
    EXPECT_GE(c_.pack, 0);
    EXPECT_EQ(c_.handle, -1);
}

TEST_F(DTKTest, PlayPauseResumeAndStop) {
    queue_three();
    // A volume set before play is kept and applied when the player starts: the louder side, 200,
    // gives -10.
    DTKEmuSetVolume(200, 40);
    DTKSetState(DTK_STATE_PLAY);
    ASSERT_NE(a_.player, nullptr);
    EXPECT_TRUE(a_.player->dtk_owned);
    EXPECT_EQ(ADXT_GetOutVol(a_.player->handle), -10);
    EXPECT_EQ(DTKEmuGetState(), DTK_STATE_PLAY);
    // One round of the ADX library's servers, run by hand, comes before the length and position
    // are read.
    ADXM_ExecMain();
    ADXM_ExecVint(0);
    EXPECT_EQ(DTKEmuGetLength(), 4800);
    u32 rate = 0;
    EXPECT_GE(DTKEmuGetPosition(&rate), 0);
    EXPECT_EQ(rate, 24000u);

    DTKSetState(DTK_STATE_PAUSE);
    EXPECT_EQ(DTKEmuGetState(), DTK_STATE_PAUSE);
    DTKSetState(DTK_STATE_PLAY);
    EXPECT_EQ(DTKEmuGetState(), DTK_STATE_PLAY);
    // The list is compared whole, so the resume must add neither a second start nor any other
    // event.
    EXPECT_EQ(events, (std::vector<u32>{0xA00 | DTK_EVENT_STARTED, 0xA00 | DTK_EVENT_PAUSED}));

    // The volume reaches the player in play at once.
    DTKEmuSetVolume(0, 0);
    EXPECT_EQ(ADXT_GetOutVol(a_.player->handle), -960);
    DTKSetState(DTK_STATE_STOP);
    EXPECT_EQ(a_.player, nullptr);
    EXPECT_EQ(a_.handle, -1);
    EXPECT_EQ(DTKEmuGetState(), DTK_STATE_STOP);
    // With nothing playing, length and position give different negative values, and the rate
    // pointer may be null.
    EXPECT_EQ(DTKEmuGetLength(), -1);
    EXPECT_EQ(DTKEmuGetPosition(nullptr), -2);
    EXPECT_EQ(events.back(), 0xA00u | DTK_EVENT_STOPPED);
}

TEST_F(DTKTest, AFlushTellsEveryTrackAndStopsOnlyTheOnePlaying) {
    queue_three();
    DTKEmuNextTrack();
    DTKSetState(DTK_STATE_PLAY); // b plays
    events.clear();
    DTKEmuFlushTracks(flush_done);
    // Tracks are told in queue order, and the playing one hears of its stop before its flush.
    EXPECT_EQ(events, (std::vector<u32>{0xA00 | DTK_EVENT_FLUSHED, 0xB00 | DTK_EVENT_STOPPED,
                                        0xB00 | DTK_EVENT_FLUSHED, 0xC00 | DTK_EVENT_FLUSHED}));
    EXPECT_EQ(flushes_done, 1);
    EXPECT_EQ(DTKEmuGetCurrentTrack(), nullptr);
    EXPECT_EQ(b_.player, nullptr);
    EXPECT_EQ(b_.pack, -1);
    // Every stream player is free again, and the nodes are back in the pool.
    EXPECT_EQ(mxe_state->stream_pool->busy_list.Count(), 0u);
}

TEST_F(DTKTest, WithNoStreamPlayerFreePlayLeavesTheTrackIdle) {
    queue_three();
    // Every stream player and, for the borrowing, every effect player busy.
    std::vector<s32> taken;
    for (s32 kind : {0, 0, 0, 0, 0, 0, 1, 1, 1}) {
        s32 h = -1;
        // A refused request is skipped, so the loop can ask for more players than there are.
        if (ApplyADXTHandle(mxe_state, &h, kind)) taken.push_back(h);
    }
    DTKSetState(DTK_STATE_PLAY);
    EXPECT_EQ(a_.player, nullptr);
    EXPECT_EQ(a_.handle, -1);
    EXPECT_TRUE(events.empty());
    // The state reads as stopped even though play was requested, and no start event went out.
    EXPECT_EQ(DTKEmuGetState(), DTK_STATE_STOP);
}

TEST_F(DTKTest, PathsThatCannotBePlayedAreRefusedWhenQueued) {
    dtk_track t{};
    // This path is 59 characters long; the next one is short but names a file the pack does not
    // hold. Neither may enter the queue or raise an event.
    const std::string long_path = "KOVIR\\data\\dtk\\" + std::string(40, 'x') + ".adx";
    EXPECT_EQ(DTKEmuQueueTrack(long_path.c_str(), &t, 0xFF, record_a), -1);
    EXPECT_EQ(DTKEmuQueueTrack("KOVIR\\data\\dtk\\none.adx", &t, 0xFF, record_a), -1);
    EXPECT_EQ(DTKEmuGetCurrentTrack(), nullptr);
    EXPECT_TRUE(events.empty());
}

// Pushes, removals from either end or the middle, cursor moves, in a seeded
// order: the queue and the cursor keep their rules, and the pool gets every
// node back.
TEST_F(DTKTest, ASeededRunOfQueueOperationsKeepsTheRules) {
    UtilNodePool* pool = dtk_state->pool;
    const u32 free_before = pool->FreeCount();
    // The standard fixes this generator's output for a given seed, so a failing step number can be
    // reproduced. The model vector mirrors the queue, and model_cursor is the index of the current
    // track.
    std::mt19937 rng(50);
    std::vector<dtk_track> tracks(64);
    std::vector<dtk_track*> model;
    size_t model_cursor = 0;
    for (int step = 0; step < 2000; ++step) {
        const int op = int(rng() % 6);
        if (op == 0 && model.size() < tracks.size()) {
            dtk_track* t = &tracks[rng() % tracks.size()];
            // A track is queued at most once, so its address identifies one place in the model.
            // Skipping the checks is harmless here because nothing changed.
            if (std::find(model.begin(), model.end(), t) != model.end()) continue;
            DTKEmuListPushBack(dtk_state, t, nullptr);
            model.push_back(t);
        } else if (op == 1 && !model.empty()) {
            DTKEmuListPopFront(dtk_state);
            model.erase(model.begin());
            // Everything shifts down one, so the index must follow to stay on the same track: with
            // x, y, z and the cursor on y, index 1 becomes 0. If the head itself was current,
            // index 0 now names the new head.
            if (model_cursor > 0) --model_cursor;
        } else if (op == 2 && !model.empty()) {
            DTKEmuListPopBack(dtk_state);
            // Must be worked out before pop_back changes the size. Only a cursor on the removed
            // tail moves, back to the new tail.
            const bool on_tail = model_cursor == model.size() - 1;
            model.pop_back();
            if (on_tail && model_cursor > 0) --model_cursor;
        } else if (op == 3 && !model.empty()) {
            // The cursor's own node, moving the cursor back (or on at the head).
            DTKEmuListRemove(dtk_state, dtk_state->cursor, true);
            model.erase(model.begin() + std::ptrdiff_t(model_cursor));
            if (model_cursor > 0) --model_cursor;
        } else if (op == 4) {
            DTKEmuNextTrack();
            // Adding one to the cursor, rather than subtracting one from the size, keeps the test
            // right for an empty model, where size() - 1 would wrap.
            if (model_cursor + 1 < model.size()) ++model_cursor;
        } else if (op == 5) {
            DTKEmuPrevTrack();
            if (model_cursor > 0) --model_cursor;
        }
        ASSERT_EQ(dtk_state->queue.Count(), model.size()) << step;
        // Each queued track holds exactly one pool node, so free and queued nodes always add up to
        // the starting count.
        ASSERT_EQ(pool->FreeCount(), free_before - model.size()) << step;
        // An empty queue has no current track and model[0] does not exist, so the step ends here
        // with the index at 0, ready for the next push to become current.
        if (model.empty()) {
            ASSERT_EQ(DTKEmuGetCurrentTrack(), nullptr) << step;
            model_cursor = 0;
            continue;
        }
        ASSERT_EQ(DTKEmuGetCurrentTrack(), model[model_cursor]) << step;
        size_t i = 0;
        for (UtilPoolNode* n = dtk_state->queue.Head(); n; n = n->next, ++i) {
            ASSERT_EQ(n->data, model[i]) << step;
            // Checks the back links too: the previous node must lead forward to this one, and a
            // node without a previous one must be the head.
            ASSERT_EQ(n->prev ? n->prev->next : dtk_state->queue.Head(), n) << step;
        }
    }
}

} // namespace
