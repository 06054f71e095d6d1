// Music through the ports, tick by tick and in the mix: the two-phase start,
// restarts, the volume law, fades and their carrier, the effect master, full
// ports, cross-fades, jingles, loops, ends and missing tunes.
#include "music_rig.h"
#include "frontend/fe_sound.h"
#include "sound/MusyXEmuStream.h"
#include "sound/bgm_ctrl.h"
#include "sound/sound.h"
#include "sound/sound_report.h"

#include <gtest/gtest.h>

namespace {

using test_support::music_rig;
using test_support::test_tune;
using test_support::FRAMES_PER_TICK;

// Title (row 54) on the left, the pause menu's tune (row 0) on the right,
// the logo jingle (row 40) on the right and playing once.
const std::vector<test_tune> tunes = {
    {"title", 4800, true, 16000, 0},
    {"sel_world", 4800, true, 0, 16000},
    {"qelogo", 9600, false, 0, 16000},
    {"river_l", 4800, true, 8000, 8000},
};

// The peak a tone whose full peak is full has at a port's current volume.
f64 expected_peak(s32 current, f64 full, u32 base = 127) {
    const s8 percent = soft_stream_volume_percent(s8(current));
    const s32 v = s32(f32(base) * 0.01f * f32(percent));
    const s32 att = mxeVolumeToAtt(u8(v));
    if (att < -190) return 0.0;
    return full * mixer_gain(att) / 32768.0;
}

bool near_peak(s32 measured, f64 expected) {
    return std::abs(f64(measured) - expected) <= expected * 0.06 + 60.0;
}

class Music : public music_rig {
  protected:
    void SetUp() override {
        music_rig::SetUp();
        boot_music(tunes);
    }
    bool free_of(s32 id) const {
        for (const soft_stream_port& p : soft_stream_ports)
            if (p.id == u16(id)) return false;
        return true;
    }
};

TEST_F(Music, AStartReturnsItsPortAndSoundsFromTheSecondTickAfter) {
    const s16 port = soft_stream_start_bgm(54);
    ASSERT_GE(port, 0);
    EXPECT_EQ(soft_stream_ports[port].handle, -2);
    EXPECT_EQ(soft_stream_start_bgm(54), port); // still preparing: the same port
    tick();
    EXPECT_EQ(left_peak, 0);
    tick();
    EXPECT_GT(left_peak, 14000);
    EXPECT_EQ(right_peak, 0);
    const std::vector<s16> first(mix.end() - 2 * FRAMES_PER_TICK, mix.end());
    ticks(3);
    EXPECT_EQ(soft_stream_is_active(54), port);

    // Asked again while it plays, it starts again from the beginning.
    EXPECT_EQ(soft_stream_start_bgm(54), port);
    EXPECT_EQ(soft_stream_ports[port].handle, -2);
    tick();
    EXPECT_EQ(left_peak, 0);
    tick();
    const std::vector<s16> again(mix.end() - 2 * FRAMES_PER_TICK, mix.end());
    EXPECT_EQ(again, first);
}

TEST_F(Music, VolumesFadesAndTheCarrier) {
    const s16 port = soft_stream_start_bgm(54);
    ticks(3);
    const f64 full = left_peak;
    // Volume 50 plays at 70 percent: 100 sin 45.04 degrees.
    soft_stream_fade(54, 1, 50);
    ticks(2);
    EXPECT_EQ(soft_stream_ports[port].fade.current, 50);
    EXPECT_EQ(stream_slots[port].volume_percent, 70);
    EXPECT_TRUE(near_peak(left_peak, expected_peak(50, full))) << left_peak;
    EXPECT_EQ(soft_stream_volume_percent(100), 100);
    EXPECT_EQ(soft_stream_volume_percent(120), 100);
    EXPECT_FLOAT_EQ(se_master, 0.5f);
    // A fade of no ticks does nothing; a fade to 0 gives the port back.
    soft_stream_fade(54, 0, 0);
    tick();
    EXPECT_EQ(soft_stream_ports[port].fade.current, 50);
    soft_stream_fade(54, 4, 0);
    ticks(4);
    EXPECT_TRUE(free_of(54));
    tick();
    EXPECT_EQ(left_peak, 0);

    // Fading all with no music reserves one carrier, which moves the master.
    EXPECT_FLOAT_EQ(se_master, 1.0f);
    soft_stream_fade(-1, 10, 0);
    s32 carriers = 0;
    for (const soft_stream_port& p : soft_stream_ports)
        carriers += p.id == SOFT_STREAM_ID_CARRIER ? 1 : 0;
    EXPECT_EQ(carriers, 1);
    ticks(5);
    EXPECT_FLOAT_EQ(se_master, 0.5f);
    ticks(5);
    EXPECT_TRUE(free_of(SOFT_STREAM_ID_CARRIER));
    EXPECT_FLOAT_EQ(se_master, 1.0f);
}

TEST_F(Music, TenPortsAreAllThereIs) {
    for (s32 row = 100; row < 110; ++row)
        ASSERT_GE(soft_stream_start_bgm(row), 0);
    const u32 reports = sound_report_last.count;
    EXPECT_EQ(soft_stream_start_bgm(110), -1);
    EXPECT_EQ(sound_report_last.count, reports + 1);
    EXPECT_NE(std::string(sound_report_last.message).find("PORT FULL!"), std::string::npos);
    EXPECT_EQ(soft_stream_start_mode1(54), -1);
    // None of them has a file: two ticks later every port is back.
    ticks(3);
    for (s32 row = 100; row < 110; ++row)
        EXPECT_TRUE(free_of(row)) << row;
}

TEST_F(Music, RowsFromCallersAreChecked) {
    EXPECT_EQ(soft_stream_start_bgm(157), -1);
    EXPECT_EQ(soft_stream_start_bgm(-3), -1);
    EXPECT_EQ(SoftStreamStart(SOFT_STREAM_EFFECT, 157 + SE_STREAM_ROWS, 100), -1);
    soft_stream_se_start(SE_STREAM_ROWS, 100, 0, 0);
    for (const soft_stream_port& p : soft_stream_ports)
        EXPECT_EQ(p.id, SOFT_STREAM_ID_FREE);
}

TEST_F(Music, MusicCommands) {
    const struct {
        u32 given;
        s32 row;
    } rows[] = {{13, 12}, {44, 43}, {57, 56}, {17, 16}, {40, 16}, {76, 75}, {77, 75},
                {79, 78}, {80, 78}, {84, 83}, {85, 83}, {89, 88}, {0xFFFF, 66},
                {0xFFFFFFFF, 92}, {0, 0}, {54, 54}, {86, 86}};
    for (const auto& r : rows)
        EXPECT_EQ(bgm_command_row(r.given), r.row) << r.given;

    bgm_ctrl(0xFFFF, BGM_CTRL_PLAY);
    EXPECT_FALSE(free_of(66));
    ticks(3); // no file: given back
    EXPECT_TRUE(free_of(66));

    // No music: command 3 works on row 92, which has no port, so it fades
    // every port (one carrier).
    bgm_ctrl(30, BGM_CTRL_FADE_IN);
    EXPECT_FALSE(free_of(SOFT_STREAM_ID_CARRIER));
    ticks(31);

    // The scale stays within 1-100 percent.
    bgm_ctrl(50, BGM_CTRL_SCALE);
    EXPECT_FLOAT_EQ(bgm_scale, 0.5f);
    bgm_ctrl(0, BGM_CTRL_SCALE);
    EXPECT_FLOAT_EQ(bgm_scale, 0.01f);
    bgm_ctrl(65535, BGM_CTRL_SCALE);
    EXPECT_FLOAT_EQ(bgm_scale, 1.0f);
    tick();
    EXPECT_LE(se_master, 1.0f);
}

// The old tune fades out over 30 ticks and the new one in over 15 once it
// starts; each tick's level follows its fade within a tick.
TEST_F(Music, ACrossFadeInTheMix) {
    bgm_ctrl(54, BGM_CTRL_PLAY);
    ticks(5);
    const f64 full = left_peak; // the same tone on either side
    ASSERT_GE(soft_stream_is_active(54), 0);
    bgm_ctrl(0, BGM_CTRL_PLAY);
    for (s32 t = 1; t <= 36; ++t) {
        tick();
        auto old_level = [](s32 k) { return std::clamp(100 - 100 * k / 30, 0, 100); };
        // The new tune starts on the second tick, its fade running from then.
        auto new_level = [](s32 k) { return k < 2 ? 0 : std::clamp(100 * (k - 1) / 15, 0, 100); };
        bool old_ok = false, new_ok = false;
        for (s32 k = std::max(t - 1, 0); k <= t + 1; ++k) {
            old_ok |= near_peak(left_peak, expected_peak(old_level(k), full));
            new_ok |= near_peak(right_peak, expected_peak(new_level(k), full));
        }
        EXPECT_TRUE(old_ok) << "tick " << t << " old " << left_peak;
        EXPECT_TRUE(new_ok) << "tick " << t << " new " << right_peak;
    }
    EXPECT_TRUE(free_of(54));
    EXPECT_GE(soft_stream_is_active(0), 0);

    // The tune already playing goes on where it is.
    const s32 handle = soft_stream_ports[soft_stream_is_active(0)].handle;
    bgm_ctrl(0, BGM_CTRL_PLAY);
    tick();
    EXPECT_EQ(soft_stream_ports[soft_stream_is_active(0)].handle, handle);
    EXPECT_GT(right_peak, 14000);
}

TEST_F(Music, AJingleKeepsItsLevelThroughFadesOfTheMusic) {
    bgm_ctrl(54, BGM_CTRL_PLAY);
    ticks(3);
    sound_jingle_play(498); // the logo jingle, row 40
    sound_jingle_play(497); // bound to nothing
    ticks(3);
    ASSERT_FALSE(free_of(40));
    bgm_ctrl(20, BGM_CTRL_FADE_TO);
    ticks(2);
    EXPECT_GT(right_peak, 14000);
    EXPECT_LT(soft_stream_ports[soft_stream_is_active(54)].fade.current, 100);
    EXPECT_EQ(bgm_loudest_port(), soft_stream_is_active(54));
}

TEST_F(Music, LoopsEndsAndMissingTunes) {
    adx_layout layout;
    test_support::tune_adx(tunes[0], &layout);
    ASSERT_GT(layout.loop_end, layout.loop_start);
    soft_stream_start_bgm(54);
    ticks(s32(layout.loop_end / FRAMES_PER_TICK) + 6);
    // Past the loop end the tune goes on at the loop start, sample for
    // sample; it sounds from the tick that starts it, the second.
    const size_t start = 2 * FRAMES_PER_TICK; // left and right of each frame
    for (size_t i = 0; i < 2 * 2000; ++i)
        ASSERT_EQ(mix[start + 2 * layout.loop_end + i], mix[start + 2 * layout.loop_start + i]) << i;
    bgm_stop_all();
    tick();
    EXPECT_TRUE(free_of(54));

    // A tune without a loop plays once and its port goes back.
    soft_stream_start_bgm(40);
    ticks(4);
    EXPECT_GT(right_peak, 14000);
    ticks(11);
    EXPECT_EQ(right_peak, 0);
    EXPECT_TRUE(free_of(40));

    // A missing tune leaves no port and the master where it was.
    const f32 master = se_master;
    soft_stream_start_bgm(12);
    ticks(3);
    EXPECT_TRUE(free_of(12));
    EXPECT_FLOAT_EQ(se_master, master);
}

TEST_F(Music, TheRiverPlaysOnAMusicPortAndFollowsItsVolume) {
    soft_stream_se_start(0, 100, 0, 0);
    soft_stream_se_start(1, 100, 0, 0); // the right half of the pair: never
    ticks(4);
    EXPECT_FALSE(free_of(157));
    EXPECT_TRUE(free_of(1));
    EXPECT_GT(left_peak, 7000);
    soft_stream_se_volume(0, 0);
    ticks(2);
    EXPECT_TRUE(free_of(157));
}

// The options' effects volume (through the sound's tick) lowers the river
// with the effects and leaves the music as it is. At 0 the river is silent
// but keeps playing, so turned up again it goes on from where it has got to.
TEST_F(Music, TheEffectsVolumeLowersTheRiverAndNotTheMusic) {
    soft_stream_se_start(0, 100, 0, 0); // the river, on both sides
    soft_stream_start_bgm(0);           // music on the right only
    ticks(4);
    const s16 river = get_smgr_port(SOFT_STREAM_MUSIC, 157, 1, 0);
    const s16 music = get_smgr_port(SOFT_STREAM_MUSIC, 0, 1, 0);
    ASSERT_GE(river, 0);
    ASSERT_GE(music, 0);
    const MusyXEmuStream& river_stream = mxe_state->streams[stream_slots[river].stream];
    const MusyXEmuStream& music_stream = mxe_state->streams[stream_slots[music].stream];
    ASSERT_TRUE(river_stream.player && music_stream.player);
    const s32 river_att = river_stream.att, music_att = music_stream.att;
    const f64 river_full = left_peak;
    EXPECT_GT(river_full, 7000);
    auto heard_att = [](const MusyXEmuStream& st) { return ADXT_GetOutVol(st.player->handle); };
    auto position = [&] {
        s32 count = 0, scale = 0;
        ADXT_GetTime(river_stream.player->handle, &count, &scale);
        return count;
    };
    const struct {
        s8 setting;    // the options' 0-100
        s32 river_att; // the river heard at
    } cases[] = {
        {55, river_att + mxeVolumeToAtt(u8(127 * 55 / 100))},
        {0, ADXT_VOL_SILENT},
        {100, river_att}, // full: exactly its own level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(s32(c.setting));
        const MusyXEmuPlayer* player = river_stream.player;
        const s32 from = position();
        se_volume_setting = c.setting;
        for (s32 t = 0; t < 3; ++t) {
            sound_event_main();
            tick();
        }
        // Never stopped or started again: the same player, three ticks on.
        EXPECT_EQ(river_stream.player, player);
        EXPECT_EQ(position(), from + 3 * s32(FRAMES_PER_TICK));
        EXPECT_EQ(heard_att(river_stream), c.river_att);
        EXPECT_EQ(heard_att(music_stream), music_att);
        if (c.setting == 0) {
            EXPECT_EQ(left_peak, 0);
        } else {
            EXPECT_TRUE(
                near_peak(left_peak, river_full * mixer_gain(c.river_att) / mixer_gain(river_att)))
                << left_peak;
        }
        EXPECT_GT(right_peak, 15000); // the music still heard whole
    }
}

// Ticks with the ports busy take nothing from the heaps.
TEST_F(Music, TicksAllocateNothing) {
    soft_stream_start_bgm(54);
    soft_stream_start_bgm(0);
    for (s32 row = 100; row < 108; ++row)
        soft_stream_start_bgm(row);
    ticks(3);
    const s32 before = OSCheckHeap(SystemHeap);
    soft_stream_fade(-1, 20, 50);
    ticks(25);
    EXPECT_EQ(OSCheckHeap(SystemHeap), before);
}

} // namespace

namespace {

// The front end names the logo jingle by its row: it plays as that jingle
// (a music command on row 40 would play row 16). Its fade and stop reach the
// ports too.
TEST_F(Music, TheFrontEndsRequestsReachThePorts) {
    fe_music(54, FE_MUSIC_PLAY);
    fe_music(40, FE_MUSIC_PLAY);
    EXPECT_FALSE(free_of(54));
    EXPECT_FALSE(free_of(40));
    EXPECT_TRUE(free_of(16));
    ticks(4);
    fe_music(54, FE_MUSIC_FADE, 30);
    ticks(3);
    ASSERT_GE(soft_stream_is_active(54), 0);
    ASSERT_GE(soft_stream_is_active(40), 0);
    EXPECT_LT(soft_stream_ports[soft_stream_is_active(54)].fade.current, 100);
    EXPECT_EQ(soft_stream_ports[soft_stream_is_active(40)].fade.current, 100);
    fe_streams_stop();
    EXPECT_TRUE(free_of(54));
    EXPECT_TRUE(free_of(40));
}

} // namespace
