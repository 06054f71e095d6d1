// The track players through the mixer: loops that repeat sample for sample
// from the loop start, exact times, restarts, pauses, the first frame a start
// sounds on, streams from an AFS partition, and damaged files falling silent
// in the error status.
#include "platform/sound/adxt/adxt.h"

#include "adx/adx_writer.h"
#include "afs/afs_writer.h"
#include "platform/ee/ee_memory.h"
#include "platform/sound/adxf/adxf.h"
#include "platform/sound/mixer/mixer.h"
#include "support/test_disc.h"
#include "support/test_support.h"
#include "synth/synth.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// A collection placed in main memory, as the game's banks hold them.
struct placed_acx {
    u8* at = nullptr;
    explicit placed_acx(const std::vector<u8>& bytes) {
        // The memory has to be set up before a block is taken from it. The block belongs to this
        // object, so it must outlive the playing of any player started from it.
        ee_memory_init();
        at = static_cast<u8*>(ee_memory_take(u32(bytes.size())));
        std::memcpy(at, bytes.data(), bytes.size());
    }
    ~placed_acx() { ee_memory_release(at); }
};

class AdxtTest : public testing::Test {
  protected:
    void SetUp() override {
        // Clears away players an earlier test may have left, so that Create finds a free one.
        adxt_reset();
        adxt_ = ADXT_Create(2, work_, sizeof work_);
        ASSERT_NE(adxt_, nullptr);
    }
    // Runs while work_ still exists, so the player is gone before the memory it was given.
    void TearDown() override { adxt_reset(); }

    // Left channel of frames mixed frames.
    std::vector<s16> left(u32 frames) {
        // The mixer writes left and right in turn, two values a frame. Rendering moves the players
        // on, so each call continues where the last one ended.
        std::vector<s16> out(size_t(frames) * 2);
        mixer_render(out.data(), frames);
        std::vector<s16> l(frames);
        for (u32 i = 0; i < frames; ++i)
            l[i] = out[2 * i];
        return l;
    }

    u8 work_[64] = {};
    ADXT adxt_ = nullptr;
};

// At 48 000 Hz and full volume the mix is the decoded samples themselves.
TEST_F(AdxtTest, ALoopRepeatsFromItsStartSampleForSample) {
    adx_source src;
    src.pcm = synth_tone(48000, 1000, 300.0, 9000);
    // The tone's period is 48000 / 300 = 160 samples and the loop is 640 long, four whole periods,
    // so a tone alone would sound alike whether it looped or ran on. The noise makes every
    // position distinct.
    synth_mix(&src.pcm, synth_noise(1000, 2000, 3));
    src.looped = true;
    src.loop_start = 200;
    src.loop_end = 200 + 20 * 32;
    std::vector<u8> file;
    adx_layout layout;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, &layout, &why)) << why;
    std::vector<s16> once;
    // The coding is lossy, so the mix is compared with the decoded file and not with src.pcm.
    ASSERT_TRUE(adx_decode_all(file, &once, &why)) << why;
    // The loop points come from the layout and not from src: 200 is no multiple of 32, yet the
    // encoded loop has to start on a block of 32 samples.
    const u32 ls = layout.loop_start, le = layout.loop_end, len = le - ls;
    EXPECT_EQ(ls % 32, 0u);

    placed_acx acx(acx_build({file}));
    ADXT_StartMemIdx(adxt_, acx.at, 0);
    // A started player stays in preparation until the first render takes samples from it.
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_PREP);
    EXPECT_EQ(ADXT_GetNumSmpl(adxt_), s32(layout.samples));
    const std::vector<s16> out = left(le + 3 * len);
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_PLAYING);
    // The first pass is the file as decoded, then every pass is the loop.
    for (u32 i = 0; i < le; ++i)
        ASSERT_EQ(out[i], once[i]) << "sample " << i;
    // Pass 1 begins at ls + len = le, the first frame after the file's own run up to the loop end,
    // and has to give once[ls] again.
    for (u32 pass = 1; pass <= 3; ++pass)
        for (u32 i = 0; i < len; ++i)
            ASSERT_EQ(out[ls + pass * len + i], once[ls + i]) << "pass " << pass << " sample " << i;
    s32 n = 0, rate = 0;
    ADXT_GetTime(adxt_, &n, &rate);
    // The time counts samples played and does not jump back with the loop.
    EXPECT_EQ(n, s32(le + 3 * len));
    EXPECT_EQ(rate, 48000);
}

