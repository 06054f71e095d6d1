// The demo disc's attract movie: a ball rolling over a tiled plane under a
// moving light, with title cards drawn from shapes, and a tune of the
// synthesiser. Everything is worked out from the picture number, so the
// same build writes the same bytes.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

constexpr u32 SFD_DEMO_WIDTH = 640;
constexpr u32 SFD_DEMO_HEIGHT = 448;
// The demo ends when its movie does: 41 seconds, as long as the demo runs
// until its closing banana has shrunk away.
constexpr u32 SFD_DEMO_FRAMES = 41 * 25;
// The tune fades out over the movie's last two seconds, as the demo closes.
constexpr u32 SFD_DEMO_TUNE_FADE_FRAMES = 2 * 25;
constexpr u32 SFD_DEMO_TUNE_RATE = 32000;

// Picture n as RGB rows (width x height x 3 bytes).
void sfd_demo_draw(u32 n, u8* rgb, u32 width, u32 height);
// The tune, mono frames at SFD_DEMO_TUNE_RATE, as long as that many
// pictures, moved key semitones from the attract movie's.
std::vector<s16> sfd_demo_tune(u32 pictures = SFD_DEMO_FRAMES, s32 key = 0);
// The tune as the ADX file a movie of that many pictures carries; false,
// with the reason, when it cannot be encoded.
bool sfd_demo_sound(u32 pictures, s32 key, std::vector<u8>* adx, std::string* why);
// The whole movie; false, with the reason, when it cannot be made.
bool sfd_demo_movie(std::vector<u8>* out, std::string* why);
