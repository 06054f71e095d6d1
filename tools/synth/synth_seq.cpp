/*
 * Renders a song of timed notes to stereo samples, and composes such songs from a seed.
 * synth_sequence adds every note of every track into one floating-point buffer, treated as a ring,
 * and converts it to 16 bits only at the end. Pitched voices are shaped by the envelope, while
 * drums carry their own decay and draw on one noise generator shared by the whole song.
 * Composition is driven by a single chain of random draws, so adding or reordering a draw changes
 * the rest of the tune.
 */
#include "synth/synth_seq.h"

#include <algorithm>
#include <cmath>

namespace {

f64 note_hz(s32 pitch) {
    return 440.0 * std::pow(2.0, f64(pitch - 69) / 12.0);
}

// Envelope level at frame i of a note held for held frames.
f64 envelope(const synth_track& t, u32 i, u32 held) {
    f64 level;
    // Attack and decay stop advancing once the note is let go, so the release fades from the level
    // reached by then. With an attack of 40 and a hold of 20 frames, it fades from 0.5, not from
    // sustain.
    const u32 at = std::min(i, held);
    if (at < t.attack)
        level = f64(at) / f64(std::max<u32>(t.attack, 1));
    else if (at < t.attack + t.decay)
        level = 1.0 - (1.0 - t.sustain) * f64(at - t.attack) / f64(std::max<u32>(t.decay, 1));
    else
        level = t.sustain;
    if (i >= held) {
        if (i - held >= t.release) return 0.0;
        level *= 1.0 - f64(i - held) / f64(std::max<u32>(t.release, 1));
    }
    return level;
}

struct noise_gen {
    u32 x;
    f64 next() {
        x = x * 1664525u + 1013904223u;
        return f64(s32(x >> 8) - (1 << 23)) / f64(1 << 23);
    }
};

// One drum hit: the kick a falling low tone under low-passed noise, the
// snare band noise, the hat bright short noise.
f64 drum_sample(s32 drum, u32 i, u32 rate, noise_gen* noise, f64* low, f64* phase) {
    const f64 t = f64(i) / rate;
    // Noise is drawn for each frame whichever drum plays, so adding a hit changes the noise of the
    // hits rendered after it.
    const f64 n = noise->next();
    switch (drum) {
    // The pitch falls from 140 Hz towards 50 Hz, so phase is summed frame by frame; low and phase
    // must carry over between calls for one hit.
    case SYNTH_KICK: {
        *low += 0.05 * (n - *low);
        *phase += (50.0 + 90.0 * std::exp(-t * 30.0)) / rate;
        return (std::sin(2.0 * M_PI * *phase) + 0.5 * *low) * std::exp(-t * 12.0);
    }
    // Taking the low-passed noise away from the noise leaves its upper band.
    case SYNTH_SNARE:
        *low += 0.4 * (n - *low);
        return (n - *low) * 0.9 * std::exp(-t * 18.0);
    default:
        *low += 0.8 * (n - *low);
        return (n - *low) * 0.6 * std::exp(-t * 60.0);
    }
}

} // namespace

std::vector<s16> synth_sequence(const synth_song& song) {
    const u32 frames = song.steps * song.step_frames;
    std::vector<f64> mix(size_t(frames) * 2, 0.0);
    noise_gen noise{song.seed * 2246822519u + 7};
    for (const synth_track& t : song.tracks) {
        // Panning only turns down the far side: at -0.5 the left keeps full gain and the right
        // gets half.
        const f64 left = t.gain * std::min(1.0, 1.0 - t.pan);
        const f64 right = t.gain * std::min(1.0, 1.0 + t.pan);
        for (const synth_note& n : t.notes) {
            const u32 held = n.steps * song.step_frames;
            // Drums ignore the held steps and ring for half a second, by when even the kick has
            // decayed to about 0.0025.
            const u32 length =
                t.voice == SYNTH_VOICE_DRUMS ? song.rate / 2 : held + t.release;
            const f64 freq = note_hz(n.pitch);
            f64 phase = 0.0, low = 0.0;
            for (u32 i = 0; i < length; ++i) {
                f64 v;
                if (t.voice == SYNTH_VOICE_DRUMS) {
                    v = drum_sample(n.pitch, i, song.rate, &noise, &low, &phase);
                } else {
                    const f64 c = std::fmod(f64(i) * freq / song.rate, 1.0);
                    v = t.voice == SYNTH_VOICE_SQUARE ? (c < 0.5 ? 1.0 : -1.0)
                                                      : (c < 0.5 ? 4.0 * c - 1.0 : 3.0 - 4.0 * c);
                    v *= envelope(t, i, held);
                }
                v *= n.level;
                // With 64 steps of 4000 frames, a note held over the last two steps ends at frame
                // 256000, and its release lands on frame 0 onwards.
                const size_t at = size_t((n.step * song.step_frames + i) % frames);
                mix[at * 2] += v * left;
                mix[at * 2 + 1] += v * right;
            }
        }
    }
    std::vector<s16> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const f64 r = std::nearbyint(mix[i] * 32767.0);
        out[i] = s16(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
    }
    return out;
}

