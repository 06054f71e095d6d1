// The effect server with bank pairs made by the writer: a sound's first
// samples in the mix at the level the volume law and its base volume give, a
// looping sound going on from its loop start, the options' effects volume
// over a sound started through the MusyX road, sound memory rewound by a pop
// and reused cleanly, and every damaged header field refused at the bind,
// naming the file, with the group pushed empty.
#include "support/sound_rig.h"

#include "platform/sound/adx/adx.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <gtest/gtest.h>

namespace {

using test_support::text_bytes;

// Three sounds: a one-shot ramp, a 48 kHz one-shot at base volume 100, and a
// looping PCM pattern whose loop starts at sample 32.
std::vector<sndbank_source> three_sounds() {
    std::vector<sndbank_source> s(3);
    for (int i = 0; i < 400; ++i)
        s[0].pcm.push_back(s16(i * 50));
    s[0].rate = 24000;
    s[1].rate = 48000;
    s[1].volume = 100;
    s[1].pcm = synth_tone(48000, 960, 1000.0, 20000);
    s[2].rate = 48000;
    for (int i = 0; i < 96; ++i)
        s[2].pcm.push_back(s16((i * 997) % 20000 - 10000));
    s[2].loop_start = 32;
    return s;
}

class EffectBank : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        std::string why;
        ASSERT_TRUE(sndbank_write(three_sounds(), &hd_, &bd_, &why)) << why;
    }
    // A disc with bank pairs by name, then the sound started.
    void boot_banks(const std::vector<mkdisc_file>& files) {
        mkdisc_desc d;
        d.packs.push_back({"sndhdbd", files});
        boot(d);
        start_sound();
    }
    s32 load(const std::string& name) {
        const std::string bd = "sndhdbd\\" + name + ".bd", hd = "sndhdbd\\" + name + ".hd";
        return emxLoadGroup(bd.c_str(), hd.c_str(), 0, 1);
    }
    std::vector<s16> mix(u32 frames) {
        std::vector<s16> out(2 * frames);
        mixer_render(out.data(), frames);
        return out;
    }

    std::vector<u8> hd_, bd_;
};

TEST_F(EffectBank, ASoundsFirstSamplesAreInTheMixAtItsLevel) {
    boot_banks({{"a.hd", hd_}, {"a.bd", bd_}});
    ASSERT_EQ(load("a"), 0);
    const s32 id = emxPlaySe(0, 1, 100, 0);
    emxFlushRequests();
    const s32 voice = effect_server_voice_of(u32(id) & ~EMX_OWN_BIT);
    ASSERT_GE(voice, 0);
    // volume 100: -10; base volume 100: -10.
    EXPECT_EQ(effect_server_voice_att(voice), -20);
    const s32 gain = s32(mixer_gain(-20));
    const std::vector<s16> want = synth_tone(48000, 960, 1000.0, 20000);
    const std::vector<s16> out = mix(64);
    for (u32 k = 0; k < 64; ++k) {
        ASSERT_EQ(out[2 * k], s16((want[k] * gain) >> 15)) << k;
        ASSERT_EQ(out[2 * k + 1], out[2 * k]) << k;
    }
    // A one-shot ends and frees its voice.
    mix(2000);
    EXPECT_EQ(effect_server_voices_playing(), 0);
}

