#include "platform/sound/mixer/mixer.h"

#include "platform/host/host_audio.h"
#include "platform/sound/mixer/mixer_lanes.h"
#include "platform/sound/mixer/mixer_limiter.h"
#include "platform/sound/mixer/mixer_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace {

// gain[i] = 32768 x 10^(-i / 200): i tenths of a decibel down; the last step
// is silence.
std::array<u32, 961> make_gains() {
    std::array<u32, 961> g{};
    for (u32 i = 0; i < 960; ++i)
        g[i] = u32(std::lrint(32768.0 * std::pow(10.0, -double(i) / 200.0)));
    g[960] = 0;
    return g;
}
const std::array<u32, 961> gains = make_gains();

mixer_voice* voices[MIXER_MAX_VOICES];
mixer_prepare prepare;
bool wide_wanted = true;
bool mono;
u64 frames_done;
s16 retrace_frames[MIXER_FRAMES_PER_RETRACE * 2];

// A voice is mixed a pass of up to MIXER_PASS_FRAMES output frames at a
// time: its source frames for the pass are fetched at once into a window,
// then the frames are interpolated by the pass's plan (mixer_plan.h), scaled
// and summed four at a time. Sources faster than BLOCK_RATE_MAX go frame by
// frame.
constexpr u32 BLOCK_RATE_MAX = 4 * MIXER_RATE;
// cur, next and the frames a pass can step over.
constexpr u32 WINDOW = MIXER_PASS_FRAMES * (BLOCK_RATE_MAX / MIXER_RATE) + 2;

typedef s32 lanes_s32 __attribute__((vector_size(16)));
typedef u32 lanes_u32 __attribute__((vector_size(16)));

lanes_s32 load_lanes(const s32* p) {
    lanes_s32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store_lanes(s32* p, lanes_s32 v) {
    std::memcpy(p, &v, sizeof v);
}

// cur + (next - cur) x w / 65536, rounded towards minus infinity. The result
// lies between cur and next, so cur x 65536 + (next - cur) x w fits 32 bits
// and may be summed with wrapping products.
s32 interpolate(s32 cur, s32 next, s32 w) {
    const u32 x = (u32(cur) << 16) + u32(next - cur) * u32(w);
    return s32(x) >> 16;
}
lanes_s32 interpolate(lanes_s32 cur, lanes_s32 next, lanes_s32 w) {
    const lanes_u32 x = ((lanes_u32)cur << 16) + (lanes_u32)(next - cur) * (lanes_u32)w;
    return (lanes_s32)x >> 16;
}

// The voice's next source frame, pulled a few dozen at a time; false when
// the source has ended.
bool fetch(mixer_voice* v, s16* frame) {
    if (v->taken == v->fetched) {
        if (v->source_done) return false;
        v->fetched = v->pull(v->owner, v->src, MIXER_PULL_FRAMES);
        v->taken = 0;
        v->source_done = v->fetched < MIXER_PULL_FRAMES;
        if (v->fetched == 0) return false;
    }
    if (v->channels == 2) {
        frame[0] = v->src[2 * v->taken];
        frame[1] = v->src[2 * v->taken + 1];
    } else {
        frame[0] = frame[1] = v->src[v->taken];
    }
    ++v->taken;
    return true;
}

// Splits n stereo frames into their two channels.
void split_channels(const s16* frames, s16* left, s16* right, u32 n) {
    u32 k = 0;
    // Eight frames at a time: each 32-bit lane a frame, left low, right high,
    // shifted out with their signs and packed back to 16 bits.
    for (; k + 8 <= n; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * k + 8));
        const __m128i l = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                          _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        const __m128i r = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + k), l);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + k), r);
    }
    for (; k < n; ++k) {
        left[k] = frames[2 * k];
        right[k] = frames[2 * k + 1];
    }
}

