// Writes ADX files (the layout in platform/sound/adx/adx.h; version 3, a
// 500 Hz cutoff unless told) and sample collections of them.
//
// Loops are made seamless: the loop start is put on a block boundary (the
// sound is moved on by up to 31 samples of silence) and the loop body's
// length must be whole blocks. The player keeps the prediction history when
// it jumps back, so the loop repeats exactly when the history its end leaves
// is the one its start saw. The writer decodes the body over and over from
// the history it ends with until a history comes round again (after one
// pass, or a few where the rounding cycles); the passes before go in front
// of the loop and the loop holds the passes of the cycle, so the file's loop
// may be the body k times over, starting after it has played m times.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct adx_source {
    u32 rate = 48000;
    u32 channels = 1;      // 1 or 2
    std::vector<s16> pcm;  // interleaved frames
    bool looped = false;
    u32 loop_start = 0;    // frame
    u32 loop_end = 0;      // first frame past the loop
    u32 cutoff = 500;      // Hz
};

// Where things landed in the file.
struct adx_layout {
    u32 samples = 0;
    u32 loop_start = 0;
    u32 loop_end = 0;
    u32 lead = 0; // frames of silence put in front
};

// False, with the reason, for a wrong channel count or rate, no frames, a
// loop outside the sound, a loop body that is not whole blocks, or a loop
// that never settles.
bool adx_encode(const adx_source& src, std::vector<u8>* out, adx_layout* layout, std::string* why);

// Pieces for hand-made files (tests of the decoder and the checks).
// A header of version 3 or 4 whose data starts at data_offset (when looped,
// 0x34 at least for version 3, 0x40 for version 4, which keeps its loop
// words twelve bytes on; else 0x1a), "(c)CRI" just before it.
std::vector<u8> adx_header_bytes(u32 channels, u32 rate, u32 samples, u32 cutoff, bool looped,
                                 u32 loop_start, u32 loop_end, u32 data_offset = 0x34,
                                 u32 version = 3);
// One block: the scale and 32 nibbles (each -8 to 7), high nibble first.
std::vector<u8> adx_block_bytes(u16 scale, const s8 nibbles[32]);
// The end block.
std::vector<u8> adx_end_block();

// u32 0, u32 count, count x {offset, size} (big-endian), the entries after
// the table, each on a 4-byte boundary.
std::vector<u8> acx_build(const std::vector<std::vector<u8>>& entries);

// Decodes a whole file as the players do without a loop (tests, the
// writer's own check). False when the header or data is damaged.
bool adx_decode_all(const std::vector<u8>& file, std::vector<s16>* pcm, std::string* why);

// The "fmt " and "data" chunks of a 16-bit PCM RIFF WAVE file into src (rate,
// channels, frames). False, with the reason, for anything else.
bool adx_read_wav(const std::vector<u8>& bytes, adx_source* src, std::string* why);
