// Screenshots: what writing a frame as PNG costs on top of the frame itself.
// The picture is the start-up picture (a dusk gradient with block letters),
// as the display reads it out and as it is stretched to the TV's 640 x 480.
#include "platform/gs/gs_present_scale.h"
#include "platform/host/host_png.h"
#include "render/startup_picture.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

gs_image display_picture() {
    gs_image img;
    img.width = img.height = STARTUP_PICTURE_SIZE;
    img.rgba.resize(size_t(img.width) * img.height * 4);
    const u8* pixels = startup_picture_pixels();
    const u32* palette = startup_picture_palette();
    for (size_t i = 0; i < size_t(img.width) * img.height; i++) {
        const u32 c = palette[pixels[i]] | 0xffu << 24;
        std::memcpy(&img.rgba[i * 4], &c, 4);
    }
    return img;
}

void BM_ScaleToTv(benchmark::State& state) {
    const gs_image in = display_picture();
    gs_image out;
    for (auto _ : state) {
        gs_scale_bilinear(in, GS_TV_WIDTH, GS_TV_HEIGHT, &out);
        benchmark::DoNotOptimize(out.rgba.data());
    }
}
BENCHMARK(BM_ScaleToTv)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& state) {
    gs_image tv;
    gs_scale_bilinear(display_picture(), GS_TV_WIDTH, GS_TV_HEIGHT, &tv);
    std::vector<u8> bytes;
    for (auto _ : state) {
        host_png_encode(tv.width, tv.height, tv.rgba.data(), &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

// For comparison: libpng's simple writer at its default settings.
void BM_PngEncodeLibpngDefault(benchmark::State& state) {
    gs_image tv;
    gs_scale_bilinear(display_picture(), GS_TV_WIDTH, GS_TV_HEIGHT, &tv);
    std::vector<u8> bytes(tv.rgba.size() * 2);
    png_alloc_size_t size = 0;
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = tv.width;
        image.height = tv.height;
        image.format = PNG_FORMAT_RGBA;
        size = bytes.size();
        png_image_write_to_memory(&image, bytes.data(), &size, 0, tv.rgba.data(), 0, nullptr);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeLibpngDefault)->Unit(benchmark::kMillisecond);

} // namespace