// Seeded random scenes of six players (mono and stereo files at several
// rates, looping from a later sample or playing once, quiet enough that their
// sum never reaches the limiter) started, stopped, paused, resumed and their
// loop flags switched between renders of random lengths: a player whose next
// blocks are decoded alongside the others' plays as it does alone, so the
// mix of all six is the sum of each played alone through the same steps.
TEST_F(AdxtTest, PlayersDecodedSideBySidePlayAsEachAlone) {
    constexpr u32 PLAYERS = 6;
    // A fixed seed, so a failure comes back with the same scene.
    std::mt19937 rng(96);
    const u32 rates[] = {22050, 32000, 44100, 48000};
    std::vector<std::vector<u8>> files;
    for (u32 i = 0; i < PLAYERS; ++i) {
        adx_source src;
        src.rate = rates[rng() % std::size(rates)];
        src.channels = 1 + rng() % 2;
        const u32 frames = 2000 + rng() % 4000;
        // A left channel peaks near 2000 + 600 and a right one near 2500, so six together stay
        // around 15 600, well within 16 bits. Louder sources would bring in the limiter, and the
        // sum of the parts would no longer match.
        src.pcm = synth_tone(src.rate, frames, 150.0 + 90 * i, 2000);
        synth_mix(&src.pcm, synth_noise(frames, 600, i));
        if (src.channels == 2) src.pcm = synth_stereo(src.pcm, synth_noise(frames, 2500, 50 + i));
        src.looped = rng() % 3 != 0;
        // The start falls in the first half, so at least 1000 samples follow it and the division
        // by 64 below cannot give a zero modulus. The loop is then at most half of what follows
        // its start.
        src.loop_start = rng() % (frames / 2);
        // The body whole blocks, often ending well before the file does.
        src.loop_end = src.loop_start + 32 * (1 + rng() % ((frames - src.loop_start) / 64));
        std::vector<u8> file;
        std::string why;
        ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
        files.push_back(file);
    }
    placed_acx acx(acx_build(files));
    struct step {
        u32 frames;
        u8 act[PLAYERS]; // 0 nothing, 1 start, 2 stop, 3 pause, 4 resume, 5 loop off, 6 loop on
    };
    std::vector<step> steps;
    for (u32 k = 0; k < 60; ++k) {
        step st{u32(1 + rng() % 1200), {}};
        for (u32 i = 0; i < PLAYERS; ++i) {
            const u32 dice = rng() % 40;
            // All six start in the first step. Later a player acts on 6 of 40 throws, as a throw
            // of 0 also means nothing.
            st.act[i] = k == 0 ? 1 : dice < 7 ? u8(dice) : 0;
        }
        steps.push_back(st);
    }
    // Plays the steps with the players of `on` (one or all) and returns the
    // mix, both channels.
    const auto play = [&](s32 on) {
        // Both resets are needed for every run to begin from the same state; otherwise the runs
        // could not be compared.
        adxt_reset();
        mixer_reset();
        // Static because the players are still there when the lambda returns, until the next
        // adxt_reset.
        static u8 work[PLAYERS][16];
        ADXT players[PLAYERS];
        for (u32 i = 0; i < PLAYERS; ++i)
            players[i] = ADXT_Create(2, work[i], sizeof work[i]);
        std::vector<s32> mix;
        for (const step& st : steps) {
            for (u32 i = 0; i < PLAYERS; ++i) {
                // A player left out still exists but is never started. The renders keep their
                // lengths, so each run gives a mix of the same size.
                if (on >= 0 && s32(i) != on) continue;
                ADXT p = players[i];
                switch (st.act[i]) {
                case 1: ADXT_StartMemIdx(p, acx.at, s32(i)); break;
                case 2: ADXT_Stop(p); break;
                case 3: ADXT_Pause(p, 1); break;
                case 4: ADXT_Pause(p, 0); break;
                case 5: ADXT_SetLpFlg(p, 0); break;
                case 6: ADXT_SetLpFlg(p, 1); break;
                default: break;
                }
            }
            std::vector<s16> out(2 * size_t(st.frames));
            mixer_render(out.data(), st.frames);
            mix.insert(mix.end(), out.begin(), out.end());
        }
        return mix;
    };
    const std::vector<s32> together = play(-1);
    // Kept in 32 bits, so adding six runs cannot overflow.
    std::vector<s32> sum(together.size(), 0);
    for (u32 i = 0; i < PLAYERS; ++i) {
        const std::vector<s32> alone = play(s32(i));
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += alone[k];
    }
    // The values alternate left and right, so k / 2 is the frame and an odd k the right channel.
    for (size_t k = 0; k < sum.size(); ++k)
        ASSERT_EQ(together[k], sum[k]) << "frame " << k / 2 << (k % 2 ? " right" : " left");
    mixer_reset();
}

