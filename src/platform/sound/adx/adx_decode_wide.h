// The side-by-side decoder eight blocks to a vector, on processors with AVX2.
#pragma once
#include "platform/sound/adx/adx.h"

// Decodes n blocks (1 to ADX_LANES) as adx_decode_blocks does.
void adx_decode_blocks_wide(adx_lane* lanes, u32 n);

// Whether the processor runs adx_decode_blocks_wide.
bool adx_decode_wide_available();
