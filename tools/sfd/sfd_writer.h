// Writes movies (".sfd"): an MPEG-1 program stream whose first packet is a
// private-stream-2 packet beginning "Sofdec", MPEG-1 video on stream 0xE0
// (libavcodec's mpeg1video encoder) and an ADX file on stream 0xC0. The
// stream itself is put together here: the packs, packet headers and time
// stamps are ours. The encoder runs single-threaded with bit-exact flags, so
// the same frames give the same bytes.
#pragma once
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

constexpr u32 SFD_FRAME_RATE = 25;

struct sfd_source {
    u32 width = 0;  // even, at most 4095
    u32 height = 0; // even, at most 4095
    u32 frames = 0; // pictures at 25 a second
    // Fills rgb (width x height x 3 bytes, rows top first) with picture n.
    std::function<void(u32 n, u8* rgb)> draw;
    std::vector<u8> adx; // the sound as an ADX file; empty: none
    s32 qscale = 4;      // 1 (finest) to 31
    u32 gop = 12;        // pictures from one key picture to the next
    // How far the sound runs ahead of the pictures in the file, in 90 kHz
    // units: a fifth of a second by default; below 0 the sound comes behind
    // them, as some muxers lay it, and a player reads on past the pictures
    // it shows to find the sound it plays.
    s64 audio_lead = 90000 / 5;
};

// False, with the reason, for sizes the encoder refuses or a failed encode.
bool sfd_write(const sfd_source& src, std::vector<u8>* out, std::string* why);

// The pieces of the stream, for tests that build damaged files.
// A pack header (MPEG-1 form) with its clock reference in 90 kHz units.
void sfd_put_pack_header(std::vector<u8>* out, u64 scr);
// A packet of stream id carrying payload, with a presentation time stamp
// when pts is not negative (private stream 2 carries none).
void sfd_put_packet(std::vector<u8>* out, u8 stream_id, const u8* payload, size_t size, s64 pts);
