// The mixer: the attenuation table, the fixed-point resampling, the limiter,
// and a golden WAV of a fixed scene of players made bit for bit.
#include "platform/sound/mixer/mixer.h"
#include "platform/sound/mixer/mixer_limiter.h"
#include "platform/sound/mixer/mixer_plan.h"

#include "adx/adx_writer.h"
#include "platform/ee/ee_memory.h"
#include "platform/host/host_audio.h"
#include "platform/sound/adxt/adxt.h"
#include "support/test_support.h"
#include "synth/synth.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

std::vector<u8> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// A voice playing a table of mono samples once.
struct table_voice {
    std::vector<s16> samples;
    size_t at = 0;
    mixer_voice voice;
    explicit table_voice(std::vector<s16> s, u32 rate) : samples(std::move(s)) {
        voice.owner = this;
        voice.rate = rate;
        voice.pull = [](void* owner, s16* frames, u32 max) {
            auto* t = static_cast<table_voice*>(owner);
            u32 n = 0;
            for (; n < max && t->at < t->samples.size(); ++n)
                frames[n] = t->samples[t->at++];
            return n;
        };
    }
};

TEST(Mixer, GainsOfTheAttenuationSteps) {
    const struct {
        s32 att;
        u32 gain;
    } cases[] = {{0, 32768},   {5, 32768}, {-1, 32393}, {-60, 16423},
                 {-200, 3277}, {-959, 1},  {-960, 0},   {-5000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mixer_gain(c.att), c.gain) << c.att;
}

TEST(Mixer, ResamplesByAnExactPhaseAndSaturates) {
    mixer_reset();
    // 24 000 Hz: every other output frame lies half-way.
    table_voice slow({0, 1000, 2000, -2000}, 24000);
    mixer_voice_start(&slow.voice);
    s16 out[16];
    mixer_render(out, 8);
    const s16 want[] = {0, 500, 1000, 1500, 2000, 0, -2000, -1000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], want[i]) << i;
    EXPECT_FALSE(slow.voice.live);

    // Two loud voices sum past 16 bits: the limiter holds them at its peak
    // instead of clipping, whichever way they swing.
    table_voice a(std::vector<s16>(100, 30000), 48000), b(std::vector<s16>(100, 30000), 48000);
    table_voice c(std::vector<s16>(100, -30000), 48000), d(std::vector<s16>(100, -30000), 48000);
    mixer_voice_start(&a.voice);
    mixer_voice_start(&b.voice);
    mixer_render(out, 1);
    EXPECT_EQ(out[0], MIXER_LIMIT_PEAK - 1);
    EXPECT_EQ(out[1], MIXER_LIMIT_PEAK - 1);
    mixer_voice_stop(&a.voice);
    mixer_voice_stop(&b.voice);
    mixer_voice_start(&c.voice);
    mixer_voice_start(&d.voice);
    mixer_render(out, 1);
    EXPECT_GE(out[0], -MIXER_LIMIT_PEAK);
    EXPECT_LT(out[0], -MIXER_LIMIT_PEAK + 8);
    mixer_reset();

    // Full-scale steps at a quarter of the output rate: the interpolation's
    // product passes 32 bits at the later weights (rounded towards minus
    // infinity).
    table_voice swing({-32768, 32767, -32768}, 12000);
    mixer_voice_start(&swing.voice);
    mixer_render(out, 8);
    const s16 want_swing[] = {-32768, -16385, -1, 16383, 32767, 16383, -1, -16385};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], want_swing[i]) << i;
    mixer_reset();
}

std::vector<u8> encode(const adx_source& src) {
    std::vector<u8> file;
    std::string why;
    EXPECT_TRUE(adx_encode(src, &file, nullptr, &why)) << why;
    return file;
}

