// The party games' sound service over a recording track player: the two
// queue entries, a switch that waits for the track's end and walks the
// cursor, the levels that fades and stops send tick by tick, pause and
// resume, the effect calls' pans, and a whole set loaded and released over a
// small disc with and without its bank pair.
#include "party/bt_sound.h"

#include "core/math/math_mtx.h"
#include "platform/ee/ee_config.h"
#include "sndbank/sound_content.h"
#include "support/sound_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the service told the track player, in order.
struct bt_snd_recorder {
    std::vector<std::string> calls;
    std::vector<s32> volumes;
    std::vector<s32> pans;
    // The first accepted queue call sets this and the later ones leave it alone. The next and prev
    // entries below only log, so it keeps naming the first track however far the service walks.
    dtk_track* current = nullptr;
    // A track is at its end once position reaches length. Nothing here advances position: a test
    // writes it by hand to decide when the end comes.
    s32 position = 0;
    s32 length = 100;
    // Nonzero makes the queue entry fail with -1 before it logs anything, so a refused track
    // leaves no call behind.
    s32 refuse_queue = 0;
};
// Global because the table's entries are lambdas without captures, turned into plain function
// pointers, and have nowhere else to keep state.
bt_snd_recorder rec;

// The entries are matched to the table's fields by position, so they must stay in the order of
// bt_snd_ops_t.
const bt_snd_ops_t bt_snd_recording_ops = {
    [](const char* path, dtk_track* t, u32, dtk_callback) -> s32 {
        if (rec.refuse_queue) return -1;
        rec.calls.push_back(std::string("queue ") + path);
        if (!rec.current) rec.current = t;
        return 0;
    },
    [](void (*done)()) {
        // The callback runs before flush returns, so code that waits for the flush finds it
        // already done.
        rec.calls.push_back("flush");
        done();
    },
    [](u32 state) { rec.calls.push_back("state " + std::to_string(state)); },
    []() -> u32 { return 0; },
    []() { rec.calls.push_back("next"); },
    []() { rec.calls.push_back("prev"); },
    []() { return rec.current; },
    [](u32* rate) {
        *rate = 32000;
        return rec.position;
    },
    []() { return rec.length; },
    [](u8 l, u8 r) {
        // Both channels must get the same level, which is why one number per call is enough to
        // record.
        EXPECT_EQ(l, r);
        rec.volumes.push_back(l);
    },
    [](s32 id, s32 volume, s32 pan, s32) -> s32 {
        rec.calls.push_back("se " + std::to_string(id) + " " + std::to_string(volume));
        rec.pans.push_back(pan);
        return 1;
    },
};

// Runs the service over the recorder with four tracks, t0 to t3, registered and nothing queued.
// Time passes only through bt_snd_update, one call to a tick, so a test can say exactly which tick
// sends what.
class BtSound : public ::testing::Test {
  protected:
    // Also called from inside a test body to start again from a fresh service, so it must undo
    // everything an earlier round left in both the service and the recorder.
    void SetUp() override {
        bt_snd_reset_for_tests();
        rec = {};
        bt_snd_ops = bt_snd_recording_ops;
        // -1 marks an empty queue entry; 0 would mean track 0.
        bt_snd_state.queued_track = bt_snd_state.second_queued_track = -1;
        for (const char* name : {"t0", "t1", "t2", "t3"})
            bt_snd_stream_add(name, 0);
        // Registering the tracks logged four queue calls. Dropping them lets the tests compare
        // whole call lists, while rec.current still points at t0.
        rec.calls.clear();
    }
    void TearDown() override { bt_snd_reset_for_tests(); }
    // Queues track 0 and lets it start.
    void playing() {
        // One update is enough to start from an empty queue. The calls and levels of that start
        // are dropped, so what a test records afterwards is its own.
        bt_snd_queue(0);
        bt_snd_update();
        ASSERT_EQ(bt_snd_state.stream_state, BT_STREAM_PLAYING);
        rec.calls.clear();
        rec.volumes.clear();
    }
    void ticks(s32 n) {
        for (s32 i = 0; i < n; ++i)
            bt_snd_update();
    }
};

