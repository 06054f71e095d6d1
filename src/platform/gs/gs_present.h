// Showing the console's picture on the PC: in a window, or, headless, as PNG
// files. Game code calls this; it knows nothing of the PC libraries behind it.
#pragma once
#include "platform/types.h"

#include <string>

struct gs_present_config {
    bool headless = false; // never open a window
    bool fullscreen = false;
    u32 scale = 1;        // window size in multiples of 640 x 480
    std::string shot_dir; // where frames go as PNG files ("" = nowhere)
    u32 shot_every = 1;   // write every n-th frame to shot_dir
    // Of those, the frames to write (all when null): encoding a PNG costs
    // more than drawing the frame, so a run that looks at a few writes those.
    bool (*shot_wanted)(u32 frame) = nullptr;
    std::string title = "kovir";
    // Called after every presented frame, its picture shown and handed to the
    // writer (the executable counts frames and stops there, through
    // gs_present_shutdown, which finishes the writing).
    void (*frame_shown)() = nullptr;
    // While the window is minimised or hidden its frames are not read out,
    // and with this set not drawn either when nothing else looks at them
    // (lazy drawing, as without a window).
    bool lazy_unseen = false;
};

// Opens the window unless headless. Returns true when a window is open;
// false when headless, or with the reason in *why when there is no display
// to open one on.
bool gs_present_init(const gs_present_config& config, std::string* why = nullptr);
// Reads the display out and shows it, and writes it to shot_dir when due
// ("frame_000123.png", numbered from 0 by presented frames; 640 x 480 as the
// window shows it at scale 1). The file is written on a thread of its own
// while the game goes on; a frame that cannot be written stops the program,
// naming the file and the reason, at the next shot or at gs_present_flush or
// gs_present_shutdown, before any later frame is written. It also takes the
// PC's pending input events, which keeps the pads' view of the keyboard and
// gamepads current: call it once per displayed frame.
void gs_present_frame();
// The game draws a widescreen picture (16:9 squeezed into the same pixels):
// the window shows it that much wider, with its bars to match, and so do the
// shots (640 x 360 between black bars on the 640 x 480).
void gs_present_set_wide(bool wide);
// Waits until every frame due so far is written (or stops as above).
void gs_present_flush();
// Frames presented since init.
u32 gs_present_frame_count();
// True once the user asked the window (or the program) to close.
bool gs_present_quit_requested();
// Keeps the window showing the displayed picture, as it stands, until the
// user (or a signal to the program) asks it to close; the game does not
// run meanwhile. Returns at once without a window.
void gs_present_hold();
// Finishes writing the frames due (stopping as above when one cannot be
// written) and closes the window.
void gs_present_shutdown();

// The displayed picture as a PNG file, 640 x 480 as a frame of shot_dir;
// false (with *error) when it cannot be written or nothing is displayed.
bool gs_write_display_png(const std::string& path, std::string* error);
