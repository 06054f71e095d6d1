// A movie's sound: the ADX file its audio packets carry, decoded as its
// bytes arrive and played by one mixer voice. The voice asks for more frames
// than are decoded only when the movie's packets lie further on, so the
// owner's refill reads on through the file until enough are there.
#pragma once
#include "platform/sound/adx/adx.h"
#include "platform/sound/mixer/mixer.h"
#include "platform/types.h"

#include <string>
#include <vector>

struct movie_audio {
    std::string name;
    std::vector<u8> bytes; // the ADX file as received, consumed from the front
    u64 consumed = 0;      // bytes of the file dropped from the front of bytes
    bool header_read = false;
    adx_header header;
    adx_history hist[2];
    u32 blocks_done = 0;     // blocks of each channel decoded
    std::vector<s16> frames; // decoded stereo-ready frames not yet played
    size_t frames_taken = 0; // read position in frames (interleaved samples)
    bool finished = false;   // the last sample or an end block was decoded
    bool failed = false;
    std::string why;
    mixer_voice voice;
    // Called when the voice wants frames that are not decoded: reads on
    // through the movie. False when nothing more will come.
    bool (*refill)(void* owner) = nullptr;
    void* refill_owner = nullptr;
};

// Appends bytes of the audio stream and decodes every whole block they make.
// A damaged header marks the sound failed (silent) with the reason.
void movie_audio_feed(movie_audio* a, const u8* data, size_t size);
// Starts the voice, a stereo one (the rate comes with the header; until then
// the voice is held silent at the mixer's rate).
void movie_audio_start(movie_audio* a);
void movie_audio_stop(movie_audio* a);
// Decoded frames waiting (per channel).
size_t movie_audio_waiting(const movie_audio* a);