TEST_F(AdxtTest, TimeCountsSourceSamplesExactlyAtAnyRate) {
    // The expected count is frames x rate / 48000 rounded down: 4800 frames at 44 100 Hz give
    // 4410, 7 at 22 050 Hz give 3.2 and so 3, and 2880 at 11 025 Hz give 661.5 and so 661.
    const struct {
        u32 rate, frames;
        s32 samples;
    } cases[] = {{48000, 960, 960}, {32000, 960, 640}, {44100, 960 * 5, 4410}, {22050, 7, 3},
                 {11025, 960 * 3, 661}};
    for (const auto& c : cases) {
        adx_source src;
        src.rate = c.rate;
        src.pcm = synth_tone(c.rate, 20000, 200.0, 5000);
        std::vector<u8> file;
        std::string why;
        ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
        placed_acx acx(acx_build({file}));
        ADXT_StartMemIdx(adxt_, acx.at, 0);
        // Without an output buffer the players only advance, which is enough to move the time.
        mixer_render(nullptr, c.frames);
        s32 n = 0, rate = 0;
        ADXT_GetTime(adxt_, &n, &rate);
        EXPECT_EQ(n, c.samples) << c.rate;
        EXPECT_EQ(rate, s32(c.rate));
        // Stopped before acx releases, at the end of this pass, the memory the player was started
        // from.
        ADXT_Stop(adxt_);
    }
}

TEST_F(AdxtTest, AStartBetweenRetracesSoundsFromTheNextOnesFirstFrame) {
    adx_source src;
    src.pcm = std::vector<s16>(5000, 8000);
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
    std::vector<s16> once;
    ASSERT_TRUE(adx_decode_all(file, &once, &why));
    placed_acx acx(acx_build({file}));
    const u32 n = 3;
    std::vector<s16> out;
    for (u32 r = 0; r < n + 2; ++r) {
        // With n = 3 the start comes after four silent renders, numbered 0 to 3, and before the
        // fifth.
        if (r == n + 1) ADXT_StartMemIdx(adxt_, acx.at, 0); // after retrace n's mix
        const std::vector<s16> part = left(MIXER_FRAMES_PER_RETRACE);
        out.insert(out.end(), part.begin(), part.end());
    }
    const u32 first = MIXER_FRAMES_PER_RETRACE * (n + 1);
    for (u32 i = 0; i < first; ++i)
        ASSERT_EQ(out[i], 0) << i;
    // The very first frame of the next render carries the first sample, with no silence ahead of
    // it.
    EXPECT_EQ(out[first], once[0]);
    EXPECT_EQ(out[first + 100], once[100]);
}

TEST_F(AdxtTest, PauseHoldsThePositionAndARestartBeginsAtZero) {
    adx_source src;
    src.pcm = synth_tone(48000, 6000, 500.0, 10000);
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
    std::vector<s16> once;
    ASSERT_TRUE(adx_decode_all(file, &once, &why));
    placed_acx acx(acx_build({file}));
    ADXT_StartMemIdx(adxt_, acx.at, 0);
    left(1000);
    ADXT_Pause(adxt_, 1);
    EXPECT_EQ(ADXT_GetStatPause(adxt_), 1);
    // A paused player gives silence and uses up none of its samples, so the time below stays at
    // 1000.
    const std::vector<s16> held = left(500);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](s16 s) { return s == 0; }));
    s32 n = 0;
    ADXT_GetTime(adxt_, &n, nullptr);
    EXPECT_EQ(n, 1000);
    ADXT_Pause(adxt_, 0);
    // Playing resumes on the sample right after the last one heard, with nothing skipped or
    // repeated.
    EXPECT_EQ(left(1)[0], once[1000]);

    // Started again while still playing, without a stop. The time reads 0 at once, before any
    // render.
    ADXT_StartMemIdx(adxt_, acx.at, 0);
    ADXT_GetTime(adxt_, &n, nullptr);
    EXPECT_EQ(n, 0);
    const std::vector<s16> again = left(50);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), once.begin()));
}