// SetUp took numbers 0 to 3, so the next track gets 4 and its word is stored under the same index.
// A track the player refuses uses up no number: the count stays at 5.
TEST_F(BtSound, TracksAreNumberedInOrderAndTheRegistryHoldsThirtyTwo) {
    EXPECT_EQ(bt_snd_state.track_count, 4);
    EXPECT_EQ(bt_snd_stream_add("x", 77), 4);
    EXPECT_EQ(bt_snd_track_words[4], 77u);
    EXPECT_EQ(rec.calls.back(), "queue KOVIR\\data\\sndadp\\x.adx");
    rec.refuse_queue = 1;
    EXPECT_EQ(bt_snd_stream_add("y", 0), -1);
    EXPECT_EQ(bt_snd_state.track_count, 5);
    // Must come before the loop below: while tracks are refused the count never grows, and the
    // loop would not end.
    rec.refuse_queue = 0;
    while (bt_snd_state.track_count < BT_SND_TRACKS)
        bt_snd_stream_add("z", 0);
    EXPECT_EQ(bt_snd_stream_add("full", 0), -1);
    EXPECT_EQ(bt_snd_state.track_count, BT_SND_TRACKS);
}

// The first call fills the first entry with 2, the second puts 1 in the other, and the third
// replaces that 1 with 3. Queueing also withdraws a pause request that has not been acted on.
TEST_F(BtSound, TwoQueuesFillBothEntriesAndAThirdOverwritesTheSecond) {
    bt_snd_state.pause_request = 1;
    bt_snd_queue(2);
    EXPECT_EQ(bt_snd_state.pause_request, 0);
    EXPECT_EQ(bt_snd_state.queued_flag, 1);
    bt_snd_queue(1);
    bt_snd_queue(3);
    EXPECT_EQ(bt_snd_state.queued_track, 2);
    EXPECT_EQ(bt_snd_state.second_queued_track, 3);
}

TEST_F(BtSound, ASwitchWaitsForTheEndThenWalksOneTrackATick) {
    bt_snd_volume(200);
    playing();
    bt_snd_queue(0); // the playing track: nothing restarts
    ticks(3);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(bt_snd_state.queued_track, 0);

    // Written directly because the first entry still holds 0: bt_snd_queue(3) would go to the
    // second entry instead.
    bt_snd_state.queued_track = 3;
    // One short of the length of 100, the last position at which the switch must still wait.
    rec.position = 99;
    ticks(5);
    EXPECT_TRUE(rec.calls.empty()) << "switched before the end";
    rec.position = 100;
    bt_snd_update();
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_STOPPED);
    // Going from track 0 to track 3 takes three next calls and then the start, so four ticks
    // finish it. The update before them sent the "state 0".
    ticks(4);
    const std::vector<std::string> walk = {"state 0", "next", "next", "next", "state 1"};
    EXPECT_EQ(rec.calls, walk);
    // The stored level goes out once for the whole switch, not at each step of the walk.
    EXPECT_EQ(rec.volumes, std::vector<s32>{200});
    EXPECT_EQ(bt_snd_state.current_track, 3);
    EXPECT_EQ(bt_snd_state.queued_track, -1);

    // Back down again from a stop.
    bt_snd_stop();
    ticks(BT_SND_STOP_TICKS);
    rec.calls.clear();
    // From track 3 to track 1 is two steps back. The stream is already stopped, so no "state 0"
    // comes before them.
    bt_snd_queue(1);
    ticks(3);
    const std::vector<std::string> down = {"prev", "prev", "state 1"};
    EXPECT_EQ(rec.calls, down);
}

