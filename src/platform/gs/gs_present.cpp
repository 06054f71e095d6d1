#include "platform/gs/gs_present.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present_scale.h"
#include "platform/host/host_png.h"
#include "platform/host/host_video.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

gs_present_config config;
bool has_window;
u32 frames;
gs_image picture;

// Shots are scaled, encoded and written on a thread of their own while the
// game goes on to the next frame. One at a time: each shot waits for the one
// before, so a frame that cannot be written stops the run before a later one
// is written. Made on the first shot and never destroyed: an exit from
// anywhere (a fatal stop) lets the shot in hand finish whole, and leaves no
// running thread to a destructor.
struct shot_writer {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    bool busy = false, quit = false, failed = false;
    bool wide = false; // the picture's shape when it was shown
    gs_image picture, tv_picture;
    std::string path, error;

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            changed.wait(hold, [this] { return busy || quit; });
            if (!busy) return;
            hold.unlock();
            gs_tv_picture(picture, wide, &tv_picture);
            std::string why;
            const bool ok = host_png_write(path, tv_picture.width, tv_picture.height,
                                           tv_picture.rgba.data(), &why);
            hold.lock();
            if (!ok && !failed) {
                failed = true;
                error = why;
            }
            busy = false;
            changed.notify_all();
        }
    }
    // Waits for the shot in hand; false (with the reason in error) when a
    // shot could not be written.
    bool wait() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return !busy; });
        return !failed;
    }
    void stop() {
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [this] { return !busy; });
            quit = true;
            changed.notify_all();
        }
        if (thread.joinable()) thread.join();
    }
};
shot_writer* writer;

void stop_writer() {
    if (writer) writer->stop();
}

// A run that was asked for its pictures and cannot give them has failed:
// going on would only leave gaps.
void check_shots() {
    if (writer && !writer->wait()) {
        const std::string error = writer->error;
        stop_writer();
        ee_fatal("cannot write a frame: %s", error.c_str());
    }
}

void write_shot() {
    check_shots();
    if (!writer) {
        writer = new shot_writer;
        static bool at_exit_set;
        if (!at_exit_set) std::atexit(stop_writer);
        at_exit_set = true;
    }
    if (!writer->thread.joinable()) {
        writer->quit = writer->failed = false;
        writer->thread = std::thread([] { writer->run(); });
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", frames);
    std::lock_guard<std::mutex> hold(writer->lock);
    std::swap(writer->picture, picture);
    writer->path = config.shot_dir + name;
    writer->wide = host_video_wide();
    writer->busy = true;
    writer->changed.notify_all();
}

} // namespace

bool gs_present_init(const gs_present_config& c, std::string* why) {
    config = c;
    if (config.shot_every == 0) config.shot_every = 1;
    frames = 0;
    has_window = false;
    if (!config.headless) {
        u32 scale = config.scale ? config.scale : 1;
        has_window = host_video_open(config.title.c_str(), GS_TV_WIDTH, GS_TV_HEIGHT, scale,
                                     config.fullscreen, why);
    }
    return has_window;
}

void gs_present_frame() {
    const bool shot_due = !config.shot_dir.empty() && frames % config.shot_every == 0 &&
                          (!config.shot_wanted || config.shot_wanted(frames));
    // A minimised window is shown nothing: the picture would cost its
    // drawing, its read-out and its scaling for no one.
    const bool seen = has_window && !host_video_unseen();
    if (has_window && config.lazy_unseen && seen == gs_lazy_drawing()) gs_set_lazy_drawing(!seen);
    if (seen || shot_due) gs_read_display(&picture);
    // Before anything is displayed the TV is black, and so is the frame.
    if (shot_due) {
        if (seen) host_video_show(picture.rgba.data(), picture.width, picture.height);
        write_shot();
    } else if (seen) {
        host_video_hand_over(&picture.rgba, picture.width, picture.height);
    }
    host_video_pump();
    frames++;
    if (config.frame_shown) config.frame_shown();
}

u32 gs_present_frame_count() {
    return frames;
}

bool gs_present_quit_requested() {
    return host_video_close_requested();
}

void gs_present_hold() {
    if (!has_window) return;
    gs_image still;
    gs_read_display(&still);
    while (!host_video_close_requested()) {
        // Shown again and again: a window that was covered or moved is
        // drawn afresh without waiting for the window system to ask.
        host_video_show(still.rgba.data(), still.width, still.height);
        host_video_pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

void gs_present_flush() {
    check_shots();
}

void gs_present_shutdown() {
    check_shots();
    stop_writer();
    if (has_window) host_video_close();
    has_window = false;
    config = gs_present_config{}; // a frame shown after this goes nowhere
}

bool gs_write_display_png(const std::string& path, std::string* error) {
    gs_image img, tv;
    gs_read_display(&img);
    if (!img.width) {
        if (error) *error = path + ": nothing is displayed";
        return false;
    }
    gs_tv_picture(img, host_video_wide(), &tv);
    return host_png_write(path, tv.width, tv.height, tv.rgba.data(), error);
}

void gs_present_set_wide(bool wide) {
    host_video_set_wide(wide);
}