// The options' effects volume reaches the server's effects too: sound 1
// (base volume 100) started through the MusyX road at 100 plays at the law's
// level of 100 x volume / 127, and at volume 0 the mix is silent.
TEST_F(EffectBank, TheEffectsVolumeScalesAServerEffect) {
    boot_banks({{"a.hd", hd_}, {"a.bd", bd_}});
    ASSERT_EQ(load("a"), 0);
    std::vector<u8> script = test_support::loaded_buffer(text_bytes("unit 1 600\nmxm 0 2 -1 0\n"));
    mxePushBank(script.data(), 7, nullptr, nullptr, nullptr, 0, "server.scp", nullptr);
    const struct {
        s32 effects;
        s32 att; // the level's and the base volume's
    } cases[] = {{127, -20}, {64, -50}, {0, MIXER_ATT_SILENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effects);
        mxeSetSeVolume(c.effects);
        const s32 id = mxeStartSe(600, 100, 0, 0, nullptr);
        ASSERT_NE(id, -1);
        emxFlushRequests();
        const s32 voice = effect_server_voice_of(u32(id) & ~EMX_OWN_BIT);
        ASSERT_GE(voice, 0);
        EXPECT_EQ(effect_server_voice_att(voice), c.att);
        const std::vector<s16> out = mix(960);
        const bool silent = std::all_of(out.begin(), out.end(), [](s16 v) { return v == 0; });
        EXPECT_EQ(silent, c.effects == 0);
        mix(2000);
    }
}

TEST_F(EffectBank, ALoopingSoundGoesOnFromItsLoopStart) {
    boot_banks({{"a.hd", hd_}, {"a.bd", bd_}});
    ASSERT_EQ(load("a"), 0);
    const s32 id = emxPlaySe(0, 2, 127, 1);
    emxFlushRequests();
    const std::vector<s16> out = mix(96 + 64 * 3);
    const std::vector<sndbank_source> s = three_sounds();
    for (u32 k = 0; k < 96 + 64 * 3; ++k) {
        const u32 src = k < 96 ? k : 32 + (k - 96) % 64;
        ASSERT_EQ(out[2 * k], s[2].pcm[src]) << k;
    }
    EXPECT_EQ(effect_server_voices_playing(), 1);
    emxStopSe(id);
    emxFlushRequests();
    EXPECT_EQ(effect_server_voices_playing(), 0);
    EXPECT_EQ(emx_loops_alive(), 0);
}

TEST_F(EffectBank, AdpcmSoundsDecodeAsTheirAdxTwins) {
    std::vector<sndbank_source> s(1);
    s[0].rate = 48000;
    s[0].encoding = SNDBANK_ADPCM;
    s[0].pcm = synth_tone(48000, 640, 440.0, 15000);
    std::vector<u8> hd, bd;
    std::string why;
    ASSERT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
    boot_banks({{"p.hd", hd}, {"p.bd", bd}});
    ASSERT_EQ(load("p"), 0);
    emxPlaySe(0, 0, 127, 0);
    emxFlushRequests();
    const std::vector<s16> out = mix(640);
    adx_source src;
    src.rate = 48000;
    src.pcm = s[0].pcm;
    std::vector<u8> file;
    adx_layout layout;
    ASSERT_TRUE(adx_encode(src, &file, &layout, &why));
    std::vector<s16> twin;
    ASSERT_TRUE(adx_decode_all(file, &twin, &why)) << why;
    for (u32 k = 0; k < 640; ++k)
        ASSERT_EQ(out[2 * k], twin[k]) << k;
}

// The samples of an ADPCM sound as it plays, decoded a block at a time as it
// enters each: a loop goes back to the loop start (its start without one),
// the history carried on.
std::vector<s16> adpcm_played(const u8* data, const sndbank_sound& s, bool looping, u32 count) {
    s32 c1, c2;
    adx_coefficients(500, s.rate, &c1, &c2); // the server's cutoff
    adx_history hist;
    std::vector<s16> out;
    u32 pos = 0;
    while (out.size() < count) {
        if (pos >= s.samples) {
            if (!looping) break;
            pos = s.loop_start == SNDBANK_NO_LOOP ? 0 : s.loop_start;
        }
        s16 block[ADX_BLOCK_SAMPLES] = {};
        adx_decode_block(data + pos / ADX_BLOCK_SAMPLES * ADX_BLOCK_BYTES, c1, c2, &hist, block);
        for (u32 i = pos % ADX_BLOCK_SAMPLES; i < ADX_BLOCK_SAMPLES && pos < s.samples; ++i, ++pos)
            out.push_back(block[i]);
    }
    out.resize(count, 0);
    return out;
}

