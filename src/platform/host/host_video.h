// The PC window that shows the console's picture. Only the video part of SDL
// is started and stopped here, so other users of SDL (the pads) are left
// alone; but SDL's event queue is emptied here, once per frame, and its
// events are taken from the display server (by the window's presenter thread
// while a window is open), which also brings the keyboard state up to date
// for the pad code. The header carries nothing of SDL.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

// Opens a window of scale times width x height, at the largest scale up to
// that which fits the screen (saying so on stderr when it is less), or one
// that fills the screen; false, with the reason in *why, when there is no
// display to open one on.
bool host_video_open(const char* title, u32 width, u32 height, u32 scale, bool fullscreen,
                     std::string* why = nullptr);
// Shows an RGBA picture scaled into the window at a 4:3 aspect (16:9 for a
// widescreen picture, host_video_set_wide), letterboxed.
// The picture is copied and presented on another thread; the call never
// waits for the display, and a picture that has not been presented when the
// next one comes is dropped.
void host_video_show(const u8* rgba, u32 width, u32 height);
// The same without the copy: the picture's buffer is handed over whole, and
// *rgba gets back one the window has done with (of any size, or empty), to
// be written afresh.
void host_video_hand_over(std::vector<u8>* rgba, u32 width, u32 height);
// Where a 4:3 picture goes in a window of width x height pixels: the whole
// of one side, centred on the other, black bars beside it.
struct host_video_box {
    u32 x, y, width, height;
};
host_video_box host_video_letterbox(u32 width, u32 height);
// The same for a picture shown at aspect_w : aspect_h.
host_video_box host_video_letterbox_at(u32 width, u32 height, u32 aspect_w, u32 aspect_h);
// A game's widescreen picture: the same pixels shown at 16:9
// rather than 4:3, the bars following (any thread; the next picture shows it).
void host_video_set_wide(bool wide);
bool host_video_wide();
// From now on, notes when each picture was presented (steady-clock
// nanoseconds); take_present_times hands over the notes so far and forgets them.
void host_video_note_present_times(bool on);
std::vector<u64> host_video_take_present_times();
// The window's pixels as RGBA, when the processor draws them (no GPU, or
// SDL's dummy driver); false when a renderer draws them. For tests.
bool host_video_read_window(std::vector<u8>* rgba, u32* width, u32* height);
// Takes SDL's pending events (when any part of SDL runs) and notes a request
// to close.
void host_video_pump();
// How many times F8 (pull or insert the memory card of slot 1) was pressed in
// the window since the last call.
u32 host_video_take_card_key();
// True once the user asked the window (or the program) to close, the window
// went away (another program destroyed it: one line on stderr), or a signal
// asked the program to stop (host_stop_signal), with or without a window.
bool host_video_close_requested();
// True when the window has lost the keyboard focus since the last call and
// not had it back (as far as the events pumped so far tell); the call
// forgets it, so one loss is told once.
bool host_video_take_focus_lost();
// True while the window is minimised or hidden: nothing drawn can be seen.
bool host_video_unseen();
// Closes the window and stops SDL's video part. A window another program
// destroyed is not destroyed again (it is left to the exit). The close never
// waits on the display for more than a few seconds, nor past a stop signal
// that comes meanwhile: then one line on stderr, host_video_stuck_hook on
// another thread (what the run still owes, no display needed; it answers the
// exit code) and the program ends at once, the closing thread left where it
// is stuck.
void host_video_close();
extern int (*host_video_stuck_hook)();
// When the display server goes away under the window (an X server stopped),
// the run ends at the game thread's next frame: "kovir: the display went
// away" on stderr, this hook (what a stopped run must still write), then exit
// code 1 at once, nothing destroyed and no thread joined (the window's thread
// is stuck in the display library).
extern void (*host_video_lost_hook)();
