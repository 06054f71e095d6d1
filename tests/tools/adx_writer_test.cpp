// The ADX writer: what it refuses, how close its blocks come to the sound
// they encode, where it puts a loop, and the collection's layout.
#include "adx/adx_writer.h"
#include "platform/sound/adx/adx.h"
#include "synth/synth.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each row breaks one rule and keeps the rest valid, so the reason searched for in the message
// shows which check refused it.
TEST(AdxWriter, RefusesWhatCannotBeWritten) {
    const struct {
        const char* what;
        u32 rate, channels, frames;
        bool looped;
        u32 ls, le;
        const char* reason;
    } cases[] = {
        {"three channels", 48000, 3, 96, false, 0, 0, "1 or 2 channels"},
        {"rate", 500, 1, 96, false, 0, 0, "sample rate 500"},
        {"no frames", 48000, 1, 0, false, 0, 0, "no whole frames"},
        {"loop past the end", 48000, 1, 96, true, 32, 128, "outside the sound"},
        {"loop not whole blocks", 48000, 1, 96, true, 0, 40, "whole blocks"},
    };
    for (const auto& c : cases) {
        adx_source src;
        src.rate = c.rate;
        src.channels = c.channels;
        // The sample count follows the row's channels: three channels of 96 frames give 288
        // samples, still whole frames, so only the channel count is at fault.
        src.pcm.assign(size_t(c.frames) * c.channels, 100);
        src.looped = c.looped;
        src.loop_start = c.ls;
        src.loop_end = c.le;
        std::vector<u8> out;
        std::string why;
        EXPECT_FALSE(adx_encode(src, &out, nullptr, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// A tone and noise come back within a few per cent of their level (4-bit
// ADPCM keeps the signal some 25 dB over its coding noise).
TEST(AdxWriter, DecodesCloseToWhatItWasGiven) {
    for (u32 channels : {1u, 2u}) {
        adx_source src;
        src.rate = 32000;
        src.channels = channels;
        std::vector<s16> tone = synth_tone(32000, 4000, 523.0, 16000);
        std::vector<s16> noisy = tone;
        synth_mix(&noisy, synth_noise(4000, 4000, 5));
        synth_lowpass(&noisy, 32000, 4000.0);
        src.pcm = channels == 2 ? synth_stereo(tone, noisy) : tone;
        std::vector<u8> file;
        std::string why;
        ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
        std::vector<s16> back;
        ASSERT_TRUE(adx_decode_all(file, &back, &why)) << why;
        // 4000 frames are exactly 125 blocks of 32, and the decoder must return neither more nor
        // fewer samples than went in.
        ASSERT_EQ(back.size(), src.pcm.size());
        f64 signal = 0, noise = 0;
        for (size_t i = 0; i < back.size(); ++i) {
            signal += f64(src.pcm[i]) * src.pcm[i];
            // Casting the first factor makes the product floating point; a difference of 50000
            // squared is 2.5e9, more than a 32-bit int holds.
            noise += f64(back[i] - src.pcm[i]) * (back[i] - src.pcm[i]);
        }
        // 25 dB is a power ratio of about 316, an error near 5.6 per cent RMS. Both channels share
        // the one sum in stereo.
        EXPECT_GT(10.0 * std::log10(signal / noise), 25.0) << channels;
    }
}

TEST(AdxWriter, PutsTheLoopStartOnABlockBoundary) {
    adx_source src;
    src.pcm = synth_tone(48000, 1000, 440.0, 10000);
    src.looped = true;
    // 70 is not a multiple of 32. The next block boundary is 96, so 96 - 70 = 26 samples of lead
    // move the loop start onto it.
    src.loop_start = 70;
    src.loop_end = 70 + 10 * 32;
    std::vector<u8> file;
    adx_layout l;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, &l, &why)) << why;
    EXPECT_EQ(l.lead, 26u);
    EXPECT_EQ(l.loop_start % 32, 0u);
    EXPECT_GE(l.loop_start, 96u);
    // The loop may be written more than once to suit the layout, so its length is checked as a
    // multiple of 320 rather than as 320 itself.
    EXPECT_EQ((l.loop_end - l.loop_start) % (10 * 32), 0u);
    adx_header h;
    // The header is read back with the platform's parser, so the loop points in the file must
    // agree with those the writer reported in the layout.
    ASSERT_TRUE(adx_header_parse("w.adx", file.data(), u32(file.size()), file.size(), &h, &why));
    EXPECT_TRUE(h.looped);
    EXPECT_EQ(h.loop_start, l.loop_start);
    EXPECT_EQ(h.loop_end, l.loop_end);
    EXPECT_EQ(h.samples, l.samples);
    // The lead is silence, then the sound as given.
    std::vector<s16> back;
    ASSERT_TRUE(adx_decode_all(file, &back, &why));
    for (u32 i = 0; i < l.lead; ++i)
        EXPECT_EQ(back[i], 0) << i;
    // Sample 10 of the source now lies at 26 + 10 = 36; the tolerance of 400 allows for lossy
    // coding of a tone of level 10000.
    EXPECT_NEAR(back[l.lead + 10], src.pcm[10], 400);
}

// The table takes 8 + 3 * 8 = 32 bytes, so the first entry starts at 32. Entries are aligned to 4:
// 32 + 3 = 35 goes up to 36, and 36 + 5 = 41 to 44, the offset the empty entry still gets.
TEST(AcxWriter, LaysOutTheTableAndEntries) {
    const std::vector<u8> acx = acx_build({std::vector<u8>(3, 7), std::vector<u8>(5, 8), {}});
    ASSERT_EQ(adx_get_u32(&acx[0]), 0u);
    ASSERT_EQ(adx_get_u32(&acx[4]), 3u);
    const u32 offsets[] = {32, 36, 44}, sizes[] = {3, 5, 0};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(adx_get_u32(&acx[8 + 8 * i]), offsets[i]) << i;
        EXPECT_EQ(adx_get_u32(&acx[12 + 8 * i]), sizes[i]) << i;
    }
    EXPECT_EQ(acx[36], 8);
}

} // namespace