synth_song synth_song_from_seed(u32 seed, u32 bars, bool minor, u32 rate) {
    synth_song song;
    song.rate = rate;
    song.step_frames = rate / 8; // sixteenths at 120 beats a minute
    song.steps = bars * 16;
    song.seed = seed;
    u32 x = seed * 2654435761u + 12345;
    auto draw = [&x](u32 n) {
        // The result uses the upper bits because the low bits of such a generator repeat after
        // short cycles.
        x = x * 1664525u + 1013904223u;
        return (x >> 16) % n;
    };
    static const s32 major[] = {0, 2, 4, 5, 7, 9, 11};
    static const s32 minor_scale[] = {0, 2, 3, 5, 7, 8, 10};
    const s32* scale = minor ? minor_scale : major;
    static const s32 progressions[][4] = {{0, 5, 3, 4}, {0, 3, 4, 0}, {0, 4, 5, 3}, {5, 3, 0, 4}};
    const s32* prog = progressions[draw(4)];
    const s32 key = 57 + s32(draw(7)); // A3 to D#4
    // d counts scale notes and must not be negative, as it indexes the table. In major, 8 gives
    // scale[1] + 12, or 14 semitones above the key.
    auto degree = [&](s32 d) { return key + scale[d % 7] + 12 * (d / 7); };

    synth_track bass{SYNTH_VOICE_TRIANGLE, 0.0, 0.35, 20, 400, 0.8, 400, {}};
    synth_track arp{SYNTH_VOICE_SQUARE, -0.5, 0.08, 10, 600, 0.3, 300, {}};
    synth_track lead{SYNTH_VOICE_SQUARE, 0.4, 0.12, 30, 1200, 0.5, 800, {}};
    synth_track drums{SYNTH_VOICE_DRUMS, 0.0, 0.35, 0, 0, 1.0, 0, {}};
    s32 melody = 7 + s32(draw(3));
    for (u32 bar = 0; bar < bars; ++bar) {
        const s32 root = prog[bar % 4];
        const u32 at = bar * 16;
        bass.notes.push_back({at, 6, degree(root) - 24, 1.0});
        bass.notes.push_back({at + 8, 6, degree(root + 4) - 24, 0.9});
        for (u32 s = 0; s < 16; ++s)
            arp.notes.push_back({at + s, 1, degree(root + 2 * s32(s % 3)), s % 4 == 0 ? 1.0 : 0.7});
        // The step is drawn after each note, so the melody moves on by two or four sixteenths at
        // random.
        for (u32 s = 0; s < 16; s += 2 + 2 * draw(2)) {
            melody += s32(draw(5)) - 2;
            melody = std::clamp(melody, 5, 14);
            lead.notes.push_back({at + s, 2, degree(melody), 0.9});
        }
        for (u32 s = 0; s < 16; s += 4)
            drums.notes.push_back({at + s, 1, s % 8 == 0 ? SYNTH_KICK : SYNTH_SNARE, 1.0});
        for (u32 s = 2; s < 16; s += 4)
            drums.notes.push_back({at + s, 1, SYNTH_HAT, 0.7});
    }
    song.tracks = {bass, arp, lead, drums};
    return song;
}
