// Sound requests through the table, the cue, the SOUND event's start of it,
// Auto Surround, the rolling sound and the ambience. Starts are watched
// through the trace hook, so no bank needs to answer.
#include "background/background.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "sound/soft_stream.h"
#include "sound/sound.h"
#include "sound/sound_ambience.h"
#include "sound/sound_ics.h"
#include "sound/sound_report.h"
#include "sound/sound_request.h"
#include "sound/sound_surround.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One entry per start the trace hook reports. The tests read the vector's length as the number of
// starts and its order as the order they were made in.
struct sndreq_start {
    s32 label, row, effect, volume;
};
std::vector<sndreq_start> sndreq_starts;

// The hook's first argument is dropped because no test compares it. The other four are kept in the
// order of the calls.
void sndreq_watch(u64, s32 label, s32 row, s32 effect, s32 volume) {
    sndreq_starts.push_back({label, row, effect, volume});
}

// Gives the first row that carries the label, or -1 when none does. Callers index sound_table with
// the result unchecked, so they must pass a label that is in the table.
s32 sndreq_row_of(s16 label) {
    for (s32 r = 0; r < SOUND_ROWS; ++r)
        if (sound_table[r].label == label) return r;
    return -1;
}

// Saves and restores mode, sub_mode and nowball around each test. The other globals it touches are
// set to fixed values in SetUp, so a test may change those without putting them back.
class SoundRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        keep_mode_ = mode;
        keep_sub_ = sub_mode;
        keep_nowball_ = nowball;
        // Challenge has no Auto Surround unless asked and, unlike billiards, obeys the exclusive
        // groups. Tests that need another kind set it themselves.
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.players_in_play = 1;
        mode.split_layout = 0;
        sub_mode = SMD_GAME_PLAY_MAIN;
        debug_flags = 0;
        dip_switch = 0;
        se_master = se_master_prev = 1.0f;
        nowball = &ball_pool[0];
        ball_pool[0].player = 0;
        sound_event_dest(0);
        SoundEffectInit();
        // Has to follow the mode settings above, because the surround values are worked out from
        // the game kind and the players.
        sound_surround_update();
        sound_req_log_clear();
        sndreq_starts.clear();
        // The hook goes in last, after the list is emptied, so nothing started during setup is
        // counted.
        sound_trace_start_hook = sndreq_watch;
    }
    void TearDown() override {
        sound_trace_start_hook = nullptr;
        sound_event_dest(0);
        mode = keep_mode_;
        sub_mode = keep_sub_;
        nowball = keep_nowball_;
        for (s32 s = 1; s < 8; ++s)
            ball_pool[s].status = 0;
    }
    mode_record keep_mode_;
    s32 keep_sub_ = 0;
    ball* keep_nowball_ = nullptr;
};

TEST_F(SoundRequest, RequestsAsATable) {
    const s32 dmy = 7;
    // A variant label has no character on the ranking screen.
    sub_mode = SMD_ADV_RANKING_MAIN;
    EXPECT_EQ(SoundReqID(58), -1);
    sub_mode = SMD_GAME_PLAY_MAIN;
    // The variant serves one request only: SoundReqID uses it up and leaves -1, so a caller must
    // set it again before each variant label.
    sound_req_variant = 2;
    const s32 vevi = SoundReqID(58);
    EXPECT_EQ(sound_table[vevi].label, 58);
    EXPECT_GT(vevi, 311);
    EXPECT_LT(vevi, 371);
    EXPECT_EQ(sound_req_variant, -1);
    // A row without a sound plays the earlier row's, filed under its own.
    EXPECT_EQ(SoundReqID(101), dmy);
    // Entry 1, because the request refused on the ranking screen took no entry and the variant one
    // took entry 0.
    EXPECT_EQ(sound_cue[1].sound_row, 6);
    EXPECT_EQ(sound_cue[1].label_row, dmy);
    // Mode 4 and up request nothing; a row past the table is refused.
    EXPECT_EQ(SoundReqID(2, 4), -1);
    // 0xFFFF marks a free entry, so the refused request has left the cue as it was.
    EXPECT_EQ(sound_cue[2].sound_row, 0xFFFF);
    EXPECT_EQ(SoundReq(1500), -1);
    EXPECT_EQ(SoundReqDirect(2047), -1);
    // SoundOff answers a bad row with 0, not with the -1 of the request calls, so the report is
    // what tells the refusal.
    EXPECT_EQ(SoundOff(1500), 0);
    EXPECT_STREQ(sound_report_last.where, "SoundOff");
    // The sends: 255 leaves a level alone.
    sound_set_sends(20, 30);
    sound_set_sends(255, 40);
    EXPECT_EQ(sound_reverb_send, 20);
    EXPECT_EQ(sound_chorus_send, 40);
}

