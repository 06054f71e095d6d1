// The displayed picture at the size a TV shows it. The display buffer's
// shape is not the picture's: a TV stretches whatever the read circuits give
// to a 4:3 picture, which the window shows as 640 x 480 at scale 1.
#pragma once
#include "platform/gs/gs.h"

constexpr u32 GS_TV_WIDTH = 640;
constexpr u32 GS_TV_HEIGHT = 480;

// Scales in to width x height with the window's filter: bilinear, pixel
// centres on pixel centres, edges held. An empty picture gives black.
void gs_scale_bilinear(const gs_image& in, u32 width, u32 height, gs_image* out);

// The picture as the window shows it at scale 1: GS_TV_WIDTH x GS_TV_HEIGHT,
// a widescreen one (16:9) on the whole width and 360 rows between black bars
// above and below, as the window letterboxes it.
void gs_tv_picture(const gs_image& in, bool wide, gs_image* out);
