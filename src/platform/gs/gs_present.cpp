#include "platform/gs/gs_present.h"

#include "platform/gs/gs.h"
#include "platform/host/host_png.h"
#include "platform/host/host_video.h"

#include <cstdio>

namespace {

gs_present_config config;
bool has_window;
u32 frames;
gs_image picture;

} // namespace

bool gs_present_init(const gs_present_config& c) {
    config = c;
    if (config.shot_every == 0) config.shot_every = 1;
    frames = 0;
    has_window = false;
    if (!config.headless) {
        u32 scale = config.scale ? config.scale : 1;
        has_window = host_video_open(config.title.c_str(), 640 * scale, 480 * scale,
                                     config.fullscreen);
    }
    return has_window;
}

void gs_present_frame() {
    const bool shot_due = !config.shot_dir.empty() && frames % config.shot_every == 0;
    if (has_window || shot_due) gs_read_display(&picture);
    if (has_window) host_video_show(picture.rgba.data(), picture.width, picture.height);
    host_video_pump();
    if (shot_due && picture.width) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06u.png", frames);
        std::string error;
        if (!host_png_write(config.shot_dir + name, picture.width, picture.height,
                            picture.rgba.data(), &error))
            std::fprintf(stderr, "kovir: cannot write a frame: %s\n", error.c_str());
    }
    frames++;
}

u32 gs_present_frame_count() { return frames; }

bool gs_present_quit_requested() { return host_video_close_requested(); }

void gs_present_shutdown() {
    if (has_window) host_video_close();
    has_window = false;
}

bool gs_write_display_png(const std::string& path, std::string* error) {
    gs_image img;
    gs_read_display(&img);
    if (!img.width) {
        if (error) *error = path + ": nothing is displayed";
        return false;
    }
    return host_png_write(path, img.width, img.height, img.rgba.data(), error);
}
