// A small step sequencer over the synthesiser for looping tunes: square,
// triangle and noise voices, each note shaped by its track's envelope, and a
// drum kit made from noise. The song is a whole number of steps, so a tune
// written with a loop over all of it repeats in time.
#pragma once
#include "platform/types.h"

#include <vector>

enum synth_voice : u8 {
    SYNTH_VOICE_SQUARE,
    SYNTH_VOICE_TRIANGLE,
    SYNTH_VOICE_DRUMS, // pitch picks the drum: SYNTH_KICK, SYNTH_SNARE, SYNTH_HAT
};
enum : s32 { SYNTH_KICK = 0, SYNTH_SNARE = 1, SYNTH_HAT = 2 };

struct synth_note {
    u32 step;
    u32 steps;  // how long it is held
    s32 pitch;  // MIDI note number (69 = 440 Hz); a drum for SYNTH_VOICE_DRUMS
    f64 level;  // 0-1
};

struct synth_track {
    synth_voice voice = SYNTH_VOICE_SQUARE;
    f64 pan = 0.0;  // -1 left to 1 right
    f64 gain = 0.3; // of full scale
    u32 attack = 40, decay = 800; // frames
    f64 sustain = 0.6;
    u32 release = 600; // frames, after the held steps
    std::vector<synth_note> notes;
};

struct synth_song {
    u32 rate = 32000;
    u32 step_frames = 4000; // a sixteenth at 120 beats a minute
    u32 steps = 64;
    u32 seed = 1; // the drums' noise
    std::vector<synth_track> tracks;
};

// Interleaved stereo frames, steps x step_frames of them. A note's release
// past the end wraps to the start, so the song loops without a click.
std::vector<s16> synth_sequence(const synth_song& song);

// A tune of our own from a seed: a four-chord progression in a major or
// minor key with bass, an arpeggio, a melody and drums, bars x 16 steps at
// 120 beats a minute.
synth_song synth_song_from_seed(u32 seed, u32 bars, bool minor, u32 rate = 32000);