// Six ADPCM sounds at once (looping from their starts or from a later block,
// lengths off the block size, one one-shot) in renders of seeded random
// lengths: the mix is their samples as decoded one block at a time, whether
// the server decodes them ahead side by side before each render or block by
// block as the mixer pulls.
TEST_F(EffectBank, AdpcmVoicesDecodedAheadPlayAsDecodedOneByOne) {
    std::vector<sndbank_source> s(6);
    for (u32 i = 0; i < s.size(); ++i) {
        s[i].rate = 48000;
        s[i].encoding = SNDBANK_ADPCM;
        s[i].pcm = synth_tone(48000, 150 + 97 * i, 300.0 + 170 * i, 3000);
        synth_mix(&s[i].pcm, synth_noise(u32(s[i].pcm.size()), 800, i));
        s[i].loop_start = i % 3 == 0 ? SNDBANK_NO_LOOP : 32 * (i % 3);
    }
    std::vector<u8> hd, bd;
    std::string why;
    ASSERT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
    std::vector<sndbank_sound> sounds(s.size());
    u32 count = 0;
    ASSERT_TRUE(
        sndbank_check(hd.data(), u32(hd.size()), u32(bd.size()), sounds.data(), &count, &why))
        << why;
    constexpr u32 FRAMES = 6000;
    std::vector<s32> want(FRAMES, 0);
    for (u32 i = 0; i < s.size(); ++i) {
        const std::vector<s16> played =
            adpcm_played(bd.data() + sounds[i].offset, sounds[i], i != 5, FRAMES);
        for (u32 k = 0; k < FRAMES; ++k)
            want[k] += played[k];
    }
    boot_banks({{"p.hd", hd}, {"p.bd", bd}});
    ASSERT_EQ(load("p"), 0);
    std::mt19937 rng(92);
    for (bool ahead : {true, false}) {
        if (!ahead) mixer_set_prepare(nullptr);
        std::vector<s32> ids;
        for (u32 i = 0; i < s.size(); ++i)
            ids.push_back(emxPlaySe(0, s32(i), 127, i != 5 ? 1 : 0));
        emxFlushRequests();
        ASSERT_EQ(effect_server_voices_playing(), 6);
        for (u32 at = 0; at < FRAMES;) {
            const u32 n = std::min<u32>(FRAMES - at, 1 + rng() % 1500);
            const std::vector<s16> out = mix(n);
            for (u32 k = 0; k < n; ++k)
                ASSERT_EQ(out[2 * k], want[at + k])
                    << (ahead ? "ahead" : "pulled") << " " << at + k;
            at += n;
        }
        for (s32 id : ids)
            emxStopSe(id);
        emxFlushRequests();
    }
}

TEST_F(EffectBank, APopRewindsSoundMemoryAndTheNextGroupPlaysClean) {
    std::vector<sndbank_source> other(1);
    other[0].rate = 48000;
    for (int i = 0; i < 200; ++i)
        other[0].pcm.push_back(s16(-7 * i));
    std::vector<u8> hd2, bd2;
    std::string why;
    ASSERT_TRUE(sndbank_write(other, &hd2, &bd2, &why)) << why;
    boot_banks({{"a.hd", hd_}, {"a.bd", bd_}, {"b.hd", hd_}, {"b.bd", bd_}, {"c.hd", hd2},
                {"c.bd", bd2}});
    ASSERT_EQ(load("a"), 0);
    const u32 b_start = emx_sound_memory_next();
    ASSERT_EQ(load("b"), 1);
    const s32 playing = emxPlaySe(1, 2, 127, 1);
    emxFlushRequests();
    mix(16);
    emxPopGroup();
    EXPECT_EQ(emx_sound_memory_next(), b_start);
    EXPECT_EQ(effect_server_voice_of(u32(playing) & ~EMX_OWN_BIT), -1);
    ASSERT_EQ(load("c"), 1);
    emxPlaySe(1, 0, 127, 0);
    emxFlushRequests();
    const std::vector<s16> out = mix(200);
    for (u32 k = 0; k < 200; ++k)
        ASSERT_EQ(out[2 * k], s16(-7 * s32(k))) << k;
}

