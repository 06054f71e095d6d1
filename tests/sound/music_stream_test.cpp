// The emulation's streams and the stream slots under the ports: the quiet
// stop and restart, pauses before a start and around pause all, missing
// files, the pack a name belongs to, handles and the refill count.
#include "music_rig.h"
#include "sound/MusyXEmuStream.h"
#include "sound/sound.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

using test_support::music_rig;

// Fixture with two looped tunes, one per channel, so a tick's left_peak and right_peak tell which
// stream is heard.
class Streams : public music_rig {
  protected:
    void SetUp() override {
        music_rig::SetUp();
        // Each tune lasts 4800 frames, five ticks of 960, and loops, so silence in a later tick
        // never comes from a tune running out.
        boot_music({{"title", 4800, true, 16000, 0}, {"sel_world", 4800, true, 0, 16000}});
    }
    // Stream n (no slot or port above it) on a file of the music pack, loud.
    s32 start(s32 n, const char* file) {
        // The path is used twice: to look up the pack and index, and as the stream's name. Volume,
        // name and file are set before the activation, whose answer is returned: 1 when the stream
        // starts, 0 when its file has no place.
        char path[64];
        std::snprintf(path, sizeof path, "KOVIR\\data\\sndstm\\%s.adx", file);
        s32 pack = -1, index = -1;
        DVDConvPToE(path, 0, &pack, &index);
        mxeSetStreamVolume(n, 127, 64, 0, 0, 0);
        mxeSetStreamName(n, path);
        mxeSetStreamFile(n, pack, index);
        return sndStreamActivate(n);
    }
    // Samples played so far by the stream's current player. It reads through the player pointer,
    // so the stream must hold a player at the call.
    s32 played(s32 n) {
        s32 count = 0, scale = 0;
        ADXT_GetTime(mxe_state->streams[n].player->handle, &count, &scale);
        return count;
    }
};

TEST_F(Streams, TurnedDownToTheQuietestStepAStreamStopsAndStartsAgainFromItsStart) {
    // Both rounds use stream 3 in one fixture; the reset at the end of a round clears it for the
    // next.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        const s32 n = 3;
        ASSERT_EQ(start(n, "title"), 1);
        ticks(4);
        if (paused) {
            EXPECT_EQ(mxePauseStream(n, 0), 1);
        }
        // Volume 2 is the lowest shown to keep the player; at 1 the player is given up, not just
        // silenced.
        mxeSetStreamVolume(n, 2, 64, 0, 0, 0);
        EXPECT_TRUE(mxe_stream_has_player(n));
        mxeSetStreamVolume(n, 1, 64, 0, 0, 0);
        EXPECT_FALSE(mxe_stream_has_player(n));
        tick();
        EXPECT_EQ(left_peak, 0);
        mxeSetStreamVolume(n, 2, 64, 0, 0, 0);
        ASSERT_TRUE(mxe_stream_has_player(n));
        // The pause belongs to the stream and outlives the player: the new player comes up paused.
        EXPECT_EQ(ADXT_GetStatPause(mxe_state->streams[n].player->handle), paused ? 1 : 0);
        tick();
        // Four ticks ran before the stop. A count of exactly 960 after one more shows that playing
        // began again at the start; a paused stream stays at 0.
        EXPECT_EQ(played(n), paused ? 0 : s32(test_support::FRAMES_PER_TICK));
        // At volume 2 the tone is faint, so the peak is only compared with zero.
        EXPECT_EQ(left_peak > 0, !paused);
        mxeStreamReset(n);
    }
}

TEST_F(Streams, APauseBeforeTheStartHoldsItAtTheStart) {
    const s32 n = 4;
    // With no player to pause yet the answer is 0, but the request is kept and holds the start
    // below.
    EXPECT_EQ(mxePauseStream(n, 0), 0);
    ASSERT_EQ(start(n, "title"), 1);
    tick();
    EXPECT_EQ(left_peak, 0);
    EXPECT_EQ(mxeResumeStream(n), 1);
    tick();
    EXPECT_EQ(played(n), s32(test_support::FRAMES_PER_TICK));
    // A 200 Hz tone at 48000 has 240 samples a cycle, so a tick holds four full cycles and reaches
    // the 16000 amplitude; 15000 leaves room for coding loss.
    EXPECT_GT(left_peak, 15000);
}

TEST_F(Streams, ResumeAllResumesOnlyWhatPauseAllPaused) {
    ASSERT_EQ(start(4, "title"), 1);
    ASSERT_EQ(start(5, "sel_world"), 1);
    tick();
    // Stream 5 is paused on its own first, so the pause of all leaves its paused_by_all at 0 and
    // the later resume passes it over.
    EXPECT_EQ(mxePauseStream(5, 0), 1);
    mxePauseAllStreams();
    EXPECT_EQ(mxe_state->streams[4].paused_by_all, 1);
    EXPECT_EQ(mxe_state->streams[5].paused_by_all, 0);
    tick();
    EXPECT_EQ(left_peak + right_peak, 0);
    mxeResumeAllStreams();
    tick();
    EXPECT_GT(left_peak, 15000);
    EXPECT_EQ(right_peak, 0);
}

TEST_F(Streams, AFileWithoutAPlaceIsMissingAndIgnoresVolumes) {
    const s32 n = 6;
    mxeSetStreamName(n, "KOVIR\\data\\sndstm\\gone.adx");
    mxeSetStreamFile(n, 300, 0);
    EXPECT_EQ(sndStreamActivate(n), 0);
    EXPECT_EQ(mxe_state->streams[n].missing, 1);
    // Taken after the failed activation, so the comparison sees only what the volume call does.
    const s32 att = mxe_state->streams[n].att;
    mxeSetStreamVolume(n, 90, 64, 0, 0, 0);
    EXPECT_EQ(mxe_state->streams[n].att, att);
    EXPECT_FALSE(mxe_stream_has_player(n));
}