// Up to want of the voice's next source frames into left (and right, for a
// stereo voice), pulled just when and as fetch would pull them; fewer once
// the source has ended. A mono voice's whole pulls land in left straight
// away.
u32 fetch_run(mixer_voice* v, s16* left, s16* right, u32 want) {
    const bool stereo = v->channels == 2;
    u32 got = 0;
    while (got < want) {
        if (v->taken == v->fetched) {
            if (v->source_done) break;
            if (!stereo && want - got >= MIXER_PULL_FRAMES) {
                const u32 n = v->pull(v->owner, left + got, MIXER_PULL_FRAMES);
                v->source_done = n < MIXER_PULL_FRAMES;
                got += n;
                continue;
            }
            v->fetched = v->pull(v->owner, v->src, MIXER_PULL_FRAMES);
            v->taken = 0;
            v->source_done = v->fetched < MIXER_PULL_FRAMES;
            if (v->fetched == 0) break;
        }
        const u32 n = std::min(want - got, v->fetched - v->taken);
        if (stereo)
            split_channels(v->src + 2 * v->taken, left + got, right + got, n);
        else
            std::memcpy(left + got, v->src + v->taken, n * sizeof(s16));
        v->taken += n;
        got += n;
    }
    return got;
}

// Moves the voice on by one source frame; false when it has run out.
bool step(mixer_voice* v) {
    if (!v->next_valid) return false;
    v->cur[0] = v->next[0];
    v->cur[1] = v->next[1];
    ++v->position;
    v->next_valid = fetch(v, v->next);
    if (!v->next_valid) v->next[0] = v->next[1] = 0;
    return true;
}

void finish(mixer_voice* v) {
    mixer_voice_stop(v);
    if (v->ended) v->ended(v->owner);
}

// Adds frames of one voice into the two channels' sums frame by frame (null:
// advance only); false when the voice has finished.
bool voice_frames(mixer_voice* v, s32* left, s32* right, s32 gain, u32 frames) {
    const u32 r = v->channels == 2 ? 1 : 0;
    for (u32 i = 0; i < frames; ++i) {
        if (left) {
            const s32 w = mixer_weight(v->phase);
            left[i] += (interpolate(v->cur[0], v->next[0], w) * gain) >> 15;
            right[i] += (interpolate(v->cur[r], v->next[r], w) * gain) >> 15;
        }
        v->phase += v->rate;
        while (v->phase >= MIXER_RATE) {
            v->phase -= MIXER_RATE;
            if (!step(v)) {
                finish(v);
                return false;
            }
        }
    }
    return true;
}

// Output frames [from, to) of a pass by its plan, scaled and added to sum.
void pass_channel(const s16* src, const mixer_plan& plan, s32 gain, s32* sum, u32 from, u32 to) {
    for (u32 i = from; i < to; ++i) {
        const s32 j = plan.from[i];
        sum[i] += (interpolate(src[j], src[j + 1], plan.weight[i]) * gain) >> 15;
    }
}

// A frame at a gain of 1/32768 (at full gain, 32768, the frame itself).
template <bool UNITY> lanes_s32 scaled(lanes_s32 frame, s32 gain) {
    if (UNITY) return frame;
    return (frame * gain) >> 15;
}

// The same four frames at a time; returns the frames done (a multiple of
// four), the rest left to pass_channel. Right and right_src are null for a
// mono voice.
template <bool UNITY>
u32 pass_lanes(const s16* left_src, const s16* right_src, const mixer_plan& plan, s32 gain,
               s32* left, s32* right, u32 frames) {
    const u32 groups = frames / 4;
    for (u32 g = 0; g < groups; ++g) {
        const s32* j = plan.from + 4 * g;
        const lanes_s32 w = load_lanes(plan.weight + 4 * g);
        const lanes_s32 cur_l = {left_src[j[0]], left_src[j[1]], left_src[j[2]], left_src[j[3]]};
        const lanes_s32 next_l = {left_src[j[0] + 1], left_src[j[1] + 1], left_src[j[2] + 1],
                                  left_src[j[3] + 1]};
        const lanes_s32 add_l = scaled<UNITY>(interpolate(cur_l, next_l, w), gain);
        store_lanes(left + 4 * g, load_lanes(left + 4 * g) + add_l);
        if (right_src) {
            const lanes_s32 cur_r = {right_src[j[0]], right_src[j[1]], right_src[j[2]],
                                     right_src[j[3]]};
            const lanes_s32 next_r = {right_src[j[0] + 1], right_src[j[1] + 1], right_src[j[2] + 1],
                                      right_src[j[3] + 1]};
            const lanes_s32 add_r = scaled<UNITY>(interpolate(cur_r, next_r, w), gain);
            store_lanes(right + 4 * g, load_lanes(right + 4 * g) + add_r);
        }
    }
    return 4 * groups;
}

