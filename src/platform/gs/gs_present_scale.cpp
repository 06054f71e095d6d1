/*
 * Brings a display read-out of whatever size to the fixed TV frame; a widescreen one is scaled
 * into a temporary first, then pasted into an opaque black frame.
 */
#include "platform/gs/gs_present_scale.h"

#include "platform/host/host_scale.h"
#include "platform/host/host_video.h"

#include <cstring>

void gs_scale_bilinear(const gs_image& in, u32 width, u32 height, gs_image* out) {
    // in and out must be different images, as out's size is overwritten before in's is read.
    out->width = width;
    out->height = height;
    if (!in.width || !in.height) {
        // The zero fill leaves alpha at 0 too, so the loop makes the black opaque.
        out->rgba.assign(size_t(width) * height * 4, 0);
        for (size_t i = 3; i < out->rgba.size(); i += 4)
            out->rgba[i] = 0xff;
        return;
    }
    out->rgba.resize(size_t(width) * height * 4);
    host_scale_bilinear(in.rgba.data(), in.width, in.height, out->rgba.data(), width, height,
                        size_t(width) * 4);
}

void gs_tv_picture(const gs_image& in, bool wide, gs_image* out) {
    if (!wide) {
        gs_scale_bilinear(in, GS_TV_WIDTH, GS_TV_HEIGHT, out);
        return;
    }
    const host_video_box box = host_video_letterbox_at(GS_TV_WIDTH, GS_TV_HEIGHT, 16, 9);
    gs_image shown;
    gs_scale_bilinear(in, box.width, box.height, &shown);
    out->width = GS_TV_WIDTH;
    out->height = GS_TV_HEIGHT;
    out->rgba.assign(size_t(GS_TV_WIDTH) * GS_TV_HEIGHT * 4, 0);
    for (size_t i = 3; i < out->rgba.size(); i += 4)
        out->rgba[i] = 0xff;
    // Copied row by row, since shown's rows are box.width pixels long and out's GS_TV_WIDTH; a box
    // at x 0, y 60 starts at byte 60 * 640 * 4 = 153600.
    for (u32 y = 0; y < box.height; ++y)
        std::memcpy(&out->rgba[((size_t(box.y) + y) * GS_TV_WIDTH + box.x) * 4],
                    &shown.rgba[size_t(y) * box.width * 4], size_t(box.width) * 4);
}
