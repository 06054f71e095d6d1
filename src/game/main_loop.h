// The main loop, itself a module (MAIN_LOOP): its prolog sets the game up
// and runs frames until the mode record asks to leave; every frame runs two
// logic ticks and then draws once, in a fixed order that the rest of the
// game relies on.
#pragma once
#include "core/os/frame_clock.h"
#include "platform/types.h"
#include "render/draw_sync.h"
#include "render/viewport.h"

s32 main_loop_prolog();
void main_loop_epilog();
void main_loop_unresolved();

void main_loop_setup();
void main_loop_teardown();
void cut_fixed_work();
// One displayed frame: two ticks, the draw, the frame end.
void main_loop_frame();
void main_loop_tick();
void frame_begin();
void frame_draw_done();
void frame_end();
void perf_init();
u32 perf_max_frame_time();
void sound_dvd_pump(s32 force);
void mem_copy(void* dst, const void* src, u32 size);

// 2 at a frame's start, 1 in its first tick, 0 in its second.
extern s32 tick_countdown;
// The per-frame time spent drawing, in sixtieths of a second.
extern f32 draw_time_meter;

constexpr s32 PERF_RING_SIZE = 60;
extern u32 perf_ring[PERF_RING_SIZE];
extern s32 perf_ring_index;
extern u32 perf_latest;

// The fixed work areas cut from the arena at each run: {slot, size}.
constexpr s32 FIXED_WORK_AREAS = 3;
extern void* fixed_work[FIXED_WORK_AREAS];
// The main heap's free bytes right after it was made.
extern s32 main_heap_free_at_start;

// Set when a screen changed the render mode; applied at the frame end.
extern u8 render_mode_change_pending;

// Hooks that loadable modules read: three service hooks (the pad hook lives
// with the vibration).
typedef void (*main_loop_service_fn)();
extern main_loop_service_fn main_loop_service_hook[3];

// The seed of the game's random numbers at each run: -1 takes the clock.
extern s64 main_loop_seed;

// Called after every displayed frame, before the leave test: the executable
// stops the program from here (after --frames, or when the window closed).
typedef void (*main_loop_frame_done_fn)();
extern main_loop_frame_done_fn main_loop_frame_done_hook;

// The step each tick runs in place of the mode machine's while set: a game
// that plays inside its module's prolog runs its frames through
// main_loop_module_frame.
typedef void (*main_loop_tick_fn)();
extern main_loop_tick_fn main_loop_tick_hook;
// One displayed frame with tick as the tick's step, then the frame-done hook;
// false once the main loop is told to end.
bool main_loop_module_frame(main_loop_tick_fn tick);