TEST_F(BtSound, LevelsOfFadesAndStopsTickByTick) {
    const struct {
        s32 start, target, length;
    } fades[] = {{255, 128, 4}, {128, 255, 3}, {100, 0, 5}, {0, 7, 2}};
    for (const auto& f : fades) {
        // Each case needs a fresh service, or the level and track state left by the previous fade
        // would carry over.
        SetUp();
        bt_snd_volume(f.start);
        playing();
        bt_snd_fade(f.target, f.length);
        // The three ticks beyond the length show that a finished fade sends nothing more.
        ticks(f.length + 3);
        ASSERT_EQ(rec.volumes.size(), size_t(f.length)) << f.start << "->" << f.target;
        for (s32 i = 1; i <= f.length; ++i) {
            const s32 counter = f.length - i;
            // The level is a weighted mean with the division cut down to a whole number. For 255
            // to 128 over 4 ticks: (128 + 255 * 3) / 4 = 223, then 191, 159 and exactly 128.
            EXPECT_EQ(rec.volumes[i - 1], (f.target * i + f.start * counter) / f.length)
                << f.start << "->" << f.target << " tick " << i;
        }
        EXPECT_EQ(bt_snd_state.volume, f.target);
    }

    SetUp();
    bt_snd_volume(200);
    playing();
    // A length of 0 must not start a fade. The level stays at 200, which the stop below then
    // counts down from.
    bt_snd_fade(10, 0);
    ticks(5);
    EXPECT_TRUE(rec.volumes.empty()) << "a fade over no ticks runs";

    bt_snd_stop();
    ticks(BT_SND_STOP_TICKS - 1);
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_STOPPING);
    bt_snd_update();
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_STOPPED);
    ASSERT_EQ(rec.volumes.size(), size_t(BT_SND_STOP_TICKS));
    // c is the number of ticks left, so the levels fall to 0 on the last one: at 200, c = 16 gives
    // 100 and c = 1 gives 6.
    for (s32 c = BT_SND_STOP_TICKS - 1; c >= 0; --c)
        EXPECT_EQ(rec.volumes[BT_SND_STOP_TICKS - 1 - c], 200 * c / 32) << c;
    EXPECT_EQ(bt_snd_state.volume, 200) << "the stop keeps the stored volume";
    EXPECT_EQ(rec.calls.back(), "state 0");
}

TEST_F(BtSound, PauseHoldsAFadeUntilPlayResumesAndHoldKeepsTheStream) {
    playing();
    // The same request serves both ways: it pauses a playing stream here and resumes the paused
    // one further down.
    bt_snd_state.pause_request = 1;
    bt_snd_update();
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_PAUSED);
    bt_snd_fade(55, 2);
    ticks(10);
    EXPECT_TRUE(rec.volumes.empty());
    bt_snd_state.pause_request = 1;
    bt_snd_update();
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_PLAYING);
    ticks(2);
    // The fade starts from 255 and its two ticks give (55 + 255) / 2 = 155 and then 55. The ten
    // paused ticks used up none of it.
    EXPECT_EQ(rec.volumes, (std::vector<s32>{155, 55}));
    const std::vector<std::string> calls = {"state 2", "state 1"};
    EXPECT_EQ(rec.calls, calls);

    rec.volumes.clear();
    // With the hold set, neither the fade nor the stop sends a level, yet the fade still moves the
    // stored volume to 255 and the stop still runs to its end.
    bt_snd_state.volume_hold = 1;
    bt_snd_fade(255, 2);
    ticks(2);
    bt_snd_stop();
    ticks(BT_SND_STOP_TICKS);
    EXPECT_TRUE(rec.volumes.empty());
    EXPECT_EQ(bt_snd_state.volume, 255);

    // Stopping outside play only clears the queue.
    bt_snd_state.queued_track = 2;
    bt_snd_stop();
    EXPECT_EQ(bt_snd_state.stream_state, BT_STREAM_STOPPED);
    EXPECT_EQ(bt_snd_state.queued_track, -1);
}