// A music file the player cannot play is refused naming the file, not only
// its place in the archive; the stream then has no sound.
class DamagedStreams : public test_support::music_rig {};

TEST_F(DamagedStreams, AnEightChannelFileIsRefusedByName) {
    mkdisc_desc desc;
    test_support::add_stream_packs(&desc, {{"title", 4800, true, 16000, 0}});
    // The byte is changed in the description before boot builds the disc from it, which is why
    // boot_music, doing both at once, is not used here.
    for (mkdisc_pack& pack : desc.packs)
        for (mkdisc_file& f : pack.files)
            if (f.name == "title.adx") f.bytes[7] = 8; // the channel count
    boot(desc);
    stream_scripts_load(work_.data(), DVD_STREAM_SCRIPT_SIZE);
    sound_init();
    const char* path = "KOVIR\\data\\sndstm\\title.adx";
    s32 pack = -1, index = -1;
    DVDConvPToE(path, 0, &pack, &index);
    mxeSetStreamVolume(2, 127, 64, 0, 0, 0);
    mxeSetStreamName(2, path);
    mxeSetStreamFile(2, pack, index);
    // The capture spans the activation and the tick, so the message may come from either.
    testing::internal::CaptureStderr();
    sndStreamActivate(2);
    tick();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("title.adx"), std::string::npos) << err;
    EXPECT_NE(err.find("8 channels"), std::string::npos) << err;
    EXPECT_EQ(left_peak, 0);
}

TEST(StreamPackKind, TheLastDirectoryNamesThePack) {
    const struct {
        const char* name;
        // 1 for sndstmse, 0 for sndstm, -1 for neither. Case and the kind of separator do not
        // matter, but the whole directory name must match: sndstm2 gives -1.
        s32 kind;
    } cases[] = {
        {"KOVIR\\data\\sndstmse\\river_l.adx", 1}, {"KOVIR/data/sndstm/title.adx", 0},
        {"KOVIR\\DATA\\SNDSTM\\TITLE.ADX", 0},      {"cd:sndstm/title.adx", 0},
        {"sndstmse:river_l.adx", 1},               {"title.adx", -1},
        {"KOVIR\\data\\bgm\\title.adx", -1},       {"KOVIR\\data\\sndstm2\\title.adx", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mxe_stream_pack_kind(c.name), c.kind) << c.name;
}

// Handles never -1 or -2 and never one a slot in use holds, through the
// counter's wrap; checked after every step of a seeded run.
TEST_F(Streams, SlotHandlesStayUniqueThroughARandomRun) {
    std::mt19937 rng(48);
    // Counting up from -6 soon meets -2 and -1, the two values that must be skipped.
    stream_slot_set_next_handle(-6);
    std::vector<s32> held;
    for (s32 step = 0; step < 400; ++step) {
        // Two below the largest s32, so the counter wraps within a few starts while older handles
        // are still held.
        if (step == 200) stream_slot_set_next_handle(0x7FFFFFFD);
        // With room left, two draws in three start a slot. A draw against starting while nothing
        // is held does neither, and the step only checks.
        if (held.size() < size_t(STREAM_SLOTS) && rng() % 3 != 0) {
            stream_slot* s = nullptr;
            const s32 h = stream_slot_find_free(&s);
            ASSERT_NE(h, -1);
            held.push_back(h);
        } else if (!held.empty()) {
            const size_t i = rng() % held.size();
            stream_slot_stop(held[i]);
            EXPECT_FALSE(stream_slot_is_active(held[i]));
            held.erase(held.begin() + long(i));
        }
        std::set<s32> seen;
        s32 in_use = 0;
        for (const stream_slot& s : stream_slots) {
            if (s.state == STREAM_SLOT_FREE) continue;
            ++in_use;
            ASSERT_NE(s.handle, -1);
            ASSERT_NE(s.handle, -2);
            ASSERT_TRUE(seen.insert(s.handle).second) << s.handle;
        }
        // Slots in use must match the handles held, so a stop that leaks a slot or a start that
        // reuses a busy one shows at once.
        ASSERT_EQ(in_use, s32(held.size()));
    }
    stream_slot* s = nullptr;
    // Fills the slots left over from the run, so the next request must be refused with -1.
    while (held.size() < size_t(STREAM_SLOTS))
        held.push_back(stream_slot_find_free(&s));
    EXPECT_EQ(stream_slot_find_free(&s), -1);
}

TEST_F(Streams, TheRefillCountPassesAPeriodAtTheLength) {
    stream_record record{};
    record.length = 60.0f;
    stream_slot& s = stream_slots[7];
    stream_slot_setup(&s, &record, 127, 64, 0, 100);
    for (s32 i = 1; i <= 51; ++i) {
        // No buffers are passed: the count depends on the calls and the slot, not on any data.
        stream_refill(nullptr, 0, nullptr, 0, &s);
        // passed is up for the 50th call alone and down again on the 51st, while periods keeps its
        // 1.
        EXPECT_EQ(s.passed, i == 50 ? 1 : 0) << i;
        EXPECT_EQ(s.periods, i >= 50 ? 1 : 0) << i;
    }
    // A percentage above 100 is held at 100.
    stream_slot_volume(7, 150);
    EXPECT_EQ(s.volume_percent, 100);
}

} // namespace
