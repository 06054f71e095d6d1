#include "platform/gs/gs_present.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present_scale.h"
#include "platform/host/host_png.h"
#include "platform/host/host_video.h"

#include <cstdio>

namespace {

gs_present_config config;
bool has_window;
u32 frames;
gs_image picture, tv_picture;

void write_shot() {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", frames);
    gs_scale_bilinear(picture, GS_TV_WIDTH, GS_TV_HEIGHT, &tv_picture);
    std::string error;
    // A run that was asked for its pictures and cannot give them has failed:
    // going on would only leave gaps.
    if (!host_png_write(config.shot_dir + name, tv_picture.width, tv_picture.height,
                        tv_picture.rgba.data(), &error))
        ee_fatal("cannot write a frame: %s", error.c_str());
}

} // namespace

bool gs_present_init(const gs_present_config& c, std::string* why) {
    config = c;
    if (config.shot_every == 0) config.shot_every = 1;
    frames = 0;
    has_window = false;
    if (!config.headless) {
        u32 scale = config.scale ? config.scale : 1;
        has_window = host_video_open(config.title.c_str(), GS_TV_WIDTH * scale,
                                     GS_TV_HEIGHT * scale, config.fullscreen, why);
    }
    return has_window;
}

void gs_present_frame() {
    const bool shot_due = !config.shot_dir.empty() && frames % config.shot_every == 0;
    if (has_window || shot_due) gs_read_display(&picture);
    if (has_window) host_video_show(picture.rgba.data(), picture.width, picture.height);
    host_video_pump();
    // Before anything is displayed the TV is black, and so is the frame.
    if (shot_due) write_shot();
    frames++;
    if (config.frame_shown) config.frame_shown();
}

u32 gs_present_frame_count() {
    return frames;
}

bool gs_present_quit_requested() {
    return host_video_close_requested();
}

void gs_present_shutdown() {
    if (has_window) host_video_close();
    has_window = false;
}

bool gs_write_display_png(const std::string& path, std::string* error) {
    gs_image img, tv;
    gs_read_display(&img);
    if (!img.width) {
        if (error) *error = path + ": nothing is displayed";
        return false;
    }
    gs_scale_bilinear(img, GS_TV_WIDTH, GS_TV_HEIGHT, &tv);
    return host_png_write(path, tv.width, tv.height, tv.rgba.data(), error);
}
