// The PC's audio outputs for the console's mix (48 000 Hz, 16-bit stereo):
// the sound device of a windowed run and the WAV file of --audio-out. The
// game thread hands over each retrace's frames and never waits: the device
// drains a ring of frames kept about 100 ms ahead (host_audio_ring.h).
#pragma once
#include "platform/types.h"

#include <string>

// Opens the default sound device. False, with the reason, when there is none
// or it cannot be opened at 48 kHz S16 stereo; the game then plays silently.
bool host_audio_open_device(std::string* why);
// Starts the WAV file at path (16-bit stereo PCM, 48 000 Hz). Its header's
// sizes are rewritten every second of audio and when the program ends, so
// the file reads back whole whenever the run stops. False, with
// "<path>: <reason>", when it cannot be written.
bool host_audio_open_wav(const std::string& path, std::string* why);
// True while an output takes the mix.
bool host_audio_wanted();
// Hands frames stereo frames to every output. A WAV that cannot be written
// any more stops the program naming it.
void host_audio_write(const s16* frames, u32 count);
// Finishes the WAV (its sizes written) and closes the device; run at exit
// too.
void host_audio_close();
// Times the device had run dry when a block came.
u64 host_audio_underruns();