// A looping 32 kHz mono sound at -10 dB, a 44.1 kHz stereo file, a third
// stopped midway, and the mono fold for the last retraces, written through
// the WAV output retrace by retrace.
TEST(Mixer, GoldenSceneBitForBit) {
    adxt_reset();
    adx_source loop;
    loop.rate = 32000;
    loop.pcm = synth_tone(32000, 64 * 32, 250.0, 12000, SYNTH_TRIANGLE);
    loop.looped = true;
    loop.loop_start = 0;
    loop.loop_end = 64 * 32;
    adx_source stereo;
    stereo.rate = 44100;
    stereo.channels = 2;
    stereo.pcm = synth_stereo(synth_tone(44100, 30000, 660.0, 9000),
                              synth_tone(44100, 30000, 440.0, 9000, SYNTH_SQUARE));
    adx_source noise;
    noise.rate = 22050;
    noise.pcm = synth_noise(20000, 6000, 9);
    synth_lowpass(&noise.pcm, 22050, 2000.0);
    const std::vector<u8> acx = acx_build({encode(loop), encode(stereo), encode(noise)});
    ee_memory_init();
    u8* at = static_cast<u8*>(ee_memory_take(u32(acx.size())));
    std::memcpy(at, acx.data(), acx.size());

    u8 work[3][16];
    ADXT p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = ADXT_Create(2, work[i], 16);
        ASSERT_NE(p[i], nullptr);
    }
    ADXT_SetOutVol(p[0], -100);
    ADXT_StartMemIdx(p[0], at, 0);
    ADXT_SetLpFlg(p[1], 0);
    ADXT_StartMemIdx(p[1], at, 1);
    ADXT_StartMemIdx(p[2], at, 2);

    test_support::temp_dir dir;
    const std::string path = (dir / "scene.wav").string();
    std::string why;
    ASSERT_TRUE(host_audio_open_wav(path, &why)) << why;
    for (int r = 0; r < 40; ++r) {
        if (r == 15) ADXT_Stop(p[2]);
        if (r == 30) ADXT_SetOutputMono(1);
        ADXM_ExecVint(0);
    }
    host_audio_close();
    ee_memory_release(at);
    adxt_reset();

    const std::vector<u8> wav = read_bytes(path);
    ASSERT_EQ(wav.size(), 44u + 40 * 960 * 4);
    // Where only the mono fold plays, left and right agree.
    const auto sample = [&](size_t frame, int ch) {
        const size_t o = 44 + frame * 4 + size_t(ch) * 2;
        return s16(wav[o] | wav[o + 1] << 8);
    };
    EXPECT_EQ(sample(35 * 960, 0), sample(35 * 960, 1));
    EXPECT_NE(sample(5 * 960, 0), sample(5 * 960, 1));
    // After the stereo file's end only the triangle (peak 12 000) sounds, at
    // -10 dB: a peak of 12 000 x 10362 / 32768 = 3795, give or take the
    // coding error.
    s32 peak = 0;
    for (size_t f = 36 * 960; f < 40 * 960; ++f)
        peak = std::max<s32>(peak, std::abs(sample(f, 0)));
    EXPECT_NEAR(peak, 3795, 60);
    EXPECT_EQ(mixer_gain(-100), 10362u);

    const std::string golden =
        (test_support::source_dir() / "tests/platform/sound/golden/mixer_scene.wav").string();
    if (test_support::update_goldens()) {
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        test_support::golden_rewritten(golden);
        return;
    }
    const std::vector<u8> want = read_bytes(golden);
    ASSERT_EQ(want.size(), wav.size()) << golden << " (KOVIR_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < wav.size(); ++i)
        ASSERT_EQ(wav[i], want[i]) << "byte " << i << " (frame " << (i - 44) / 4 << ")";
}

// The mix one frame at a time, as a model of the block mixer: every voice
// keeps its own copy of a source, its frames pulled 64 at a time, stepped by
// the exact phase and interpolated with a 64-bit product.
struct model_voice {
    const std::vector<s16>* left = nullptr;
    const std::vector<s16>* right = nullptr;
    size_t at = 0;
    u32 rate = MIXER_RATE, channels = 1;
    s32 att = 0;
    bool paused = false, live = false, primed = false, next_valid = false, source_done = false;
    u32 phase = 0, fetched = 0, taken = 0;
    u64 position = 0;
    s16 cur[2] = {}, next[2] = {}, src[2 * MIXER_PULL_FRAMES] = {};
    std::vector<size_t> pulls; // the source position at each pull

