// A small deterministic synthesiser for test fixtures and the demo disc's
// sounds: tones, noise, a one-pole filter and envelopes, in 16-bit mono
// frames. The same build always gives the same samples (noise from a seeded
// generator of its own, no clock, no threads).
#pragma once
#include "platform/types.h"

#include <vector>

enum synth_wave : u8 { SYNTH_SINE, SYNTH_SQUARE, SYNTH_SAW, SYNTH_TRIANGLE };

// frames of a wave at freq Hz, peak amplitude (0-32767), starting at phase 0.
std::vector<s16> synth_tone(u32 rate, u32 frames, f64 freq, s32 amplitude,
                            synth_wave wave = SYNTH_SINE);
// White noise, each seed its own sequence.
std::vector<s16> synth_noise(u32 frames, s32 amplitude, u32 seed);
// A one-pole low-pass at cutoff Hz, in place.
void synth_lowpass(std::vector<s16>* pcm, u32 rate, f64 cutoff);
// Linear attack, decay to sustain (0-1), hold, release, all in frames; the
// sound is scaled in place (frames past the release are silent).
void synth_envelope(std::vector<s16>* pcm, u32 attack, u32 decay, f64 sustain, u32 release);
// Adds b into a (saturating), a growing to b's length.
void synth_mix(std::vector<s16>* a, const std::vector<s16>& b);
// Two mono sounds as interleaved stereo (the shorter padded with silence).
std::vector<s16> synth_stereo(const std::vector<s16>& left, const std::vector<s16>& right);
