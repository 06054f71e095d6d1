// The demo disc's course: ten short floors of our own under the stage ids
// the ten-floor course script reads. Each floor is a list of pieces (flat
// plates and ramps, some on a moving group) from which both the collision
// triangles and the floor models are made, so what the ball rolls on is
// what the player sees.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <array>
#include <string>
#include <vector>

// The course's stage ids, in course order.
inline constexpr std::array<s32, 10> stage_course_ids = {331, 332, 333, 334, 335,
                                                         336, 337, 338, 339, 978};

// The first stage: a first floor for a player (the story's eighth world
// opens with it).
inline constexpr s32 STAGE_FIRST_STEPS_ID = 1;
// The attract loop's controls screen plays this floor (not a course floor).
inline constexpr s32 STAGE_CONTROLS_ID = 70;
// The name-entry scene's stage: a plate under the six name places.
inline constexpr s32 STAGE_NAME_ENTRY_ID = 200;
// The ring floor of the name-entry switch: a plate under the ring of 48
// buttons (17.5 from the middle), open towards -z where the ring has its
// gap and the goal stands.
inline constexpr s32 STAGE_RING_ID = 350;

// The attract demo's floors, in the order the demo visits them.
inline constexpr std::array<s32, 6> stage_demo_ids = {398, 397, 204, 206, 13, 402};

// The Beginner course's floors, in course order (course script 0). The
// first ten play the designs of the ten-floor course under their own
// numbers, in the ten-floor course's order, but for the attract demo's
// floors 204 and 206, which the course visits as they are; the rest are
// floors of the generated family (stage/stage_family.h).
inline constexpr std::array<s32, 39> stage_beginner_ids = {
    201, 202, 932, 938, 203, 204, 205, 206, 207, 208, 209, 210, 211,
    212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224,
    225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237};

// The ten-floor course's floor whose design a Beginner floor plays, the
// demo floor's own id for a demo floor, 0 for a family floor or an id not of
// the course.
s32 stage_beginner_design(s32 id);
inline constexpr size_t STAGE_BEGINNER_DESIGNED = 10;

// The background gallery: a floor per background type placing its scenery
// (tools/mkdisc/mkdisc_bg.cpp), on the first course floor's layout (the
// ending's plaza, stage 198, has its own).
struct stage_gallery_row {
    s32 type, stage;
};
inline constexpr stage_gallery_row stage_gallery_rows[] = {
    {1, 69},   {2, 199},  {3, 142},  {4, 137},  {5, 639},  {6, 141},  {7, 632},
    {8, 634},  {9, 757},  {10, 197}, {11, 151}, {12, 180}, {14, 179}, {15, 615},
    {16, 198}, {18, 17},  {21, 38},  {22, 59},  {24, 49},  {25, 48},  {26, 153},
    {27, 101}, {28, 159}, {30, 160}, {31, 140}, {32, 18},  {33, 161}, {34, 145},
    {36, 415}, {37, 411}, {38, 413}, {39, 407}, {40, 406}, {41, 416},
};
bool stage_gallery_floor(s32 id);

// Whether a floor of our own making serves the stage id: the courses'
// designs, the demo's, controls', name entry's, ring and shape-field
// floors, the gallery's, the first stages 0 and 1 and the title's backdrop
// 150. Every
// other id a course or the story names is a family floor.
bool stage_course_hand_made(s32 id);

// A rectangle of floor over x0..x1, z0..z1 (x0 < x1, z0 < z1), at height y0
// along its z0 edge rising (or falling) to y1 along its z1 edge.
struct stage_course_piece {
    f32 x0, z0, x1, z1;
    f32 y0, y1;
    u32 group = 0;
};

// A wall from (x0, z0) to (x1, z1) standing from y0 up to y1, solid from
// either side.
struct stage_course_wall {
    f32 x0, z0, x1, z1;
    f32 y0, y1;
    u32 group = 0;
};

struct stage_course_floor {
    s32 id = 0;
    std::string name; // the English stage name
    StageBuilder stage;
    std::vector<stage_course_piece> pieces;
    std::vector<stage_course_wall> walls;
};

// The floor of that id (one of stage_course_ids, stage_beginner_ids,
// stage_demo_ids, STAGE_FIRST_STEPS_ID, STAGE_CONTROLS_ID,
// STAGE_NAME_ENTRY_ID, STAGE_RING_ID, the shape field's (stage/
// stage_shape_field.h) or a family floor); throws
// std::invalid_argument for any other id.
stage_course_floor stage_course_make(s32 id);

// Puts the floor's pieces and walls, as they stand, into its stage file's
// design records (stage_writer.h); the disc's floors keep them.
void stage_course_keep_design(stage_course_floor* f);

// The floor's models: one per collision group that has pieces, named
// "st%03d_g%u", drawn in the group's frame; untextured, in vertex colours.
// A model named `name` whose centre, radius and box hold the corners lo, hi.
gma_model stage_model_bounded(const std::string& name, const f32 (&lo)[3], const f32 (&hi)[3]);

std::vector<gma_model> stage_course_models(const stage_course_floor& f);