TEST_F(AdxtTest, WithoutTheLoopFlagAFilePlaysToItsEnd) {
    adx_source src;
    src.pcm = std::vector<s16>(100, 3000);
    src.looped = true;
    src.loop_start = 0;
    src.loop_end = 64;
    std::vector<u8> file;
    adx_layout layout;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, &layout, &why)) << why;
    placed_acx acx(acx_build({file}));
    // The flag is set before the start and has to survive it. If the loop over samples 0 to 64
    // were followed, the player would not reach PLAYEND.
    ADXT_SetLpFlg(adxt_, 0);
    ADXT_StartMemIdx(adxt_, acx.at, 0);
    // Ten frames more than the file holds, so the render runs past its end.
    const std::vector<s16> out = left(layout.samples + 10);
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_PLAYEND);
    EXPECT_NE(out[layout.samples - 1], 0);
    EXPECT_EQ(out[layout.samples + 1], 0);
}

TEST_F(AdxtTest, VolumeAndTheMonoSwitch) {
    adx_source src;
    src.channels = 2;
    src.pcm = synth_stereo(std::vector<s16>(3000, 10000), std::vector<s16>(3000, 0));
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
    std::vector<s16> once;
    ASSERT_TRUE(adx_decode_all(file, &once, &why));
    placed_acx acx(acx_build({file}));
    ADXT_StartMemIdx(adxt_, acx.at, 0);
    ADXT_SetOutVol(adxt_, -60); // -6 dB: gain 16423 / 32768
    std::vector<s16> out(2 * 600);
    mixer_render(out.data(), 600);
    // The gain is applied in whole numbers with the fraction dropped: a sample of 10 000 would
    // become 10 000 x 16423 >> 15 = 5011.
    EXPECT_EQ(out[2 * 500], (once[2 * 500] * 16423) >> 15);
    EXPECT_EQ(out[2 * 500 + 1], (once[2 * 500 + 1] * 16423) >> 15);
    ADXT_SetOutputMono(1);
    mixer_render(out.data(), 1);
    // The first render used frames 0 to 599, so this one is frame 600. The fold halves the sum of
    // the two channels after each has had its gain: 5011 and 0 would give 2505 on both sides.
    const s32 l = (once[2 * 600] * 16423) >> 15, r = (once[2 * 600 + 1] * 16423) >> 15;
    EXPECT_EQ(out[0], (l + r) >> 1);
    EXPECT_EQ(out[1], (l + r) >> 1);
    // At -960 the gain is 0, so the player is silent though it goes on playing.
    ADXT_SetOutVol(adxt_, -960);
    ADXT_SetOutputMono(0);
    mixer_render(out.data(), 1);
    EXPECT_EQ(out[0], 0);
}

TEST_F(AdxtTest, DamagedFilesFallSilentInTheErrorStatus) {
    adx_source src;
    src.pcm = synth_tone(48000, 3000, 500.0, 10000);
    std::vector<u8> good;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &good, nullptr, &why)) << why;
    std::vector<u8> early_end = good;
    const std::vector<u8> end = adx_end_block();
    // Overwrites block 40, counting from 0, where the blocks start at 0x34 and take 18 bytes each.
    // The 40 blocks before it still decode to 32 samples each, hence the 1280 frames allowed to
    // sound.
    std::copy(end.begin(), end.end(), early_end.begin() + 0x34 + 18 * 40);
    std::vector<u8> bad_header = good;
    bad_header[7] = 5;
    // The entry cut to 500 bytes allows no sounding frames, although whole blocks would fit in
    // what is left: a file shorter than it should be is refused before it plays.
    const struct {
        const char* what;
        std::vector<u8> acx;
        s32 index;
        u32 frames_before_error;
    } cases[] = {
        {"an end block before the samples are done", acx_build({early_end}), 0, 40 * 32},
        {"a bad header", acx_build({bad_header}), 0, 0},
        {"an index outside the collection", acx_build({good}), 1, 0},
        {"a negative index", acx_build({good}), -1, 0},
        {"an entry cut short", acx_build({std::vector<u8>(good.begin(), good.begin() + 500)}), 0,
         0},
    };
    for (const auto& c : cases) {
        placed_acx acx(c.acx);
        // Told of by its bank, the collection's file is named in the report.
        adxt_collection_told(acx.at, c.acx.size(), "sndvrk\\bank.acx");
        // The capture covers both the start and the render, since some damage is met only while
        // decoding.
        testing::internal::CaptureStderr();
        ADXT_StartMemIdx(adxt_, acx.at, c.index);
        const std::vector<s16> out = left(3000);
        const std::string said = testing::internal::GetCapturedStderr();
        // Searching from the back with position 0 matches at the very start only, so this tests
        // for a prefix. The bank was named with a backslash and is reported with a slash.
        EXPECT_EQ(said.rfind(
                      "kovir: audio: sndvrk/bank.acx: sample " + std::to_string(c.index) + ": ", 0),
                  0u)
            << c.what << ": " << said;
        // The name is tied to the address, so it is dropped before acx gives that memory back.
        adxt_collection_forget(acx.at);
        EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_ERROR) << c.what;
        EXPECT_TRUE(std::all_of(out.begin() + c.frames_before_error, out.end(),
                                [](s16 s) { return s == 0; }))
            << c.what;
    }
}