TEST_F(BtSound, EffectCallsAndPansFromTheView) {
    bt_se(146);
    bt_se_pan(147, 90, -64);
    bt_se_pan(148, 90, 63);
    // A plain bt_se passes 255 as its pan. bt_se_pan takes a signed pan around 0 and adds 64, so
    // -64 becomes 0 and 63 becomes 127.
    EXPECT_EQ(rec.pans, (std::vector<s32>{255, 0, 127}));
    EXPECT_EQ(rec.calls[1], "se 147 90");

    // Points in camera space. Straight ahead, behind and the camera's own position all give the
    // centre, 64; 96 and 32 mirror each other around it, and far to the sides the pan ends at 127
    // and 0.
    const struct {
        vec3 p;
        s32 pan;
    } cases[] = {{{0, 0, 0}, 64},   {{0, 5, -10}, 64},  {{0, 0, 10}, 64},
                 {{3, 0, -4}, 96},  {{-3, 0, -4}, 32},  {{1000, 0, 0}, 127}, {{-1000, 0, 0}, 0}};
    mtx_lib_init();
    mtx_a_from_translate(2, 0, 0); // the view: world x 2 is the camera's x 0
    mtx_a_to_mtx_b();
    for (const auto& c : cases) {
        rec.pans.clear();
        // Takes away the view's shift of 2, so that the view brings the point back to c.p: for x 3
        // the world point is at 1.
        const vec3 world = {c.p.x - 2, c.p.y, c.p.z};
        bt_se_at(110, &world);
        ASSERT_EQ(rec.pans.size(), 1u);
        EXPECT_EQ(rec.pans[0], c.pan) << c.p.x << "," << c.p.z;
    }
}

// A whole set over a small disc: the real track player and effect banks.
class BtSoundSet : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        // Saved because load_play_release changes the language, which would otherwise leak into
        // later tests.
        language_ = ee_config_language();
        bt_snd_reset_for_tests();
    }
    void TearDown() override {
        bt_snd_reset_for_tests();
        dtk_reset_for_tests();
        ee_config_set_language(language_);
        sound_rig::TearDown();
    }
    // Boots a disc with one set, "ten": a script, a plain and a "_g" collection, and one track.
    // The "sndhdbd" pack is left out altogether when bank_pair is false.
    void boot_set(bool bank_pair) {
        mkdisc_desc d;
        d.packs.push_back({"sndvrk",
                           {{"ten.scp", test_support::text_bytes("unit 10 4000\nmxm 0 0 -1 0\n")},
                            {"ten.acx", test_support::acx_tones(1)},
                            {"ten_g.acx", test_support::acx_tones(1)}}});
        d.packs.push_back({"sndadp", {{"ten_a.adx", test_support::adx_tone(440, 4800)}}});
        if (bank_pair) {
            std::vector<sndbank_source> s(1);
            s[0].pcm = synth_tone(24000, 2400, 500.0, 9000);
            std::vector<u8> hd, bd;
            std::string why;
            EXPECT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
            d.packs.push_back({"sndhdbd", {{"ten.hd", hd}, {"ten.bd", bd}}});
        }
        boot(d);
        start_sound();
    }
    void load_play_release(bool pair) {
        boot_set(pair);
        // Loading must push exactly one level on this stack and bt_snd_stop_wait must pop it, with
        // or without the bank pair.
        const s32 depth = emx_stack_depth();
        ASSERT_TRUE(mxe_state->bank_list.IsEmpty());
        // Language 1 picks the "_g" collection, which is why boot_set packs one.
        ee_config_set_language(1);
        bt_snd_load("ten");
        // The number from the script's unit line. It is a variable because mxeFindBank takes its
        // address.
        s32 id = 4000;
        EXPECT_NE(mxeFindBank(&id), -1);
        EXPECT_EQ(emx_stack_depth(), depth + 1);
        EXPECT_EQ(bt_snd_state.script, nullptr);
        EXPECT_EQ(bt_snd_state.volume, 255);
        EXPECT_EQ(bt_snd_state.queued_track, -1);
        EXPECT_EQ(bt_snd_stream_add("ten_a", 0), 0);
        bt_snd_queue(0);
        bt_snd_update();
        EXPECT_EQ(DTKEmuGetState(), DTK_STATE_PLAY);
        bt_snd_stop_wait();
        EXPECT_EQ(DTKEmuGetCurrentTrack(), nullptr);
        EXPECT_EQ(bt_snd_state.flush_done, 1);
        EXPECT_EQ(emx_stack_depth(), depth);
        EXPECT_TRUE(mxe_state->bank_list.IsEmpty());
    }
    int language_ = 0;
};

