// Writes stage definition files ("STAGE%03d.lz"): a description of the
// stage's collision groups and objects laid out as the game's loader reads
// it, every address word an offset from the image start, then LZ-packed.
// Tests use it for fixtures, the demo disc for its stages.
#pragma once
#include "platform/types.h"
#include "stage/stcoli_format.h"

#include <array>
#include <string>
#include <vector>

using stage_v3 = std::array<f32, 3>;
using stage_rot = std::array<s16, 3>;

// A collision triangle with its plane frame, as the collision code reads it.
coli_tri coli_tri_build(const stage_v3& a, const stage_v3& b, const stage_v3& c, u16 surface = 0);

struct stage_key {
    f32 time;
    f32 value;
    u32 mode = 1; // 0 step, 1 linear, else cubic
    f32 in_tangent = 0;
    f32 out_tangent = 0;
};
using stage_curve = std::vector<stage_key>; // empty: no curve (offset 0)

struct stage_lod_desc {
    std::string name;
    f32 threshold = 0;
};
struct stage_model_def_desc {
    u32 flags = 0;
    std::vector<stage_lod_desc> lods;
};

struct stage_place_desc {
    u32 def = 0; // index into the stage's model definitions
    stage_v3 pos = {0, 0, 0};
    stage_rot rot = {0, 0, 0};
    u16 view_mask = 0;
    stage_v3 scale = {1, 1, 1};
};

struct stage_wormhole_desc {
    u32 flags = 1;
    stage_v3 pos = {0, 0, 0};
    stage_rot rot = {0, 0, 0};
    u32 partner = 0; // index among the stage's wormholes (group order)
};

struct stage_effect_desc {
    f32 loop_start = 0, loop_end = 1;
    stage_v3 pos = {0, 0, 0};
    stage_rot rot = {0, 0, 0};
    std::array<stage_curve, 8> curves = {}; // scale x, y, z, -, red, green, blue, alpha
};

// How the group's triangle tree is written.
enum class stage_tree_kind { none, octree, quadtree };

struct stage_group_desc {
    stage_v3 origin = {0, 0, 0};
    stage_rot rest_rot = {0, 0, 0};
    u16 flags = 0;
    std::array<stage_curve, 6> anim = {}; // rot x, y, z (degrees), pos x, y, z; all empty: none
    stage_v3 conveyor = {0, 0, 0};
    std::vector<coli_tri> tris;
    stage_tree_kind tree = stage_tree_kind::quadtree;
    s32 tree_depth = -1;         // levels of splitting; -1 picks one from the triangle count
    std::vector<u8> tree_stream; // when not empty, written as the tree as it stands
    std::vector<stage_goal> goals;
    std::vector<stage_bumper> bumpers;
    std::vector<stage_bumper> bars;
    std::vector<stage_banana> bananas;
    std::vector<stage_cone> cones;
    std::vector<stage_sphere> spheres;
    std::vector<stage_cylinder> cylinders;
    std::vector<stage_fallout_box> fallout_boxes;
    std::vector<stage_place_desc> places;
    std::vector<u32> models; // model definitions drawn in the group's frame
    std::vector<stage_effect_desc> effects;
    s16 anim_id = 0;
    u8 coli_mask = 0;
    u8 draw_mask = 0;
    std::vector<stage_switch> switches;
    std::vector<group_ref_point> ref_points;
    f32 seesaw[3] = {0, 0, 0}; // sensitivity, friction, spring
    std::vector<stage_wormhole_desc> wormholes;
    u32 initial_play_state = 0;
    f32 loop_start = 0, loop_end = 0;
    bool has_scroll = false;
    tex_scroll scroll = {0, 0};
};

struct stage_object_desc {
    u32 flags = 0;
    std::string name;
    stage_v3 pos = {0, 0, 0};
    stage_rot rot = {0, 0, 0};
    stage_v3 scale = {1, 1, 1};
    std::array<stage_curve, 11> anim = {}; // all empty: none
    f32 loop_start = 0, loop_end = 0;       // seconds
    u16 anim_mode = 0; // bit 0: stop at the end; bits 14-15: the clock
    f32 fade = 0;
    // The extra record, written when any part or the scroll is given.
    std::vector<bg_frame_part> frame_parts = {};
    std::vector<bg_billboard_part> billboard_parts = {};
    bool has_scroll = false;
    std::array<f32, 2> scroll = {0, 0};
};

// A piece of a floor's design: a plate or ramp (x0..x1 by z0..z1, height y0
// along its z0 edge and y1 along its z1 edge) or a wall (from (x0, z0) to
// (x1, z1), standing from y0 up to y1), in collision group `group`.
struct stage_design_piece {
    f32 x0, z0, x1, z1;
    f32 y0, y1;
    u32 group;
};
static_assert(sizeof(stage_design_piece) == 28);

struct StageBuilder {
    f32 loop_start = 0, loop_end = 60;
    stage_start start = {{0, 1, 0}, {0, 0, 0}, 0};
    bool has_start2 = false;
    stage_start start2 = {};
    bool has_fallout = true;
    f32 fallout_height = -20;
    std::vector<stage_group_desc> groups;
    std::vector<stage_model_def_desc> model_defs;
    std::vector<stage_object_desc> bg_objects;
    std::vector<stage_object_desc> fg_objects;
    std::vector<stage_prop> props;
    std::vector<bg_guest_spot> guest_places;
    std::vector<stage_switch> switches; // the stage-wide switch list
    // Fog animation: start, end, red, green, blue, one unread; all empty: none.
    std::array<stage_curve, 6> fog_anim = {};
    s32 fog_kind = -1; // -1: no fog settings record
    // Light direction curves x, y, z; all empty: no light animation.
    std::array<stage_curve, 3> light_anim = {};
    // The floor's design, which the file keeps for tools and no game code
    // reads: the plates and ramps and the walls the floor was made of, a
    // label for each group and the routes from the start to the first and
    // the last goal (docs/stage-files.md). Written when has_design is set.
    bool has_design = false;
    std::vector<stage_design_piece> design_plates;
    std::vector<stage_design_piece> design_walls;

    // Helpers for the common shapes, in group g.
    void add_floor(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y, u16 surface = 0);
    void add_slope(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u16 surface = 0);
    // A wall from (x0, z0) to (x1, z1) between heights y0 and y1, facing
    // the side on the left of the direction of travel.
    void add_wall(u32 g, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u16 surface = 0);
    // A step up of height h along x from floor y: the riser and the tread.
    void add_step(u32 g, f32 x, f32 z0, f32 z1, f32 y, f32 h, f32 depth, u16 surface = 0);

    // The unpacked image and its packed file.
    std::vector<u8> image() const;
    std::vector<u8> file() const;
};

// "STAGE%03d.lz".
std::string stage_file_name(s32 stage);

// A tree stream for triangles (tag first): cells split depth times over the
// triangles' box, each leaf listing the triangles whose box, grown by reach
// on every side (so that a ball's centre near a triangle finds it), meets
// the cell.
std::vector<u8> stage_tree_stream(const std::vector<coli_tri>& tris, stage_tree_kind kind,
                                  s32 depth, f32 reach = 1.0f);

// The demo disc's first stage: a floor with a slope, a wall, a step, a goal,
// bananas, a bumper and a fall-out height; and its model names.
StageBuilder stage_make_demo(s32 stage);