// One pass of at most MIXER_PASS_FRAMES frames of a voice of at most
// BLOCK_RATE_MAX, the same frames and the same pulls as voice_frames would
// make, a mono voice's added to centre once rather than to both sides;
// false when the voice has finished.
bool voice_pass(mixer_voice* v, s32* left, s32* right, s32* centre, s32 gain, u32 frames) {
    // One past the last frame a pass reads and eight more: the wide passes
    // load eight frames from any they use.
    s16 src_l[WINDOW + 9], src_r[WINDOW + 9];
    const bool stereo = v->channels == 2;
    const u32 phase0 = v->phase;
    const u32 rate = v->rate;
    const u32 end = phase0 + frames * rate;
    const u32 steps = end / MIXER_RATE;
    src_l[0] = v->cur[0];
    src_r[0] = v->cur[1];
    src_l[1] = v->next[0];
    src_r[1] = v->next[1];
    // Frames src[0] .. src[have - 1] are the source's; the one after is the
    // silence a voice plays out to.
    u32 have = v->next_valid ? 2 : 1;
    if (v->next_valid && steps > 0)
        have += fetch_run(v, src_l + 2, stereo ? src_r + 2 : nullptr, steps);
    src_l[have] = src_r[have] = 0;
    // What the wide loads reach past it is read but never used; it is set so
    // nothing unset is read.
    std::memset(src_l + have + 1, 0, 8 * sizeof(s16));
    if (stereo) std::memset(src_r + have + 1, 0, 8 * sizeof(s16));
    // A step onto src[have] runs out: the frame that makes it is the last.
    const bool runs_out = have <= steps;
    const u32 mixed = runs_out ? (have * MIXER_RATE - phase0 + rate - 1) / rate : frames;
    if (left && gain != 0) {
        s32* first = stereo ? left : centre;
        const s16* right_src = stereo ? src_r : nullptr;
        s32* second = stereo ? right : nullptr;
        const mixer_plan& plan = mixer_plan_for(rate, phase0);
        const u32 done =
            wide_wanted && mixer_lanes_wide_available()
                ? mixer_lanes_wide(src_l, right_src, plan, gain, first, second, mixed)
            : gain == s32(mixer_gain(0))
                ? pass_lanes<true>(src_l, right_src, plan, gain, first, second, mixed)
                : pass_lanes<false>(src_l, right_src, plan, gain, first, second, mixed);
        pass_channel(src_l, plan, gain, first, done, mixed);
        if (stereo) pass_channel(src_r, plan, gain, right, done, mixed);
    }
    if (runs_out) {
        finish(v);
        return false;
    }
    v->phase = end - steps * MIXER_RATE;
    v->position += steps;
    v->cur[0] = src_l[steps];
    // A mono source gives both channels the same frames.
    v->cur[1] = stereo ? src_r[steps] : src_l[steps];
    v->next_valid = steps + 1 < have;
    v->next[0] = src_l[steps + 1];
    v->next[1] = stereo ? src_r[steps + 1] : src_l[steps + 1];
    return true;
}