TEST_F(SoundRequest, TheNinthRequestOfATickFindsTheCueFull) {
    // The first eight fill the cue and the ninth, 71, is the one refused. The eight must all be
    // accepted within one tick, so a label whose exclusive group another has just closed cannot go
    // here.
    const s16 labels[] = {2, 3, 4, 5, 33, 34, 12, 69, 71};
    for (s32 i = 0; i < 8; ++i)
        EXPECT_GE(SoundReqID(u32(labels[i])), 0) << i;
    // The report count runs on from test to test, so only its rise by one can be checked.
    const u32 reports = sound_report_last.count;
    EXPECT_EQ(SoundReqID(71), -1);
    EXPECT_EQ(sound_report_last.count, reports + 1);
    EXPECT_STREQ(sound_report_last.where, "SoundReq");
    EXPECT_EQ(std::string(sound_report_last.message),
              std::string(sound_table[sndreq_row_of(71)].name) + " cue over.");
    // A single run of the event starts all eight in the order requested and frees their entries.
    sound_event_main();
    ASSERT_EQ(sndreq_starts.size(), 8u);
    for (s32 i = 0; i < 8; ++i)
        EXPECT_EQ(sndreq_starts[size_t(i)].label, labels[i]) << i;
    EXPECT_EQ(sound_cue[0].sound_row, 0xFFFF);
}

TEST_F(SoundRequest, PositionalRowsFollowThePlayersPlace) {
    const s32 row = sndreq_row_of(18); // a landing
    ASSERT_TRUE(sound_table[row].flags & SOUND_FLAG_POSITIONAL);
    // Nobody in play: never sounds.
    mode.players_in_play = 0;
    // With nobody in play the request still takes an entry, but at volume 0, and the event then
    // starts nothing for it.
    SoundReqID(18);
    EXPECT_EQ(sound_cue[0].volume, 0);
    sound_event_main();
    EXPECT_TRUE(sndreq_starts.empty());
    // Pan wraps in 7 bits: -10 and the player's -64 give +54.
    mode.players_in_play = 1;
    surround_pan[0] = -64;
    surround_attenuation[0] = 0.5f;
    // The request word holds the row in its low bits and a signed 7-bit pan from bit 18. -10 is
    // stored as 118; adding -64 gives 54, which is also -74 wrapped by 128. The volume is 127 *
    // 0.5 = 63.5, cut to 63.
    SoundReq((u32(-10) & 0x7F) << 18 | u32(row));
    EXPECT_EQ(sound_cue[0].pan, 54);
    EXPECT_EQ(sound_cue[0].volume, 63);
    // The volume offset counts double.
    sound_cue[0].sound_row = 0xFFFF;
    // An attenuation of -1 means none applies, so only the offset counts: 127 - 2 * 10 = 107.
    surround_attenuation[0] = -1.0f;
    SoundReq(sound_req_with_volume(u32(row), -10));
    EXPECT_EQ(sound_cue[0].volume, 107);
}

TEST_F(SoundRequest, ExclusiveGroupsCloseForTheirTime) {
    const s32 row = 6; // group 5, 8 ticks
    EXPECT_EQ(SoundReqID(53), row);
    EXPECT_EQ(SoundReqID(53), -1);
    // Seven runs leave one of the group's 8 ticks, so the request is still refused; the eighth run
    // opens the group.
    for (s32 t = 0; t < 7; ++t)
        sound_event_main();
    EXPECT_EQ(SoundReqID(53), -1);
    sound_event_main();
    EXPECT_EQ(SoundReqID(53), row);
    // Billiards never waits for a group.
    mode.game_kind = GAME_KIND_BILLIARDS;
    // The request just above has closed the group again, so passing twice here shows that
    // billiards ignores the timer.
    EXPECT_EQ(SoundReqID(53), row);
    EXPECT_EQ(SoundReqID(53), row);
}