TEST_F(BtSoundSet, ASetWithoutItsBankPairLoadsAndReleasesBalanced) {
    load_play_release(false);
}

TEST_F(BtSoundSet, ASetWithItsBankPairLoadsAndReleasesBalanced) {
    load_play_release(true);
}

TEST(BtSoundPaths, TheCollectionFollowsTheLanguage) {
    // Indexed by language: 1 to 4 add a suffix, 0 and 5 use the plain name.
    const char* paths[] = {"sndvrk\\bbl.acx",   "sndvrk\\bbl_g.acx",
                           "sndvrk\\bbl_f.acx", "sndvrk\\bbl_s.acx",
                           "sndvrk\\bbl_i.acx", "sndvrk\\bbl.acx"};
    for (s32 lang = 0; lang < 6; ++lang) {
        char out[64];
        bt_snd_collection_path("bbl", lang, out, sizeof out);
        EXPECT_STREQ(out, paths[lang]);
    }
}

// The demo disc's two sets as their writer makes them: each loads through
// its game's variant, answers its pause menu's four sounds and releases
// balanced; only tennis brings a server bank.
TEST_F(BtSoundSet, TheDiscsSetsAnswerTheirPauseMenusSounds) {
    mkdisc_desc d;
    // Both sets go into the same two packs, so each load has to find its own files beside the
    // other's.
    mkdisc_pack vrk{"sndvrk", {}}, hdbd{"sndhdbd", {}};
    for (const sound_group_desc& set : sound_content_party_sets()) {
        std::vector<sound_file> scripts, banks;
        std::string why;
        ASSERT_TRUE(sound_content_files(set, &scripts, &banks, &why)) << why;
        EXPECT_EQ(banks.empty(), std::string(set.base) == "bbl") << set.base;
        for (sound_file& f : scripts) vrk.files.push_back({f.name, f.bytes});
        for (sound_file& f : banks) hdbd.files.push_back({f.name, f.bytes});
    }
    d.packs = {vrk, hdbd};
    boot(d);
    start_sound();
    const struct {
        const char* name;
        bool game_language;
        s32 first_sound;
    } sets[] = {{"bbl", false, 107}, {"ten", true, 146}};
    for (const auto& set : sets) {
        const s32 depth = emx_stack_depth();
        if (set.game_language)
            bt_snd_load_game_lang(set.name);
        else
            bt_snd_load(set.name);
        // The four ids run on from the first: 107 to 110 for "bbl", 146 to 149 for "ten".
        for (s32 id = set.first_sound; id < set.first_sound + 4; ++id) {
            const s32 handle = mxeStartSeDefault(id, 255, 64, 0);
            EXPECT_NE(handle, MXE_SE_NONE) << set.name << " " << id;
            mxeStopSe(handle);
            mxeUpdateVoices(); // the stopped player goes back to the pool
        }
        bt_snd_stop_wait();
        EXPECT_EQ(emx_stack_depth(), depth) << set.name;
        EXPECT_TRUE(mxe_state->bank_list.IsEmpty()) << set.name;
    }
}

TEST_F(BtSoundSet, AMissingScriptStopsTheProgramNamingIt) {
    // The threadsafe style runs the test binary again for the child, so the child boots its own
    // disc before it reaches the load.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    boot_set(false);
    EXPECT_DEATH(bt_snd_load("nothere"), "nothere.scp");
}

} // namespace