// Adds frames of one voice into the two channels' sums, or a mono voice's
// into centre (null: advance only).
void voice_render(mixer_voice* v, s32* left, s32* right, s32* centre, u32 frames) {
    if (!v->primed) {
        v->primed = true;
        if (!fetch(v, v->cur)) {
            finish(v);
            return;
        }
        v->next_valid = fetch(v, v->next);
        if (!v->next_valid) v->next[0] = v->next[1] = 0;
    }
    const s32 gain = s32(mixer_gain(v->att));
    if (v->rate > BLOCK_RATE_MAX) {
        voice_frames(v, gain ? left : nullptr, right, gain, frames);
        return;
    }
    for (u32 at = 0; at < frames; at += MIXER_PASS_FRAMES) {
        const u32 n = std::min(MIXER_PASS_FRAMES, frames - at);
        if (!voice_pass(v, left ? left + at : nullptr, right ? right + at : nullptr,
                        centre ? centre + at : nullptr, gain, n))
            return;
    }
}

} // namespace

u32 mixer_gain(s32 att) {
    if (att > 0) att = 0;
    if (att < MIXER_ATT_SILENT) att = MIXER_ATT_SILENT;
    return gains[size_t(-att)];
}

void mixer_voice_start(mixer_voice* voice) {
    mixer_voice_stop(voice);
    voice->primed = voice->next_valid = voice->source_done = false;
    voice->fetched = voice->taken = 0;
    voice->phase = 0;
    voice->position = 0;
    voice->cur[0] = voice->cur[1] = voice->next[0] = voice->next[1] = 0;
    for (mixer_voice*& slot : voices) {
        if (slot) continue;
        slot = voice;
        voice->live = true;
        return;
    }
}

void mixer_voice_stop(mixer_voice* voice) {
    for (mixer_voice*& slot : voices)
        if (slot == voice) slot = nullptr;
    voice->live = false;
}

void mixer_set_prepare(mixer_prepare hook) {
    prepare = hook;
}

void mixer_set_mono(bool on) {
    mono = on;
}

bool mixer_mono() {
    return mono;
}

void mixer_render(s16* out, u32 frames) {
    // Alongside the two sides, the centre: the sum of the mono voices.
    static s32 left[MIXER_FRAMES_PER_RETRACE], right[MIXER_FRAMES_PER_RETRACE];
    static s32 centre[MIXER_FRAMES_PER_RETRACE];
    static s32 acc[MIXER_FRAMES_PER_RETRACE * 2];
    while (frames > 0) {
        const u32 n = frames < MIXER_FRAMES_PER_RETRACE ? frames : MIXER_FRAMES_PER_RETRACE;
        if (prepare) prepare(n);
        if (out) {
            std::memset(left, 0, n * sizeof left[0]);
            std::memset(right, 0, n * sizeof right[0]);
            std::memset(centre, 0, n * sizeof centre[0]);
        }
        for (mixer_voice* v : voices)
            if (v && !v->paused)
                voice_render(v, out ? left : nullptr, out ? right : nullptr, out ? centre : nullptr,
                             n);
        if (out) {
            if (mono)
                for (u32 i = 0; i < n; ++i)
                    acc[2 * i] = acc[2 * i + 1] = (left[i] + right[i] + 2 * centre[i]) >> 1;
            else
                for (u32 i = 0; i < n; ++i) {
                    acc[2 * i] = left[i] + centre[i];
                    acc[2 * i + 1] = right[i] + centre[i];
                }
            mixer_limit(acc, out, n);
            out += 2 * n;
        }
        frames -= n;
        frames_done += n;
    }
}

void mixer_retrace() {
    const bool wanted = host_audio_wanted();
    mixer_render(wanted ? retrace_frames : nullptr, MIXER_FRAMES_PER_RETRACE);
    if (wanted) host_audio_write(retrace_frames, MIXER_FRAMES_PER_RETRACE);
}

bool mixer_set_wide(bool on) {
    wide_wanted = on;
    return on && mixer_lanes_wide_available();
}

u64 mixer_frames_done() {
    return frames_done;
}

void mixer_reset() {
    for (mixer_voice*& slot : voices) {
        if (slot) slot->live = false;
        slot = nullptr;
    }
    mono = false;
    frames_done = 0;
    mixer_limit_reset();
}
