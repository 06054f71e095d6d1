// The movie picture on the screen: once per displayed frame, right after the
// movie player's server, the current decoded picture is uploaded in bands of
// 16 lines into a picture area of video memory the size of the frame buffer
// and drawn as one sprite, squeezed between two letterbox bands; while a
// movie is starting the screen is black.
#pragma once
#include "platform/movie/mwply.h"
#include "platform/types.h"

// The letterbox band in lines for a frame buffer of width x height: none on
// a widescreen display, else the rows a 760-wide picture of the same height
// leaves, halved, and on the 50-Hz display scaled from 448 to 512 lines.
s32 movie_frame_band(u32 width, u32 height, bool widescreen, u32 display_mode);
// The texture side (log2) that covers n pixels of the picture area: 8 up to
// 256, else the smallest power of two not below n.
u32 movie_frame_tex_log2(u32 n);

void movie_frame_update();
void movie_frame_draw(const MwsfdFrmObj* frame);
