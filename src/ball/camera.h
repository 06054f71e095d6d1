// Cameras: five records, one per player view (camera i follows ball i), moved
// once per tick by the CAMERA event through a table of camera modes, and made
// current for drawing with their view, projection, viewport and frustum. The
// records live below the stage (world/camera_record.h), the selection for
// drawing with the renderer (render/camera_select.h).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "render/camera_select.h"
#include "world/camera_record.h"

struct ball;

constexpr s32 CAMERA_MODE_SLOTS = 98;
// Slots from here on have no function.
constexpr s32 CAMERA_MODE_FIRST_EMPTY = 93;

// Words only loadable modules write: lens kinds 10, 12 and 15.
extern s16 camera_lens_fov;
extern u8 camera_lens_override;
extern f32 camera_lens_override_degrees;
extern f32 camera_lens_override_shift[2];
extern s16 camera_lens_module_fov;

typedef void (*camera_mode_fn)(camera* c, ball* b);
extern camera_mode_fn const camera_mode_table[CAMERA_MODE_SLOTS];

// The camera modes that a linked module runs itself forward the camera and
// its ball to this hook (null: nothing runs). Our stand-in modules have no
// camera modes of their own and leave it empty.
typedef void (*camera_module_fn)(camera* c, ball* b);
extern camera_module_fn camera_mode_module_hook;

// Where the world tilt of player i comes from (null: level). Camera 4 has
// no world of its own and is never asked.
typedef void (*camera_world_tilt_fn)(s32 player, s16* tilt_x, s16* tilt_z);
extern camera_world_tilt_fn camera_world_tilt_source;

// Play cameras: per camera, ticks the ball's ape has stood idle (up to the
// tick rate); the rate-scaled play camera narrows its dead zone with it.
struct ape;
extern s16 play_idle_counter[CAMERA_COUNT];
// Whether an ape is in its idle reaction (null: never).
typedef bool (*camera_ape_idle_fn)(const ape* a);
extern camera_ape_idle_fn camera_ape_suspended;

// Boot set-up, before any event runs.
void camera_init_all();

// The CAMERA event.
void camera_init();
void camera_main();
void camera_dest(s32 reason);

// Zeroes the record but its mode, view settings and id; eye (0, 0, 10)
// looking at the origin.
void camera_reset(camera* c);
void camera_flags_set_all(u16 bits, s32 on);
void camera_set_mode_mask(u32 mask, u8 mode);
// Every camera without CAMERA_FLAG_LOCKED: this mode and sub-state 0.
void camera_set_mode_all(u8 mode);
// Starts or feeds a shake: the impulse goes into its velocity; negative
// ticks make it endless.
void camera_add_offset(s32 id, s32 ticks, const vec3* impulse);
void camera_enable(s32 id);
void camera_disable(s32 id);
void camera_disable_all();
void camera_enable_for_players();

// True while the debug pause or single step holds the cameras.
bool camera_frozen();
// Aims the angles from the eye at the look point; roll 0.
void camera_aim(camera* c);

// Mode slots that forward to camera_mode_module_hook, and the empty ones.
void camera_mode_module(camera* c, ball* b);
void camera_mode_nothing(camera* c, ball* b);

// Adds n ticks to the floor timer (offered to loadable modules).
void info_time_add(s32 n);