TEST_F(EffectBank, EachDamagedHeaderFieldIsRefusedNamingTheFile) {
    auto put32 = [](std::vector<u8>& b, size_t at, u32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = u8(v >> (8 * i));
    };
    const size_t e1 = SNDBANK_HEAD_BYTES + SNDBANK_ENTRY_BYTES; // sound 1's entry
    const size_t e2 = e1 + SNDBANK_ENTRY_BYTES;
    const struct {
        const char* what;
        size_t at;
        int width; // 1, 2 or 4 bytes
        u32 value;
        const char* says;
    } cases[] = {
        {"magic", 0, 4, 0x42535658, "no KVSB mark"},
        {"version", 4, 2, 2, "version 2"},
        {"no sounds", 6, 2, 0, "0 sounds"},
        {"too many sounds", 6, 2, 4097, "4097 sounds"},
        {"entries past the header", 6, 2, 100, "run past the header"},
        {"wave data larger than sent", 8, 4, 1u << 20, "should hold"},
        {"offset", e1, 4, 1u << 19, "sound 1: runs past the wave data"},
        {"length", e1 + 4, 4, 1u << 19, "sound 1: runs past the wave data"},
        {"rate low", e1 + 8, 4, 3999, "rate 3999"},
        {"rate high", e1 + 8, 4, 48001, "rate 48001"},
        {"samples", e1 + 12, 4, 5000, "do not fit its bytes"},
        {"no samples", e1 + 12, 4, 0, "no samples"},
        {"loop start", e2 + 16, 4, 96, "loop start past the end"},
        {"encoding", e1 + 20, 1, 2, "encoding 2"},
        {"volume", e1 + 21, 1, 128, "base volume above 127"},
    };
    std::vector<mkdisc_file> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<u8> hd = hd_;
        const auto& c = cases[i];
        for (int b = 0; b < c.width; ++b)
            hd[c.at + size_t(b)] = u8(c.value >> (8 * b));
        files.push_back({"d" + std::to_string(i) + ".hd", hd});
        files.push_back({"d" + std::to_string(i) + ".bd", bd_});
    }
    // An ADPCM sound's loop start off a block boundary.
    {
        std::vector<sndbank_source> s(1);
        s[0].encoding = SNDBANK_ADPCM;
        s[0].pcm = synth_tone(24000, 256, 500.0, 9000);
        std::vector<u8> hd, bd;
        std::string why;
        ASSERT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
        put32(hd, SNDBANK_HEAD_BYTES + 16, 40);
        files.push_back({"adpcm.hd", hd});
        files.push_back({"adpcm.bd", bd});
    }
    files.push_back({"a.hd", hd_});
    files.push_back({"a.bd", bd_});
    boot_banks(files);
    ASSERT_EQ(load("a"), 0);
    const u32 memory = emx_sound_memory_next();
    auto refused = [&](const std::string& name, const char* says) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(name), -1) << name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("sndhdbd/" + name + ".hd"), std::string::npos) << said;
        EXPECT_NE(said.find("wave data sndhdbd/" + name + ".bd"), std::string::npos) << said;
        EXPECT_NE(said.find(says), std::string::npos) << name << ": " << said;
        EXPECT_EQ(emx_group_count(), 1);
        EXPECT_EQ(emx_sound_memory_next(), memory);
        // Pushed empty: its pop balances it and leaves the loaded group.
        EXPECT_EQ(emx_stack_depth(), 2);
        emxPopGroup();
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        refused("d" + std::to_string(i), cases[i].says);
    refused("adpcm", "block boundary");
    EXPECT_EQ(emx_stack_depth(), 1);
    // The good group still plays.
    emxPlaySe(0, 0, 127, 0);
    emxFlushRequests();
    EXPECT_EQ(effect_server_voices_playing(), 1);
}

} // namespace