    u32 pull(s16* frames, u32 max) {
        pulls.push_back(at);
        u32 n = 0;
        for (; n < max && at < left->size(); ++n, ++at) {
            frames[2 * n] = (*left)[at];
            frames[2 * n + 1] = (*right)[at];
        }
        return n;
    }
    bool fetch(s16* frame) {
        if (taken == fetched) {
            if (source_done) return false;
            fetched = pull(src, MIXER_PULL_FRAMES);
            taken = 0;
            source_done = fetched < MIXER_PULL_FRAMES;
            if (fetched == 0) return false;
        }
        frame[0] = src[2 * taken];
        frame[1] = src[2 * taken + 1];
        ++taken;
        return true;
    }
    bool step() {
        if (!next_valid) return false;
        cur[0] = next[0];
        cur[1] = next[1];
        ++position;
        next_valid = fetch(next);
        if (!next_valid) next[0] = next[1] = 0;
        return true;
    }
    void render(s32* acc, u32 frames) {
        if (!primed) {
            primed = true;
            if (!fetch(cur)) {
                live = false;
                return;
            }
            next_valid = fetch(next);
            if (!next_valid) next[0] = next[1] = 0;
        }
        const s32 gain = s32(mixer_gain(att));
        const u32 r = channels == 2 ? 1 : 0;
        for (u32 i = 0; i < frames; ++i) {
            if (acc) {
                const s32 w = s32((u64(phase) * 1431656u) >> 20);
                const s32 l = cur[0] + s32((s64(next[0] - cur[0]) * w) >> 16);
                const s32 rr = cur[r] + s32((s64(next[r] - cur[r]) * w) >> 16);
                acc[2 * i] += (l * gain) >> 15;
                acc[2 * i + 1] += (rr * gain) >> 15;
            }
            phase += rate;
            while (phase >= MIXER_RATE) {
                phase -= MIXER_RATE;
                if (!step()) {
                    live = false;
                    return;
                }
            }
        }
    }
};

// The same source played through the mixer, its pulls logged.
struct logged_voice {
    const std::vector<s16>* left = nullptr;
    const std::vector<s16>* right = nullptr;
    size_t at = 0;
    std::vector<size_t> pulls;
    u32 ended = 0;
    mixer_voice voice;
    logged_voice() {
        voice.owner = this;
        voice.pull = [](void* owner, s16* frames, u32 max) {
            auto* t = static_cast<logged_voice*>(owner);
            t->pulls.push_back(t->at);
            u32 n = 0;
            const bool stereo = t->voice.channels == 2;
            for (; n < max && t->at < t->left->size(); ++n, ++t->at) {
                if (stereo) {
                    frames[2 * n] = (*t->left)[t->at];
                    frames[2 * n + 1] = (*t->right)[t->at];
                } else {
                    frames[n] = (*t->left)[t->at];
                }
            }
            return n;
        };
        voice.ended = [](void* owner) { ++static_cast<logged_voice*>(owner)->ended; };
    }
};

