// The demo's timelines, start points, camera records and curves. The rows
// beyond those the demo was designed with (the later tilt keys, the camera
// curves) are our own, made for the demo disc's floors.
#include "frontend/demo.h"
#include "stage/stage_fog.h"

namespace {

// Holds the constant data that drives the demo: two timelines of command rows, key curves for the
// tilt and the camera, camera path records and the characters' start places. The short names here
// keep the timeline rows readable. Each curve lists its keys by rising frame and closes with a
// KEYFRAME_END row. The hooks read the curves by the demo clock, and the camera command copies the
// path records into demo_state.
constexpr s8 FADE = DEMO_CMD_FADE, SOUND = DEMO_CMD_SOUND, STAGE = DT_STAGE,
             CHARA = DEMO_CMD_CHARA, MISC = DEMO_CMD_MISC, CAMERA = DEMO_CMD_CAMERA;

// The world tilt about x and about z (16-bit angles) by 60-Hz frame.
constexpr keyframe_row tilt_x[] = {
    {0, 0, 0, 0},        {300, 1024, 0, 0},  {520, -512, 0, 0}, {700, 0, 0, 0},
    {828, -3072, 0, 0},  {874, -2048, 0, 0}, {1011, 0, 0, 0},   {1400, 1536, 0, 0},
    {1800, -1024, 0, 0}, {2200, 512, 0, 0},  {2691, 0, 0, 0},   {KEYFRAME_END, 0, 0, 0},
};
// A full turn is 65536, so -1536 is about -8.4 degrees. The last key, 2691, is 23 x 117, the start
// of unit 117.
constexpr keyframe_row tilt_z[] = {
    {0, 0, 0, 0},    {250, -768, 0, 0},   {600, 1024, 0, 0},
    {900, 0, 0, 0},  {1300, -1536, 0, 0}, {1700, 768, 0, 0},
    {2100, 0, 0, 0}, {2691, 0, 0, 0},     {KEYFRAME_END, 0, 0, 0},
};

// The camera's eye and look point: a slow pass along the floor.
constexpr keyframe_row eye_x[] = {
    {0, 6, 0, 0}, {1300, 16, 0, 0}, {2691, 4, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row eye_y[] = {
    {0, 9, 0, 0}, {1300, 6, 0, 0}, {2691, 10, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row eye_z[] = {
    {0, -70, 0, 0}, {1300, -74, 0, 0}, {2691, -68, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row look_x[] = {
    {0, 4, 0, 0}, {1300, 14, 0, 0}, {2691, 6, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row look_y[] = {{0, 0.5f, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row look_z[] = {
    {0, -86, 0, 0}, {1300, -90, 0, 0}, {2691, -84, 0, 0}, {KEYFRAME_END, 0, 0, 0}};

} // namespace

const demo_timer_event demo_timer_events[DEMO_TIMER_EVENTS] = {
    {10, STAGE, 0, 397},
    {60, MISC, 3, 0},
    {270, SOUND, 0, 95},
    {280, MISC, 4, 0},
};

// Row {3, 18} falls due at 23 x 3 + 18 = 87 frames. A stage is loaded on frame 0 of a unit and the
// next one read ahead on frame 1, so each load row needs an earlier read-ahead row with the same
// stage. The table is not const because done changes as rows run.
demo_clock_event demo_clock_events[DEMO_CLOCK_EVENTS] = {
    {0, 1, MISC, 0, 0, 0},     {0, 1, CHARA, 0, 0, 0},    {2, 0, CAMERA, 0, 0, 0},
    {3, 18, FADE, 16, 6, 0},   {4, 0, CAMERA, 1, 0, 0},   {4, 0, MISC, 2, 0, 0},
    {4, 0, STAGE, 1, 397, 0},  {4, 0, FADE, 1, 12, 0},    {4, 1, STAGE, 0, 204, 0},
    {12, 0, CHARA, 1, 0, 0},   {12, 0, CHARA, 1, 1, 0},   {12, 0, CHARA, 1, 2, 0},
    {20, 0, CHARA, 1, 3, 0},   {20, 0, MISC, 1, 0, 0},    {20, 1, CHARA, 0, 1, 0},
    {32, 0, MISC, 0, 0, 0},    {35, 0, FADE, 16, 24, 0},  {36, 0, CHARA, 1, 4, 0},
    {36, 0, CAMERA, 2, 32, 0}, {36, 0, MISC, 2, 0, 0},    {36, 0, STAGE, 1, 204, 0},
    {36, 0, FADE, 1, 24, 0},   {36, 1, STAGE, 0, 206, 0}, {52, 0, CAMERA, 3, 32, 0},
    {52, 0, STAGE, 1, 206, 0}, {52, 1, STAGE, 0, 13, 0},  {56, 0, CAMERA, 2, 32, 0},
    {60, 0, CAMERA, 3, 32, 0}, {64, 0, CAMERA, 2, 32, 0}, {68, 0, CAMERA, 3, 32, 0},
    {68, 0, STAGE, 1, 13, 0},  {68, 1, STAGE, 0, 402, 0}, {76, 0, CAMERA, 2, 32, 0},
    {84, 0, CAMERA, 3, 32, 0}, {84, 0, STAGE, 1, 402, 0}, {84, 1, STAGE, 0, 397, 0},
    {92, 0, STAGE, 1, 397, 0}, {99, 0, MISC, 5, 0, 0},
};

const demo_camera_path demo_camera_paths_a[DEMO_PATHS] = {
    {{53.1f, -125.3f, -402.34f}, {65.6f, -138.2f, -428.4f}, 0.0f, -1.0f, 1.08f, 0, 32767, 32767},
    {{10.276f, 1.66f, 7.616f}, {10.572f, 1.722f, 2.585f}, -30.0f, 1.5f, 1.0f, 0, 32767, 32767},
};
// Here the two numbers after the points are the shares of the remaining distance covered per tick,
// first for the eye, then for the look point. At 0.025 about half the way is left after 28 ticks.
const demo_camera_path demo_camera_paths_b[DEMO_PATHS] = {
    {{28.6f, 299.1f, -111.3f}, {23.8f, 5.1f, -67.7f}, 0.025f, 0.025f, 0.0f, 0, 0, 0},
    {{10.276f, 1.66f, 7.616f}, {10.572f, 1.722f, 2.585f}, 0.4f, 0.4f, 0.0f, 0, 0, 0},
};

// Indexed by ape kind, as are the yaws below; kind 4 has no entry, and demo_ball_main then leaves
// the ball where it is.
const vec3 demo_start_points[DEMO_START_POINTS] = {
    {0.5f, 0.5f, -88.0f}, {28.0f, 0.5f, -93.0f}, {-3.8f, 0.5f, -70.5f}, {698.0f, 447.0f, 243.0f}};
const s16 demo_start_yaws[DEMO_START_POINTS] = {4096, 0, 0, 0};

const keyframe_row* const demo_tilt_curves[2] = {tilt_x, tilt_z};
// demo_camera_main reads these by index: 0 to 2 make the eye and 3 to 5 the look point, so the
// order is fixed.
const keyframe_row* const demo_camera_curves[6] = {eye_x, eye_y, eye_z, look_x, look_y, look_z};