TEST_F(AdxtTest, StreamsPlayFromAnAfsPartition) {
    adx_source src;
    src.channels = 2;
    src.rate = 48000;
    src.pcm = synth_stereo(synth_tone(48000, 9000, 300.0, 9000), synth_noise(9000, 4000, 1));
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
    std::vector<s16> once;
    ASSERT_TRUE(adx_decode_all(file, &once, &why));
    // The first 3000 bytes only: the header and far less data than 9000 stereo frames need.
    std::vector<u8> cut(file.begin(), file.begin() + 3000);
    test_support::temp_dir dir;
    test_support::write_file(dir / "KOVIR/data/bgm/bgm.afs", afs_build({file, cut}));
    test_support::mounted_disc disc(dir.path());
    // The partition table outlasts single tests, so it is cleared before partition 2 is loaded.
    adxf_reset();
    ASSERT_EQ(ADXF_LoadPartitionNw(2, "KOVIR\\data\\bgm\\bgm.afs", nullptr, nullptr), 0);

    ADXT_SetReloadSct(adxt_, 2);
    ADXT_StartAfs(adxt_, 2, 0);
    ASSERT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_PREP);
    ADXT_SetLpFlg(adxt_, 0);
    std::vector<s16> out(2 * 9100);
    // Ten turns of 910 frames, each with ADXM_ExecMain ahead of the mix as in a running main loop.
    // The 100 frames beyond the file's 9000 let the player reach its end status.
    for (u32 at = 0; at < 9100; at += 910) {
        ADXM_ExecMain();
        mixer_render(&out[2 * at], 910);
    }
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_PLAYEND);
    for (u32 i = 0; i < 9000 * 2; ++i)
        ASSERT_EQ(out[i], once[i]) << i;

    ADXT_StartAfs(adxt_, 2, 1); // the data ends early
    // Rendering alone, without ADXM_ExecMain, has to carry the stream to the missing data and into
    // the error.
    left(9000);
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_ERROR);
    // This error is there at once, with no render needed.
    ADXT_StartAfs(adxt_, 2, 7); // no such entry
    EXPECT_EQ(ADXT_GetStat(adxt_), ADXT_STAT_ERROR);
    // Done here and not left to TearDown, because disc and dir are locals and are gone by the time
    // that runs. The players go before the partitions they stream from.
    adxt_reset();
    adxf_reset();
}

TEST(Adxt, CreateChecksItsArgumentsAndItsBudget) {
    // No fixture here, so the test does its own reset, and again at the end while work is still in
    // scope.
    adxt_reset();
    u8 work[16];
    EXPECT_EQ(ADXT_Create(3, work, 16), nullptr);
    EXPECT_EQ(ADXT_Create(2, nullptr, 16), nullptr);
    EXPECT_EQ(ADXT_Create(2, work, 0), nullptr);
    std::vector<ADXT> made;
    // The players may share one work buffer. Create gives null once the budget is used up, which
    // ends the loop.
    while (ADXT p = ADXT_Create(1, work, 16))
        made.push_back(p);
    EXPECT_EQ(made.size(), size_t(ADXT_MAX_PLAYERS));
    ADXT_Destroy(made.back());
    // The destroyed player's place can be taken again.
    EXPECT_NE(ADXT_Create(1, work, 16), nullptr);
    EXPECT_EQ(ADXT_GetStat(made[0]), ADXT_STAT_STOP);
    // A player that was never started has no file to count, which is told apart from an empty one
    // by -1.
    EXPECT_EQ(ADXT_GetNumSmpl(made[0]), -1);
    adxt_reset();
}

} // namespace
