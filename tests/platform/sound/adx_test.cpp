// The ADX header and block decoder, and the collection table: samples worked
// out by hand from the prediction formula, the coefficients of the cutoff,
// and every damaged field refused with the file named.
#include "platform/sound/adx/adx.h"

#include "adx/adx_writer.h"
#include "platform/movie/av_lib.h"
#include "synth/synth.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(AdxDecode, CoefficientsOfA500HzCutoff) {
    const struct {
        u32 rate;
        s32 c1, c2;
    } cases[] = {
        {22050, 6569, -2634}, {32000, 7034, -3020}, {44100, 7334, -3283}, {48000, 7400, -3343}};
    for (const auto& c : cases) {
        s32 c1 = 0, c2 = 0;
        adx_coefficients(500, c.rate, &c1, &c2);
        EXPECT_EQ(c1, c.c1) << c.rate;
        EXPECT_EQ(c2, c.c2) << c.rate;
    }
}

// Two blocks written by hand at 32 000 Hz (7034 / -3020): the first from
// silence with scale 100, the second carrying its history on with scale 3,
// then the end block.
TEST(AdxDecode, TwoHandWrittenBlocksGiveTheFormulasSamples) {
    s8 n1[32] = {7, -8, 3};
    s8 n2[32] = {0, 0, -1};
    for (int i = 3; i < 32; ++i)
        n1[i] = s8(i % 16 - 8), n2[i] = s8(7 - i % 16);
    std::vector<u8> file = adx_header_bytes(1, 32000, 64, 500, false, 0, 0, 0x20);
    for (const auto& part : {adx_block_bytes(100, n1), adx_block_bytes(3, n2), adx_end_block()})
        file.insert(file.end(), part.begin(), part.end());

    adx_header h;
    std::string why;
    ASSERT_TRUE(adx_header_parse("two.adx", file.data(), u32(file.size()), file.size(), &h, &why))
        << why;
    EXPECT_EQ(h.data_offset, 0x20u);
    EXPECT_EQ(h.samples, 64u);
    EXPECT_FALSE(h.looped);

    adx_history hist;
    s16 a[32], b[32];
    ASSERT_TRUE(adx_decode_block(&file[0x20], h.coef1, h.coef2, &hist, a));
    ASSERT_TRUE(adx_decode_block(&file[0x20 + 18], h.coef1, h.coef2, &hist, b));
    // By hand: 7 x 100; -800 + (7034 x 700) >> 12 = -800 + 1202;
    // 300 + (7034 x 402 - 3020 x 700) >> 12 = 300 + 174.
    EXPECT_EQ(a[0], 700);
    EXPECT_EQ(a[1], 402);
    EXPECT_EQ(a[2], 474);
    // The rest from the formula, the second block starting from the first's
    // last two samples.
    s32 s1 = 0, s2 = 0;
    for (int i = 0; i < 64; ++i) {
        const s32 d = i < 32 ? n1[i] * 100 : n2[i - 32] * 3;
        s32 s = d + ((7034 * s1 - 3020 * s2) >> 12);
        s = std::clamp(s, -32768, 32767);
        EXPECT_EQ(i < 32 ? a[i] : b[i - 32], s) << "sample " << i;
        s2 = s1;
        s1 = s;
    }
    // The end block decodes nothing and leaves the history.
    s16 c[32] = {};
    const adx_history before = hist;
    EXPECT_FALSE(adx_decode_block(&file[0x20 + 36], h.coef1, h.coef2, &hist, c));
    EXPECT_EQ(hist.s1, before.s1);
    EXPECT_EQ(c[0], 0);
}

TEST(AdxDecode, LargeSumsSaturate) {
    s8 n[32];
    for (s8& x : n)
        x = 7;
    std::vector<u8> block = adx_block_bytes(0x7fff, n);
    adx_history hist;
    s16 out[32];
    ASSERT_TRUE(adx_decode_block(block.data(), 7400, -3343, &hist, out));
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[31], 32767);
}