TEST_F(SoundRequest, CueStartDucksUnderOtherSlots) {
    const s32 row = 8; // a landing
    for (s32 s = 1; s <= 3; ++s)
        sound_voice_table[s][row] = {0x1234, 127};
    // Three other slots sounding the same row bring the factor down to 13/16. The start is then
    // made at 127 * 0.8125 = 103.2, cut to 103, while the voice table keeps the 127 from before
    // ducking.
    EXPECT_FLOAT_EQ(sound_ducking(0, row), 0.8125f);
    sound_cue_entry e = {u16(row), u16(row), 127, 0, 0, 0, 0};
    sound_cue_start(&e);
    ASSERT_EQ(sndreq_starts.size(), 1u);
    EXPECT_EQ(sndreq_starts[0].volume, 103);
    EXPECT_EQ(sound_voice_table[0][row].volume, 127);
    // The voice table is global, so the made-up voices are taken out again to keep them from
    // ducking row 8 later.
    for (s32 s = 1; s <= 3; ++s)
        sound_voice_table[s][row] = {-1, 0};
}

TEST_F(SoundRequest, EffectMasterDropsAQuietEntry) {
    const s32 row = 8; // a landing, scaled by the master
    ASSERT_FALSE(sound_table[row].flags & SOUND_FLAG_NO_MASTER);
    sound_cue_entry e = {u16(row), u16(row), 70, 0, 0, 0, 0};
    // 70 * 0.8 = 56 is too quiet, and the entry is dropped altogether instead of being started at
    // 56. With the master at 1 the same entry starts at 70.
    se_master = 0.8f;
    sound_cue_start(&e);
    EXPECT_TRUE(sndreq_starts.empty());
    se_master = 1.0f;
    sound_cue_start(&e);
    ASSERT_EQ(sndreq_starts.size(), 1u);
    EXPECT_EQ(sndreq_starts[0].volume, 70);
}

TEST_F(SoundRequest, PausingHoldsTheCueNotTheSurround) {
    mode.game_kind = GAME_KIND_FIGHT;
    camera_pool[0].eye = {0, 0, 0};
    camera_pool[0].yaw = 0;
    // Halfway to the 100 units at which sound dies out: 127 * 0.5 is cut to 63, and the
    // attenuation is that over 127.
    ball_pool[0].position = {0, 0, -50};
    SoundReqID(53);
    debug_flags = DEBUG_FLAG_HOLD;
    // Ten ticks outlast the group's 8, so a timer still reading 8 afterwards proves that holding
    // stops the timers as well as the cue.
    for (s32 t = 0; t < 10; ++t)
        sound_event_main();
    EXPECT_TRUE(sndreq_starts.empty());
    EXPECT_EQ(sound_group_timers[0][5], 8);
    EXPECT_FLOAT_EQ(surround_attenuation[0], 63.0f / 127.0f);
    debug_flags = 0;
    sound_event_main();
    EXPECT_EQ(sndreq_starts.size(), 1u);
}

TEST(SoundSurround, ListenerGeometry) {
    camera_pool[1].eye = {0, 0, 0};
    camera_pool[1].yaw = 0;
    // Volume falls in a straight line to 0 at 100 units: 10 away gives 127 * 0.9, cut to 114, and
    // (10, 10) is 14.14 away and gives 109. At yaw 0 the camera looks along -z, so depth is
    // positive there; at 45 degrees pan and depth get 31 each.
    const struct {
        const char* where;
        f32 p[3];
        s8 pan, depth, volume;
    } cases[] = {
        {"ahead", {0, 0, -10}, 0, 63, 114},
        {"behind", {0, 0, 10}, 0, -63, 114},
        {"45 degrees in front", {10, 0, -10}, 31, 31, 109},
        {"45 degrees behind", {10, 0, 10}, 31, -31, 109},
        {"far", {0, 0, -100}, 0, 63, 0},
    };
    for (const auto& c : cases) {
        s8 pan = 0, depth = 0;
        const s8 v = sound_surround_listener(1, c.p, &pan, &depth);
        // Only the size of the pan is compared, so the table does not fix which sign belongs to
        // which side. The check after the loop asks that the sign be the same in front and behind.
        EXPECT_EQ(std::abs(pan), std::abs(c.pan)) << c.where;
        EXPECT_EQ(depth, c.depth) << c.where;
        EXPECT_EQ(v, c.volume) << c.where;
    }
    // The same side in front and behind.
    s8 front = 0, back = 0, d = 0;
    const f32 ahead[3] = {10, 0, -10}, behind[3] = {10, 0, 10};
    sound_surround_listener(1, ahead, &front, &d);
    sound_surround_listener(1, behind, &back, &d);
    EXPECT_EQ(front, back);
}