// Seeded random scenes of up to eight voices (mono and stereo, rates from a
// standstill to past four times the output's, every attenuation, some
// paused, started and stopped between renders, full-scale steps when a voice
// plays alone) rendered in random lengths, some only advanced, some folded
// to mono: the block mixer gives the model's frames bit for bit, pulls its
// sources at the same places and ends its voices at the same frame.
void blocks_mix_as_the_model(u32 seed) {
    std::mt19937 rng(seed);
    const u32 rates[] = {0,     1,     8000,  11025, 22050,  24000,  32000,  44100,
                         47999, 48000, 48001, 96000, 191999, 192000, 192001, 250000};
    constexpr int VOICES = 8;
    mixer_reset();
    for (int round = 0; round < 60; ++round) {
        std::vector<s16> left[VOICES], right[VOICES];
        model_voice model[VOICES];
        logged_voice real[VOICES];
        const int count = 1 + int(rng() % VOICES);
        const s32 span = count == 1 ? 32768 : 32767 / count;
        for (int v = 0; v < count; ++v) {
            const u32 length = rng() % 3 == 0 ? rng() % 5 : rng() % 6000;
            for (u32 i = 0; i < length; ++i) {
                // Full-scale swings now and then, otherwise noise.
                const bool swing = count == 1 && rng() % 4 == 0;
                left[v].push_back(swing ? s16(i % 2 ? 32767 : -32768)
                                        : s16(s32(rng() % u32(2 * span)) - span));
                right[v].push_back(s16(s32(rng() % u32(2 * span)) - span));
            }
            model[v].left = real[v].left = &left[v];
            model[v].right = real[v].right = &right[v];
        }
        std::vector<s32> sums;
        std::vector<s16> out;
        for (int turn = 0; turn < 12; ++turn) {
            for (int v = 0; v < count; ++v) {
                const u32 dice = rng() % 10;
                if (dice == 0 || (turn == 0 && dice < 8)) {
                    real[v].at = 0;
                    real[v].pulls.clear();
                    real[v].voice.rate = model[v].rate = rates[rng() % std::size(rates)];
                    real[v].voice.channels = model[v].channels = 1 + rng() % 2;
                    mixer_voice_start(&real[v].voice);
                    model_voice fresh;
                    fresh.left = model[v].left;
                    fresh.right = model[v].right;
                    fresh.rate = model[v].rate;
                    fresh.channels = model[v].channels;
                    fresh.live = true;
                    model[v] = fresh;
                } else if (dice == 1) {
                    mixer_voice_stop(&real[v].voice);
                    model[v].live = false;
                }
                const s32 att = rng() % 4 == 0 ? -960 : -s32(rng() % 961);
                real[v].voice.att = model[v].att = att;
                real[v].voice.paused = model[v].paused = rng() % 6 == 0;
            }
            const bool fold = rng() % 5 == 0;
            const bool advance_only = rng() % 6 == 0;
            mixer_set_mono(fold);
            const u32 frames = 1 + rng() % 2500;
            out.assign(2 * frames, 0);
            mixer_render(advance_only ? nullptr : out.data(), frames);
            sums.assign(2 * frames, 0);
            for (u32 at = 0; at < frames; at += MIXER_FRAMES_PER_RETRACE) {
                const u32 n = std::min(frames - at, MIXER_FRAMES_PER_RETRACE);
                for (model_voice& m : model)
                    if (m.live && !m.paused) m.render(advance_only ? nullptr : &sums[2 * at], n);
            }
            const std::string where =
                "round " + std::to_string(round) + " turn " + std::to_string(turn);
            for (int v = 0; v < count; ++v) {
                ASSERT_EQ(real[v].voice.live, model[v].live) << where << " voice " << v;
                ASSERT_EQ(real[v].pulls, model[v].pulls) << where << " voice " << v;
                if (model[v].live) {
                    ASSERT_EQ(real[v].voice.position, model[v].position) << where;
                }
            }
            if (advance_only) continue;
            for (u32 i = 0; i < frames; ++i) {
                s32 l = sums[2 * i], r = sums[2 * i + 1];
                if (fold) l = r = (l + r) >> 1;
                ASSERT_EQ(out[2 * i], std::clamp(l, -32768, 32767)) << where << " frame " << i;
                ASSERT_EQ(out[2 * i + 1], std::clamp(r, -32768, 32767)) << where << " frame " << i;
            }
        }
        mixer_reset(); // before the voices go
    }
}

// Four frames at a time, as every processor mixes.
TEST(Mixer, BlocksMixAsTheFrameByFrameModel) {
    struct wide_again {
        ~wide_again() { mixer_set_wide(true); }
    } after;
    mixer_set_wide(false);
    ASSERT_NO_FATAL_FAILURE(blocks_mix_as_the_model(92));
    ASSERT_NO_FATAL_FAILURE(blocks_mix_as_the_model(93));
}

// Eight at a time, where the processor has AVX2: the same scenes.
TEST(Mixer, WideBlocksMixAsTheFrameByFrameModel) {
    if (!mixer_set_wide(true)) GTEST_SKIP() << "no AVX2 here";
    ASSERT_NO_FATAL_FAILURE(blocks_mix_as_the_model(92));
    ASSERT_NO_FATAL_FAILURE(blocks_mix_as_the_model(93));
}

