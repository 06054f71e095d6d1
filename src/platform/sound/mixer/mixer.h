// The sound output of the console: one integer mixer at 48 000 Hz stereo.
// Each voice plays frames at its own rate, stepped by an exact fixed-point
// phase (the source rate added per output frame against 48 000, so a voice
// never drifts) and interpolated linearly between its two current frames;
// its gain comes from a table of the 961 attenuation steps of a tenth of a
// decibel (0 full, -960 silent); the voices are summed in 32 bits and the
// sum brought to 16 by the limiter (mixer_limiter.h). A voice is mixed in
// passes of many frames, its source frames fetched for the pass at once and
// its frames worked out four at a time (eight with AVX2) with the same bits
// as one by one; mono voices are summed once into a centre that both sides
// take; a silent voice only advances. The mix is made by the audio middleware's
// vertical-sync service, 960 frames a retrace on the game thread, so a run
// repeats bit for bit; the frames go to the host's audio outputs, and when
// there are none the voices advance exactly as they would while nothing is
// summed.
#pragma once
#include "platform/types.h"

constexpr u32 MIXER_RATE = 48000;
constexpr u32 MIXER_FRAMES_PER_RETRACE = 960;
constexpr s32 MIXER_ATT_SILENT = -960;
constexpr u32 MIXER_MAX_VOICES = 96; // the track players and the effect server's 48

constexpr u32 MIXER_PULL_FRAMES = 64;

// Fetches up to max of the voice's next source frames into frames, one
// sample a frame for a mono voice, two (left, right) for a stereo one. Fewer
// than max when the source has ended: the voice then plays out to silence
// and stops.
typedef u32 (*mixer_pull)(void* owner, s16* frames, u32 max);

// Told once when a voice has played its last frame.
typedef void (*mixer_ended)(void* owner);

struct mixer_voice {
    // Set by the owner.
    void* owner = nullptr;
    mixer_pull pull = nullptr;
    mixer_ended ended = nullptr;
    u32 rate = MIXER_RATE; // source frames a second
    u32 channels = 1;      // 1: centred, 2: left and right (fixed while in the mix)
    s32 att = 0;           // tenths of a decibel, 0 to -960
    bool paused = false;   // holds its position
    // The mixer's.
    bool live = false;     // in the mix
    bool primed = false;   // cur and next hold frames
    bool next_valid = false;
    u32 phase = 0;         // 0 to 47 999: how far from cur towards next
    u64 position = 0;      // source frames passed since the start (cur's index)
    s16 cur[2] = {};
    s16 next[2] = {};
    bool source_done = false;  // the last pull came short
    u32 fetched = 0, taken = 0; // frames in src, and how many were used
    s16 src[2 * MIXER_PULL_FRAMES] = {}; // as the pull gave them
};

// The gain of an attenuation (clamped to 0 to -960), in 1/32768.
u32 mixer_gain(s32 att);

// Told, before each stretch of up to MIXER_FRAMES_PER_RETRACE frames is
// mixed, how many frames it holds: an owner of many voices may make ready in
// one go what they will pull (null: nobody).
typedef void (*mixer_prepare)(u32 frames);
void mixer_set_prepare(mixer_prepare hook);

// Puts a voice in the mix from its first frame (position 0), or takes it out.
// A voice in the mix must stay where it is until it is taken out.
void mixer_voice_start(mixer_voice* voice);
void mixer_voice_stop(mixer_voice* voice);

// Folds both channels of the mix together (the middleware's mono switch).
void mixer_set_mono(bool mono);
bool mixer_mono();

// Renders frames stereo frames into out (left, right interleaved), or, with a
// null out, only advances the voices.
void mixer_render(s16* out, u32 frames);

// The middleware's per-retrace work: 960 frames mixed and handed to the
// host's outputs (advanced only, when there are none).
void mixer_retrace();
// Stereo frames mixed (or advanced) since the last reset.
u64 mixer_frames_done();

// Tests and benchmarks: mix eight frames at a time where the processor has
// AVX2 (on, the default) or four at a time as every processor can; true when
// the eight are in use. Both give the same frames.
bool mixer_set_wide(bool on);

// Tests: every voice out, mono off, the frame count 0.
void mixer_reset();
