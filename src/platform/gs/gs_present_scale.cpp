#include "platform/gs/gs_present_scale.h"

#include "platform/host/host_scale.h"

void gs_scale_bilinear(const gs_image& in, u32 width, u32 height, gs_image* out) {
    out->width = width;
    out->height = height;
    if (!in.width || !in.height) {
        out->rgba.assign(size_t(width) * height * 4, 0);
        for (size_t i = 3; i < out->rgba.size(); i += 4)
            out->rgba[i] = 0xff;
        return;
    }
    out->rgba.resize(size_t(width) * height * 4);
    host_scale_bilinear(in.rgba.data(), in.width, in.height, out->rgba.data(), width, height,
                        size_t(width) * 4);
}