// Seeded random asks of the pass plans, from a few rates and phases (so that
// plans are asked for again, some while still kept, some after they went)
// and now and then any: every plan given holds the steps worked out from its
// rate and phase with the model's 64-bit weight; a plan is worked out anew
// exactly when it is not among the last MIXER_PLANS made, and plans still
// kept are left as they were.
TEST(Mixer, PassPlansAreTheStepsOfTheirRateAndPhase) {
    std::mt19937 rng(94);
    const u32 rates[] = {0, 1, 8000, 22050, 32000, 44100, 47999, 48000, 48001, 96000, 192000};
    const u32 phases[] = {0, 1, 150, 12000, 16000, 24000, 36000, 47999};
    mixer_plans_reset();
    std::vector<std::pair<u32, u32>> kept(MIXER_PLANS, {~0u, ~0u}); // the pool, slot by slot
    u32 victim = 0;
    std::vector<const mixer_plan*> given(MIXER_PLANS, nullptr);
    for (int ask = 0; ask < 4000; ++ask) {
        const bool any = rng() % 8 == 0;
        const u32 rate = any ? rng() % 192001 : rates[rng() % std::size(rates)];
        const u32 phase0 = any ? rng() % MIXER_RATE : phases[rng() % std::size(phases)];
        const auto key = std::make_pair(rate, phase0);
        const auto slot = std::find(kept.begin(), kept.end(), key);
        const bool anew = slot == kept.end();
        const u64 made_before = mixer_plans_made();
        const mixer_plan& plan = mixer_plan_for(rate, phase0);
        ASSERT_EQ(mixer_plans_made() - made_before, anew ? 1u : 0u) << "ask " << ask;
        const size_t at = anew ? victim : size_t(slot - kept.begin());
        if (anew) {
            kept[victim] = key;
            victim = (victim + 1) % MIXER_PLANS;
        } else {
            ASSERT_EQ(&plan, given[at]) << "ask " << ask;
        }
        given[at] = &plan;
        ASSERT_EQ(plan.rate, rate);
        ASSERT_EQ(plan.phase0, phase0);
        for (u32 i = 0; i < MIXER_PASS_FRAMES; ++i) {
            const u64 total = phase0 + u64(i) * rate;
            const u64 from = total / MIXER_RATE;
            ASSERT_EQ(plan.from[i], s32(from)) << "ask " << ask << " frame " << i;
            ASSERT_EQ(plan.weight[i], s32(((total - from * MIXER_RATE) * 1431656u) >> 20))
                << "ask " << ask << " frame " << i;
            ASSERT_EQ(plan.spread[i], plan.from[i] - plan.from[i / 8 * 8]) << ask << " " << i;
        }
        // The others kept are still theirs.
        for (u32 k = 0; k < MIXER_PLANS; ++k)
            if (given[k]) {
                ASSERT_EQ(std::make_pair(given[k]->rate, given[k]->phase0), kept[k]);
            }
    }
}

// Seeded random stretches of quiet and loud stereo sums through the limiter:
// a frame that fits 16 bits at unity gain passes bit for bit; nothing leaves
// past 16 bits; while the gain is down every frame stands at the peak or
// under and is the sum scaled by the gain; the gain only falls on an over and
// otherwise climbs, reaching unity again within a fifth of a second.
TEST(MixerLimiter, HoldsLoudMixesUnderFullScaleAndLeavesQuietOnesAlone) {
    std::mt19937 rng(90);
    for (s32 round = 0; round < 200; ++round) {
        mixer_limit_reset();
        const u32 frames = 1 + rng() % 4000;
        const s32 span = round % 3 == 0 ? 32768 : round % 3 == 1 ? 70000 : 400000;
        std::vector<s32> sums(2 * frames);
        for (s32& s : sums)
            s = s32(rng() % u32(2 * span)) - span;
        std::vector<s16> out(2 * frames);
        u32 since_over = 1u << 30;
        for (u32 i = 0; i < frames; ++i) {
            const u32 before = mixer_limit_gain();
            mixer_limit(&sums[2 * i], &out[2 * i], 1);
            const u32 after = mixer_limit_gain();
            const s32 l = sums[2 * i], r = sums[2 * i + 1];
            const bool fits = l >= -32768 && l <= 32767 && r >= -32768 && r <= 32767;
            if (before == MIXER_LIMIT_UNITY && fits) {
                ASSERT_EQ(out[2 * i], l) << round << " " << i;
                ASSERT_EQ(out[2 * i + 1], r) << round << " " << i;
            } else {
                ASSERT_LE(std::abs(out[2 * i]), MIXER_LIMIT_PEAK) << round << " " << i;
                ASSERT_LE(std::abs(out[2 * i + 1]), MIXER_LIMIT_PEAK) << round << " " << i;
            }
            if (after < before)
                since_over = 0;
            else
                ++since_over;
            if (since_over > 9600) {
                ASSERT_EQ(after, MIXER_LIMIT_UNITY) << round << " " << i;
            }
            ASSERT_LE(after, MIXER_LIMIT_UNITY);
        }
    }
    mixer_limit_reset();
}