// Seeded random runs of blocks decoded side by side, one to ADX_LANES at a
// time, against the same channels decoded one block at a time: random scales
// up to full (loud sums saturate), end blocks now and then, coefficients of
// every cutoff and, now and then, past 16 bits, histories carried from block
// to block; samples and histories agree bit for bit.
void blocks_side_by_side_decode_as_one_at_a_time(u32 seed) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 400; ++round) {
        const u32 n = 1 + rng() % ADX_LANES;
        s32 c1[ADX_LANES], c2[ADX_LANES];
        adx_history side[ADX_LANES], alone[ADX_LANES];
        for (u32 k = 0; k < n; ++k) {
            adx_coefficients(rng() % 30000, 8000 + rng() % 40000, &c1[k], &c2[k]);
            if (rng() % 10 == 0) c1[k] = 40000 + s32(rng() % 1000);
            side[k].s1 = alone[k].s1 = s32(rng() % 65536) - 32768;
            side[k].s2 = alone[k].s2 = s32(rng() % 65536) - 32768;
            if (rng() % 10 == 0) side[k].s2 = alone[k].s2 = -50000;
        }
        for (int b = 0; b < 6; ++b) {
            u8 blocks[ADX_LANES][ADX_BLOCK_BYTES];
            s16 got[ADX_LANES][ADX_BLOCK_SAMPLES], want[ADX_LANES][ADX_BLOCK_SAMPLES];
            adx_lane lanes[ADX_LANES];
            for (u32 k = 0; k < n; ++k) {
                for (u8& byte : blocks[k])
                    byte = u8(rng());
                const u32 scale = rng() % 3 == 0 ? 0x7fff - rng() % 16 : rng() % 0x800;
                blocks[k][0] = u8((scale >> 8) | (rng() % 12 == 0 ? 0x80 : 0));
                blocks[k][1] = u8(scale);
                std::fill(std::begin(got[k]), std::end(got[k]), s16(-7));
                std::fill(std::begin(want[k]), std::end(want[k]), s16(-7));
                lanes[k] = {blocks[k], c1[k], c2[k], &side[k], got[k], false};
            }
            adx_decode_blocks(lanes, n);
            for (u32 k = 0; k < n; ++k) {
                const std::string where = "round " + std::to_string(round) + " block " +
                                          std::to_string(b) + " lane " + std::to_string(k);
                const bool ok = adx_decode_block(blocks[k], c1[k], c2[k], &alone[k], want[k]);
                ASSERT_EQ(lanes[k].decoded, ok) << where;
                for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i)
                    ASSERT_EQ(got[k][i], want[k][i]) << where << " sample " << i;
                ASSERT_EQ(side[k].s1, alone[k].s1) << where;
                ASSERT_EQ(side[k].s2, alone[k].s2) << where;
            }
        }
    }
}

// Four blocks to a vector, as every processor decodes.
TEST(AdxDecode, BlocksSideBySideDecodeAsOneAtATime) {
    struct wide_again {
        ~wide_again() { adx_set_wide(true); }
    } after;
    adx_set_wide(false);
    ASSERT_NO_FATAL_FAILURE(blocks_side_by_side_decode_as_one_at_a_time(92));
}

// Eight to a vector, where the processor has AVX2: the same runs.
TEST(AdxDecode, WideBlocksSideBySideDecodeAsOneAtATime) {
    if (!adx_set_wide(true)) GTEST_SKIP() << "no AVX2 here";
    ASSERT_NO_FATAL_FAILURE(blocks_side_by_side_decode_as_one_at_a_time(92));
}

