// The music path as the game runs it, over a small disc: the stream packs
// and their scripts, the MusyX emulation, the stream slots and the ports.
// Each tick runs the port work, the emulation's server and a tick's share of
// the mix (960 stereo frames), keeping the left and right peaks of the tick.
#pragma once
#include "adx/adx_writer.h"
#include "platform/sound/mixer/mixer.h"
#include "scp/stm_scp_writer.h"
#include "sound/CStmScpMgrX.h"
#include "sound/MusyXEmu.h"
#include "sound/soft_stream.h"
#include "sound/sound_system.h"
#include "sound/sound_tables_music.h"
#include "support/dvd_rig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace test_support {

constexpr u32 MUSIC_TEST_RATE = 48000; // no resampling: the mix is the decoded samples
// Ticks and retraces both come 50 a second.
constexpr u32 FRAMES_PER_TICK = MIXER_FRAMES_PER_RETRACE;

struct test_tune {
    const char* file; // without ".adx"
    u32 frames;
    bool loops;
    s32 left, right; // amplitude of the channel's tone, 0 silent
};

// A tone on either channel, in whole 32-sample blocks; layout (may be null)
// receives where the writer put the loop.
inline std::vector<u8> tune_adx(const test_tune& t, adx_layout* layout_out = nullptr) {
    adx_source src;
    src.rate = MUSIC_TEST_RATE;
    src.channels = 2;
    src.pcm.resize(size_t(t.frames) * 2);
    for (u32 i = 0; i < t.frames; ++i) {
        const f64 s = std::sin(2.0 * M_PI * 200.0 * f64(i) / MUSIC_TEST_RATE);
        src.pcm[2 * i] = s16(s * t.left);
        src.pcm[2 * i + 1] = s16(s * t.right);
    }
    src.looped = t.loops;
    src.loop_end = t.frames;
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    EXPECT_TRUE(adx_encode(src, &out, &layout, &why)) << why;
    if (layout_out) *layout_out = layout;
    return out;
}

// The stream packs with their scripts; sndstmse always holds river_l.
inline void add_stream_packs(mkdisc_desc* desc, const std::vector<test_tune>& tunes) {
    mkdisc_pack music{"sndstm", {}}, effects{"sndstmse", {}};
    std::vector<stm_scp_file> music_flags, effect_flags;
    for (const test_tune& t : tunes) {
        const std::string name = std::string(t.file) + ".adx";
        const bool effect = std::string(t.file) == "river_l";
        (effect ? effects : music).files.push_back({name, tune_adx(t)});
        (effect ? effect_flags : music_flags).push_back({name, t.loops});
    }
    for (auto* pack : {&music, &effects}) {
        auto& flags = pack == &music ? music_flags : effect_flags;
        if (pack->files.empty()) {
            pack->files.push_back({"none.adx", tune_adx({"none", 32, false, 0, 0})});
            flags.push_back({"none.adx", false});
        }
        std::string text, why;
        EXPECT_TRUE(stm_scp_build(pack->name, flags, &text, &why)) << why;
        const char* script = pack == &music ? "stmx.scp" : "stmsex.scp";
        desc->loose.push_back({"KOVIR/data/" + pack->name + "/" + script,
                               std::vector<u8>(text.begin(), text.end())});
        desc->packs.push_back(*pack);
    }
}

class music_rig : public dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mxe_reset_for_tests();
        mixer_reset();
        mxeInit();
        bgm_scale = bgm_scale_prev = 1.0f;
        bgm_mute = 0;
    }
    void TearDown() override {
        mxe_reset_for_tests();
        soft_stream_reset();
        bgm_scale = bgm_scale_prev = 1.0f;
        se_master = se_master_prev = 1.0f;
        dvd_rig::TearDown();
    }

    void boot_music(const std::vector<test_tune>& tunes) {
        mkdisc_desc desc;
        add_stream_packs(&desc, tunes);
        boot(desc);
        stream_scripts_load(work_.data(), DVD_STREAM_SCRIPT_SIZE);
        sound_init();
    }

    // One logic tick with its share of the mix.
    void tick() {
        soft_stream_frame();
        mxeUpdate();
        std::vector<s16> out(FRAMES_PER_TICK * 2);
        mixer_render(out.data(), FRAMES_PER_TICK);
        s32 l = 0, r = 0;
        for (u32 i = 0; i < FRAMES_PER_TICK; ++i) {
            l = std::max(l, std::abs(s32(out[2 * i])));
            r = std::max(r, std::abs(s32(out[2 * i + 1])));
        }
        left_peak = l;
        right_peak = r;
        mix.insert(mix.end(), out.begin(), out.end());
    }
    void ticks(s32 n) {
        for (s32 i = 0; i < n; ++i)
            tick();
    }

    s32 left_peak = 0, right_peak = 0;
    std::vector<s16> mix; // every frame mixed, left and right
};

} // namespace test_support