// Seeded random stretches of mostly quiet sums with overs now and then and
// sums at the edges of 16 bits, limited in pieces of random lengths: the
// same frames and the same gain as limited one frame at a time.
TEST(MixerLimiter, PiecesAreLimitedAsFrameByFrame) {
    std::mt19937 rng(95);
    const s32 edges[] = {32767, 32768, -32768, -32769, 0, 65535, -65536};
    for (s32 round = 0; round < 100; ++round) {
        const u32 frames = 1 + rng() % 6000;
        std::vector<s32> sums(2 * frames);
        for (s32& s : sums) {
            const u32 dice = rng() % 1000;
            s = dice < 2    ? s32(rng() % 200000) - 100000
                : dice < 12 ? edges[rng() % std::size(edges)]
                            : s32(rng() % 60000) - 30000;
        }
        std::vector<s16> one(2 * frames), pieces(2 * frames);
        mixer_limit_reset();
        std::vector<u32> gains;
        for (u32 i = 0; i < frames; ++i) {
            mixer_limit(&sums[2 * i], &one[2 * i], 1);
            gains.push_back(mixer_limit_gain());
        }
        mixer_limit_reset();
        for (u32 at = 0; at < frames;) {
            const u32 n = std::min<u32>(frames - at, 1 + rng() % 700);
            mixer_limit(&sums[2 * at], &pieces[2 * at], n);
            at += n;
            ASSERT_EQ(mixer_limit_gain(), gains[at - 1]) << round << " " << at;
        }
        ASSERT_EQ(pieces, one) << round;
    }
    mixer_limit_reset();
}

// One over of twice full scale, then a steady tone at half scale: the tone
// comes back to within 4% of its own level a tenth of a second later and
// exactly after a fifth, and the gain's climb is smooth (no step above 1/2048
// of unity plus one).
TEST(MixerLimiter, TheGainComesBackSmoothlyAfterAnOver) {
    mixer_limit_reset();
    const s32 over[2] = {65534, -65534};
    s16 out[2];
    mixer_limit(over, out, 1);
    EXPECT_EQ(out[0], MIXER_LIMIT_PEAK - 1);
    EXPECT_EQ(out[1], -(MIXER_LIMIT_PEAK - 1));
    u32 last = mixer_limit_gain();
    // Half of unity scaled to the peak, and one frame's climb.
    EXPECT_NEAR(last, MIXER_LIMIT_UNITY / 2 * MIXER_LIMIT_PEAK / 32767 + 17, 2);
    const s32 tone[2] = {16384, -16384};
    for (u32 i = 1; i <= 9600; ++i) {
        mixer_limit(tone, out, 1);
        const u32 g = mixer_limit_gain();
        ASSERT_GE(g, last);
        ASSERT_LE(g - last, MIXER_LIMIT_UNITY / 2048 + 1);
        last = g;
        if (i == 4800) {
            EXPECT_NEAR(out[0], 16384, 655);
        }
    }
    EXPECT_EQ(mixer_limit_gain(), MIXER_LIMIT_UNITY);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
}

} // namespace
