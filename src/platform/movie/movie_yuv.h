// Decoded movie pictures (planar 8-bit Y, Cb, Cr) into the GS's 32-bit
// pixels: R, G, B and alpha 0x80 (1.0), rows of the picture's width one after
// the other.
//
// Fixed integer arithmetic only, the same steps in the wide and the narrow
// loop, so every machine makes the same bytes. Each chroma sample covers a
// whole 2 x 2 (4:2:0), 2 x 1 (4:2:2) or 1 x 1 (4:4:4) block of luma pixels:
// luma pixel (x, y) takes chroma (x >> shift_x, y >> shift_y).
#pragma once
#include "platform/types.h"

// The colour matrices a stream can name; Rec. 601 when it names none.
enum movie_yuv_matrix : u8 {
    MOVIE_YUV_BT601 = 0,
    MOVIE_YUV_BT709 = 1,
    MOVIE_YUV_BT2020 = 2,
    MOVIE_YUV_SMPTE240M = 3,
    MOVIE_YUV_FCC = 4,
    MOVIE_YUV_MATRIX_COUNT = 5,
};

struct movie_yuv_picture {
    const u8* plane[3] = {}; // Y, Cb, Cr
    s32 stride[3] = {};      // bytes from one row to the next, per plane
    u32 width = 0;
    u32 height = 0;
    u8 shift_x = 1; // log2 of the luma columns per chroma sample (0 or 1)
    u8 shift_y = 1; // log2 of the luma rows per chroma sample (0 or 1)
    movie_yuv_matrix matrix = MOVIE_YUV_BT601;
    // Full range: Y 0-255 and chroma 1-255 about 128; limited (video)
    // range: Y 16-235, chroma 16-240 about 128, values past them clamped
    // when they come out as colour.
    bool full_range = false;
};

// The ways through the conversion, all making the same bytes: one pixel at
// a time, 128-bit lanes, 256-bit lanes (taken only where the processor has
// them, else 128-bit), or the best this processor has.
enum movie_yuv_path : u8 {
    MOVIE_YUV_NARROW = 0,
    MOVIE_YUV_SSE2 = 1,
    MOVIE_YUV_AVX2 = 2,
    MOVIE_YUV_BEST = 3,
};

// Writes width x height pixels to out (4 bytes each, rows packed).
void movie_yuv_to_gs32(const movie_yuv_picture& pic, u8* out, movie_yuv_path path = MOVIE_YUV_BEST);
// Rows [first, end) of the picture (cut to its height) to out, the same bytes
// as the whole picture's rows there: a row depends on nothing but its own
// luma row and chroma row.
void movie_yuv_rows_to_gs32(const movie_yuv_picture& pic, u32 first, u32 end, u8* out,
                            movie_yuv_path path = MOVIE_YUV_BEST);
