// ADX: 4-bit ADPCM in 18-byte blocks (a big-endian 16-bit scale, then 32
// nibbles, high nibble first), one block per channel in turn, behind a
// big-endian header:
//   0x00 u16 0x8000            0x02 u16 copyright offset: the data starts 4
//                                   bytes past it, the format's signature
//                                   "(c)CRI" just before the data
//   0x04 u8 encoding 3         0x05 u8 block size 18    0x06 u8 bits 4
//   0x07 u8 channels 1 or 2    0x08 u32 sample rate     0x0c u32 samples
//   0x10 u16 high-pass cutoff  0x12 u8 version 3 or 4   0x13 u8 flags
//   version 3: 0x18 u32 loop on (0 or 1), 0x1c loop start sample, 0x20 the
//              byte of its block, 0x24 loop end sample, 0x28 the byte past
//              its last block
//   version 4: the same five words from 0x24
// The other words before the signature are not read.
// A block whose scale has bit 15 set (0x8001) ends the data.
//
// Each sample is nibble x scale + (c1 x s[-1] + c2 x s[-2]) >> 12, clamped to
// 16 bits, with c1 and c2 worked out from the cutoff and the rate. The loop
// end is the first sample past the loop: with the loop on, sample loop_end of
// the output is the loop start's.
//
// The decoder is our own rather than libavcodec's adpcm_adx: the players seek
// to any sample and jump from the loop end back to the loop start while
// keeping the prediction history, which needs the history in our hands, and
// a block decoder is a dozen lines that stay bit-exact by construction.
#pragma once
#include "platform/types.h"

#include <string>

constexpr u32 ADX_BLOCK_BYTES = 18;
constexpr u32 ADX_BLOCK_SAMPLES = 32;
constexpr u32 ADX_HEAD_MIN = 0x14; // through the flags byte
constexpr u32 ADX_RATE_MIN = 1000;
constexpr u32 ADX_RATE_MAX = 96000;

struct adx_header {
    u32 data_offset = 0; // where the first block starts
    u32 channels = 0;    // 1 or 2
    u32 rate = 0;        // Hz
    u32 samples = 0;     // per channel
    u32 cutoff = 0;      // Hz
    u32 version = 0;     // 3 or 4
    bool looped = false; // the header carries loop points
    u32 loop_start = 0;  // sample
    u32 loop_end = 0;    // first sample past the loop
    s32 coef1 = 0;       // prediction coefficients, in 1/4096
    s32 coef2 = 0;
};

// The coefficients of a cutoff at a sample rate, in 1/4096.
void adx_coefficients(u32 cutoff, u32 rate, s32* coef1, s32* coef2);

// Reads and checks a header. head holds the file's first head_size bytes;
// file_size is the whole file's (a stream's header is checked before the rest
// is read). False, with the reason naming name, for a wrong mark, signature,
// encoding, block size, bit count, channel count, rate or version, a header
// running past head_size, sample data that does not fit the file, a loop flag
// other than 0 or 1, loop samples out of order or past the last sample, or
// loop bytes out of order or outside the sample data.
bool adx_header_parse(const std::string& name, const u8* head, u32 head_size, u64 file_size,
                      adx_header* out, std::string* why);

// The byte offset of block b (counting blocks of one channel) of channel ch.
inline u64 adx_block_offset(const adx_header& h, u32 b, u32 ch) {
    return h.data_offset + (u64(b) * h.channels + ch) * ADX_BLOCK_BYTES;
}
// The bytes the sample data takes: every block that holds a sample.
inline u64 adx_data_bytes(const adx_header& h) {
    return (u64(h.samples) + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES * h.channels *
           ADX_BLOCK_BYTES;
}

// The prediction history of one channel: its last two samples.
struct adx_history {
    s32 s1 = 0;
    s32 s2 = 0;
};

// Decodes one block of one channel into out[32], carrying the history on.
// False for an end block (nothing is written, the history stays).
bool adx_decode_block(const u8* block, s32 coef1, s32 coef2, adx_history* hist, s16* out);

// One of the blocks adx_decode_blocks decodes side by side: each with its
// own history and coefficients, as adx_decode_block would decode it alone.
struct adx_lane {
    const u8* block;
    s32 coef1, coef2;
    adx_history* hist;
    s16* out;     // 32 samples
    bool decoded; // set: false for an end block (out and hist left alone)
};
constexpr u32 ADX_LANES = 16;

// Decodes n blocks (1 to ADX_LANES) of separate channels at once, each as
// adx_decode_block would: every sample hangs on the one before it, so one
// channel's block is a chain the processor waits along; several chains run
// side by side, one to a vector lane, in the same time.
void adx_decode_blocks(adx_lane* lanes, u32 n);

// Tests and benchmarks: decode side by side eight blocks to a vector where
// the processor has AVX2 (on, the default) or four as every processor can;
// true when the eight are in use. Both give the same samples.
bool adx_set_wide(bool on);

// Sample collections: u32 0, u32 count, then count x {u32 offset, u32 size}
// from the collection's start, big-endian; each entry an ADX file.
struct acx_entry {
    u32 offset;
    u32 size;
};
constexpr u32 ACX_HEAD_BYTES = 8;
constexpr u32 ACX_MAX_ENTRIES = 65536;

// Entry index of a collection of size bytes. False, with the reason naming
// name, for a non-zero first word, a count of 0 or past the limit, a table
// or an entry running past the bytes, an entry overlapping the table, or an
// index outside the table. Only the table is checked: the entry's ADX header
// is the player's to check.
bool acx_entry_at(const std::string& name, const u8* acx, u64 size, u32 index, acx_entry* out,
                  std::string* why);

inline u32 adx_get_u32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}
inline u32 adx_get_u16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}