TEST(AdxHeader, ReadsLoopPointsOfVersions3And4) {
    std::vector<u8> v3 = adx_header_bytes(2, 44100, 1000, 500, true, 64, 960);
    v3.resize(v3.size() + 2 * 18 * 32, 0);
    adx_header h;
    std::string why;
    ASSERT_TRUE(adx_header_parse("v3.adx", v3.data(), u32(v3.size()), v3.size(), &h, &why)) << why;
    EXPECT_TRUE(h.looped);
    EXPECT_EQ(h.loop_start, 64u);
    EXPECT_EQ(h.loop_end, 960u);
    EXPECT_EQ(h.channels, 2u);
    EXPECT_EQ(h.coef1, 7334);

    // Version 4 keeps the same words twelve bytes on.
    std::vector<u8> v4(0x40 + 2 * 18 * 32, 0);
    std::copy(v3.begin(), v3.begin() + 0x14, v4.begin());
    v4[2] = 0;
    v4[3] = 0x3c;
    v4[0x12] = 4;
    std::copy(v3.begin() + 0x18, v3.begin() + 0x2c, v4.begin() + 0x24);
    std::copy(v3.begin() + 0x2e, v3.begin() + 0x34, v4.begin() + 0x3a);
    ASSERT_TRUE(adx_header_parse("v4.adx", v4.data(), u32(v4.size()), v4.size(), &h, &why)) << why;
    EXPECT_EQ(h.version, 4u);
    EXPECT_EQ(h.data_offset, 0x40u);
    EXPECT_TRUE(h.looped);
    EXPECT_EQ(h.loop_start, 64u);
    EXPECT_EQ(h.loop_end, 960u);

    // The writer's version 4 (a fuzz seed's): the loop's bytes are those of
    // blocks 2 and 30 of two channels behind the 0x40-byte header.
    std::vector<u8> written = adx_header_bytes(2, 44100, 1000, 500, true, 64, 960, 0x40, 4);
    EXPECT_EQ(adx_get_u32(&written[0x2c]), 0x40u + 2 * 36);
    EXPECT_EQ(adx_get_u32(&written[0x34]), 0x40u + 30 * 36);
    written.resize(v4.size(), 0);
    ASSERT_TRUE(adx_header_parse("w4.adx", written.data(), u32(written.size()), written.size(), &h,
                                 &why))
        << why;
    EXPECT_EQ(h.version, 4u);
    EXPECT_EQ(h.loop_start, 64u);
    EXPECT_EQ(h.loop_end, 960u);
}