TEST(SoundSurround, SlotsByGame) {
    const mode_record keep = mode;
    for (s32 s = 1; s < 4; ++s)
        ball_pool[s].status = 1;
    mode.game_kind = GAME_KIND_RACE;
    mode.players_in_play = 3;
    // In a race the pan comes from the player's part of the split screen: slots 0 and 2 get one
    // end of the 7-bit range and slot 1 the other. Depth and attenuation stay at their "none"
    // values.
    mode.split_layout = 3;
    sound_surround_update();
    EXPECT_EQ(surround_pan[0], -64);
    EXPECT_EQ(surround_pan[1], 63);
    EXPECT_EQ(surround_pan[2], -64);
    EXPECT_EQ(surround_depth[0], SURROUND_NONE);
    EXPECT_EQ(surround_attenuation[0], -1.0f);
    // Every listener 100 units or more away: nothing heard.
    for (s32 c = 0; c < 4; ++c)
        camera_pool[c].eye = {0, 0, 0};
    ball_pool[3].position = {0, 0, 150};
    sound_surround_update();
    // 0 is silence, whereas -1 means that no attenuation applies; the two must not be confused.
    EXPECT_EQ(surround_attenuation[3], 0.0f);
    // Other games have none unless asked.
    mode.game_kind = GAME_KIND_CHALLENGE;
    sound_surround_update();
    EXPECT_EQ(surround_attenuation[0], -1.0f);
    for (s32 s = 1; s < 4; ++s)
        ball_pool[s].status = 0;
    mode = keep;
}

TEST_F(SoundRequest, RollingSoundLayers) {
    event_set_state(EVENT_SOUND, STAT_NORMAL);
    SoundIcsReq(0, 127, 60);
    EXPECT_TRUE(sound_ics[0].active);
    EXPECT_EQ(sound_ics[0].layers[1].handle, -1); // the middle layer never sounds
    EXPECT_EQ(sound_voice_table[0][82].volume, 90);
    EXPECT_EQ(sound_voice_table[0][83].volume, 90);
    // Halving the second argument lowers row 82 but leaves row 83 at 90, so the rows do not share
    // one volume curve.
    SoundIcsReq(0, 64, 60);
    EXPECT_LT(sound_voice_table[0][82].volume, 90);
    EXPECT_GT(sound_voice_table[0][82].volume, 0);
    EXPECT_EQ(sound_voice_table[0][83].volume, 90);
    // A level of 0 ends the rolling sound and makes the slot inactive; the next request above 0
    // starts it afresh.
    SoundIcsReq(0, 0, 60);
    EXPECT_FALSE(sound_ics[0].active);
    EXPECT_EQ(sound_voice_table[0][84].volume, 0);
    SoundIcsReq(0, 10, 60);
    EXPECT_TRUE(sound_ics[0].active);
    // A slot outside the arrays is refused.
    SoundIcsReq(9, 10, 60);
    EXPECT_STREQ(sound_report_last.where, "SoundIcsReq");
    // The event's state is not among the things the fixture restores, so the test does it.
    event_set_state(EVENT_SOUND, STAT_NULL);
}

TEST_F(SoundRequest, AmbienceRiverAndRows) {
    const s16 keep_type = bg_type;
    const s32 keep_stage = stage_loaded_id;
    stage_loaded_id = 1;
    bg_type = 31;
    stage_ambience_select();
    ASSERT_NE(ambience_hook, nullptr);
    mode.game_kind = GAME_KIND_BOAT;
    stage_ambience_set_target(100);
    for (s32 t = 0; t < 20; ++t)
        stage_ambience_frame();
    // Each frame closes 5 % of the gap to the target, and 0.95 to the 20th is 0.3584859. From 1
    // towards 100, that makes about 64.5 after 20 frames.
    EXPECT_NEAR(ambience_river.current, 1.0f + 99.0f * (1.0f - 0.3584859f), 0.5f);
    // The logo keeps what runs; a type without a row has none.
    sub_mode = SMD_ADV_LOGO_MAIN;
    bg_type = 5;
    // Type 5 has no row, yet the hook survives, because on the logo screen the selection changes
    // nothing. The same call during play clears it.
    stage_ambience_select();
    EXPECT_NE(ambience_hook, nullptr);
    sub_mode = SMD_GAME_PLAY_MAIN;
    stage_ambience_select();
    EXPECT_EQ(ambience_hook, nullptr);
    bg_type = keep_type;
    stage_loaded_id = keep_stage;
}

} // namespace