TEST(AdxHeader, RefusesDamagedHeadersNamingTheFile) {
    const std::vector<u8> good = [] {
        std::vector<u8> f = adx_header_bytes(1, 22050, 100, 500, true, 32, 96);
        f.resize(f.size() + 4 * 18, 0);
        return f;
    }();
    const struct {
        const char* what;
        size_t at; // byte changed (or the size kept, with value -1)
        int value;
        const char* reason;
    } cases[] = {
        {"mark", 0, 0x7f, "no 0x8000 mark"},
        {"signature", 0x2e, 'C', "signature"},
        {"offset past the bytes", 2, 0x7f, "runs past"},
        {"encoding", 4, 2, "encoding 2"},
        {"block size", 5, 16, "block size 16"},
        {"bits", 6, 8, "8 bits"},
        {"channels", 7, 3, "3 channels"},
        {"rate", 8, 0x10, "sample rate"},
        {"samples past the data", 13, 0x7f, "do not fit"},
        {"version", 0x12, 5, "version 5"},
        {"loop end past the samples", 0x27, 200, "does not fit"},
        {"loop start after its end", 0x1f, 200, "does not fit"},
        {"loop start far past the samples", 0x1c, 0x7f, "does not fit"},
        // The sample data runs from byte 52 to 124; the loop's blocks from
        // byte 70 to 106.
        {"loop flag 2", 0x1b, 2, "loop flag 2 is neither 0 nor 1"},
        {"loop flag far from 1", 0x18, 0x7f, "loop flag 2130706433"},
        {"loop start byte in the header", 0x23, 51, "loop bytes 51 to 106"},
        {"loop start byte past the file", 0x20, 0x7f, "do not lie in the sample data (52 to 124)"},
        {"loop end byte before its start", 0x2b, 70, "loop bytes 70 to 70"},
        {"loop end byte past the data", 0x2b, 125, "loop bytes 70 to 125"},
        {"loop end byte past the file", 0x28, 0x7f, "do not lie in the sample data"},
        {"cut short", 0x30, -1, "runs past"},
        {"data cut short", 0x34 + 3 * 18, -1, "do not fit"},
    };
    for (const auto& c : cases) {
        std::vector<u8> f = good;
        if (c.value < 0)
            f.resize(c.at);
        else
            f[c.at] = u8(c.value);
        adx_header h;
        std::string why;
        EXPECT_FALSE(adx_header_parse("bad.adx", f.data(), u32(f.size()), f.size(), &h, &why))
            << c.what;
        EXPECT_EQ(why.rfind("bad.adx: ", 0), 0u) << c.what << ": " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST(AcxTable, FindsEntriesAndRefusesDamage) {
    const std::vector<u8> acx = acx_build({std::vector<u8>(5, 1), std::vector<u8>(7, 2)});
    acx_entry e;
    std::string why;
    ASSERT_TRUE(acx_entry_at("se.acx", acx.data(), acx.size(), 1, &e, &why)) << why;
    EXPECT_EQ(acx[e.offset], 2);
    EXPECT_EQ(e.size, 7u);
    const struct {
        const char* what;
        size_t at;
        u8 value;
        u32 index;
        const char* reason;
    } cases[] = {
        {"first word", 0, 1, 0, "not a sample collection"},
        {"count 0", 7, 0, 0, "count 0"},
        {"table past the bytes", 6, 1, 0, "table runs past"},
        {"index past the table", 7, 2, 2, "entry 2 of a collection of 2"},
        {"entry past the bytes", 0x13, 0xff, 1, "outside the collection"},
        {"entry over the table", 0x13, 0x04, 1, "outside the collection"},
    };
    for (const auto& c : cases) {
        std::vector<u8> bad = acx;
        bad[c.at] = c.value;
        EXPECT_FALSE(acx_entry_at("se.acx", bad.data(), bad.size(), c.index, &e, &why)) << c.what;
        EXPECT_NE(why.find("se.acx: "), std::string::npos) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// Our decoder against libavcodec's on files our writer made: they keep
// their history the same way, so they agree sample for sample.
TEST(AdxDecode, AgreesWithLibavcodec) {
    ASSERT_TRUE(av_lib_load());
    std::vector<s16> tone = synth_tone(44100, 3000, 440.0, 12000);
    synth_mix(&tone, synth_noise(3000, 3000, 7));
    const struct {
        u32 channels;
        std::vector<s16> pcm;
    } cases[] = {{1, tone}, {2, synth_stereo(tone, synth_tone(44100, 3000, 97.0, 20000))}};
    for (const auto& c : cases) {
        adx_source src;
        src.rate = 44100;
        src.channels = c.channels;
        src.pcm = c.pcm;
        std::vector<u8> file;
        std::string why;
        ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
        std::vector<s16> ours;
        ASSERT_TRUE(adx_decode_all(file, &ours, &why)) << why;

        const AVCodec* codec = av_lib.avcodec_find_decoder(AV_CODEC_ID_ADPCM_ADX);
        ASSERT_NE(codec, nullptr);
        AVCodecContext* ctx = av_lib.avcodec_alloc_context3(codec);
        ctx->sample_rate = 44100;
        ctx->ch_layout.nb_channels = int(c.channels);
        ctx->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
        ASSERT_EQ(av_lib.avcodec_open2(ctx, codec, nullptr), 0);
        AVPacket* pkt = av_lib.av_packet_alloc();
        AVFrame* frame = av_lib.av_frame_alloc();
        // Header and blocks: its decoder takes the 18-byte end block alone.
        const size_t body = file.size() - 18;
        ASSERT_EQ(av_lib.av_new_packet(pkt, int(body)), 0);
        std::copy(file.begin(), file.begin() + s64(body), pkt->data);
        std::vector<s16> theirs;
        ASSERT_EQ(av_lib.avcodec_send_packet(ctx, pkt), 0);
        while (av_lib.avcodec_receive_frame(ctx, frame) == 0) {
            for (int i = 0; i < frame->nb_samples; ++i)
                for (u32 ch = 0; ch < c.channels; ++ch) {
                    const s16* plane = reinterpret_cast<const s16*>(
                        frame->format == AV_SAMPLE_FMT_S16P ? frame->extended_data[ch]
                                                            : frame->extended_data[0]);
                    theirs.push_back(frame->format == AV_SAMPLE_FMT_S16P
                                         ? plane[i]
                                         : plane[i * int(c.channels) + int(ch)]);
                }
        }
        av_lib.av_frame_free(&frame);
        av_lib.av_packet_free(&pkt);
        av_lib.avcodec_free_context(&ctx);
        ASSERT_GE(theirs.size(), ours.size()) << c.channels;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], theirs[i]) << "channels " << c.channels << " sample " << i;
    }
}

} // namespace
