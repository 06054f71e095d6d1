#include "stage/stage_features.h"

#include "stage/stage_floor_maker.h"
#include "stage/stcoli_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr f32 FEATURE_PI = 3.14159265f;
constexpr u32 FEATURE_POS_CLR = 0xa00;    // position and vertex colour
constexpr u32 FEATURE_MESH_PRELIT = 0x09; // lit by its vertex colours alone

// The main goal (kind 0) of the floor's first group.
const stage_goal* feature_main_goal(const stage_course_floor& f) {
    for (const stage_goal& g : f.stage.groups[0].goals)
        if (g.kind == 0) return &g;
    return nullptr;
}

f32 feature_floor_height(const stage_course_floor& f) {
    return f.stage.start.pos[1] - STAGE_FLOOR_BALL_LIFT;
}

void feature_piece_sloped(stage_course_floor* f, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1,
                          u32 group = 0) {
    f->stage.add_slope(group, x0, z0, x1, z1, y0, y1);
    f->pieces.push_back({x0, z0, x1, z1, y0, y1, group});
}

void feature_piece(stage_course_floor* f, f32 x0, f32 z0, f32 x1, f32 z1, f32 y, u32 group = 0) {
    feature_piece_sloped(f, x0, z0, x1, z1, y, y, group);
}

void feature_wall(stage_course_floor* f, f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1,
                  u32 group) {
    f->stage.add_wall(group, x0, z0, x1, z1, y0, y1);
    f->stage.add_wall(group, x1, z1, x0, z0, y0, y1);
    f->walls.push_back({x0, z0, x1, z1, y0, y1, group});
}

// Every family floor starts on the plate x -4..4, z 4..10 with the ball at
// z 7. The entry stands across a side plate to its left, looked through
// towards -x; the partner, feature_turned to face +z, three units beyond the goal
// on the goal plate (which runs five past it), so that a ball leaving it
// rolls back into the goal. Both lie off the way from start to goal.
void feature_wormhole_floor(stage_course_floor* f) {
    const stage_goal* goal = feature_main_goal(*f);
    if (!goal) return;
    const f32 y = feature_floor_height(*f);
    feature_piece(f, -12, 4, -4, 10, y);
    stage_group_desc& g = f->stage.groups[0];
    g.wormholes.push_back({1, {-9, y, 7}, {0, 0x4000, 0}, 1});
    g.wormholes.push_back({1, {goal->pos[0], goal->pos[1], goal->pos[2] - 3}, {0, 0, 0}, 0});
}

// The lift's animation id, which its switch plays.
constexpr s16 FEATURE_LIFT_ANIM = 7;
constexpr u32 FEATURE_GROUP_PLAY = 0, FEATURE_GROUP_STOP = 1;
// A group's flag: it tips under the ball as a seesaw.
constexpr u16 FEATURE_GROUP_SEESAW = 2;

// The models the features floor places, by its model definitions.
const char* const feature_shape_names[] = {"sphere", "cone", "cylinder"};

std::string feature_model_name(s32 id, const char* what) {
    char name[40];
    std::snprintf(name, sizeof name, "st%03d_%s", id, what);
    return name;
}

void feature_floor(stage_course_floor* f) {
    const f32 y = feature_floor_height(*f);
    StageBuilder& s = f->stage;
    // The lift: a plate of its own group right of the start, walled at its
    // far side so that a ball rolled onto it stays; the switch in its
    // middle plays the group's rise and fall, stopped at the bottom until
    // then.
    const u32 lift = u32(s.groups.size());
    s.groups.resize(lift + 1);
    feature_piece(f, 4, 4, 12, 10, y, lift);
    feature_wall(f, 12, 4, 12, 10, y, y + 1, lift);
    stage_group_desc& lg = s.groups[lift];
    const f32 rise = STAGE_FEATURES_LIFT_RISE;
    for (auto [t, v] : {std::pair{0.0f, 0.0f}, {3.0f, rise}, {6.0f, rise}, {9.0f, 0.0f}})
        lg.anim[4].push_back({t, v, 2, 0, 0});
    lg.loop_start = 0;
    lg.loop_end = 9;
    lg.anim_id = FEATURE_LIFT_ANIM;
    lg.initial_play_state = FEATURE_GROUP_STOP;
    lg.switches.push_back({{7.5f, y, 7}, {0, 0, 0}, u16(FEATURE_GROUP_PLAY), FEATURE_LIFT_ANIM, 0});
    // The stage-wide list holds every switch too: the replay recorder reads
    // it to know which moving parts a switch plays, and keeps their state.
    s.switches.push_back(lg.switches.back());
    char name[32];
    std::snprintf(name, sizeof name, "st%03d_g%u", f->id, lift);
    lg.models.push_back(u32(s.model_defs.size()));
    s.model_defs.push_back({0, {{name, 0}}});
    // A glass canopy over the switch, riding with the lift: translucent,
    // drawn after every other model of the stage so that the switch and
    // the ball under it show through.
    lg.models.push_back(u32(s.model_defs.size()));
    s.model_defs.push_back({STAGE_MODEL_LATE, {{feature_model_name(f->id, "canopy"), 0}}});

    stage_group_desc& g0 = s.groups[0];
    // Behind the lift, at the floor's level, a plate with a second goal
    // facing the lift, along its wall: a ball rolled back off the lift at
    // its foot rolls through it; off the raised lift it runs into the goal's
    // bag hanging over it, which throws it back.
    const f32(&bg)[2] = stage_features_back_goal_xz;
    feature_piece(f, 7, 10, 14, 16, y);
    g0.goals.push_back({{bg[0], y, bg[1]}, {0, s16(0x8000), 0}, 0, 0});

    // Left: a bar across the way of a ball rolled that side, sliding along
    // its length as the floor tilts.
    feature_piece(f, -12, 4, -4, 10, y);
    g0.bars.push_back({{STAGE_FEATURES_BAR_X, y, 6.25f}, {0, 0, 0}, 0, {1, 1, 1}});

    // Behind: a sphere, a cone and a cylinder, each where the ball rolled
    // back (to the left, straight, to the right) meets it.
    feature_piece(f, -7, 10, 7, 17, y);
    const f32(&xz)[3][2] = stage_features_shape_xz;
    const stage_v3 at[3] = {
        {xz[0][0], y + 0.8f, xz[0][1]}, {xz[1][0], y, xz[1][1]}, {xz[2][0], y + 0.8f, xz[2][1]}};
    g0.spheres.push_back({{at[0][0], at[0][1], at[0][2]}, 0.8f, 0, 0});
    g0.cones.push_back({{at[1][0], at[1][1], at[1][2]}, {0, 0, 0}, 0, 1.0f, 2.0f, 0});
    g0.cylinders.push_back({{at[2][0], at[2][1], at[2][2]}, 0.7f, 1.6f, {0, 0, 0}, 0});
    for (int k = 0; k < 3; ++k) {
        // Near, the round shape; from afar (under 60 pixels across) a
        // coarse one of six sides.
        const u32 def = u32(s.model_defs.size());
        const std::string near = feature_model_name(f->id, feature_shape_names[k]);
        s.model_defs.push_back({0, {{near, 60}, {near + "_far", 0}}});
        g0.places.push_back({def, at[k], {0, 0, 0}, 0, {1, 1, 1}});
    }

    // In front of the lift, off the way ahead, a pit: a ball dropped off
    // the lift's front edge is out as soon as it sinks below the floor's
    // level there, not only once it has fallen to the stage's fall-out
    // height; a glow pulses over it, swelling and reddening as it warns.
    const f32(&pit)[4] = stage_features_pit;
    const f32 pit_x = (pit[0] + pit[2]) / 2, pit_z = (pit[1] + pit[3]) / 2;
    g0.fallout_boxes.push_back({{pit_x, y - STAGE_FEATURES_PIT_DEPTH / 2, pit_z},
                                {pit[2] - pit[0], STAGE_FEATURES_PIT_DEPTH, pit[3] - pit[1]},
                                {0, 0, 0},
                                0});
    stage_effect_desc glow;
    glow.loop_start = 0;
    glow.loop_end = 2;
    glow.pos = {pit_x, y + 0.5f, pit_z};
    for (int k = 0; k < 3; ++k)
        glow.curves[size_t(k)] = {{0, 1.2f, 1}, {1, 2.0f, 1}, {2, 1.2f, 1}};
    glow.curves[4] = {{0, 1.0f, 1}, {2, 1.0f, 1}};
    glow.curves[5] = {{0, 0.6f, 1}, {1, 0.15f, 1}, {2, 0.6f, 1}};
    glow.curves[6] = {{0, 0.2f, 1}, {2, 0.2f, 1}};
    glow.curves[7] = {{0, 0.5f, 1}, {1, 0.2f, 1}, {2, 0.5f, 1}};
    g0.effects.push_back(glow);

    g0.tree = stage_tree_kind::octree;

    // Over the floor's minute the light swings from the left to the right
    // and back, and the fog closes in, warms and clears again.
    const f32 loop = s.loop_end;
    s.light_anim[0] = {{0, -0.6f, 1}, {loop / 2, 0.6f, 1}, {loop, -0.6f, 1}};
    s.light_anim[1] = {{0, -1, 1}, {loop, -1, 1}};
    s.light_anim[2] = {{0, -0.4f, 1}, {loop, -0.4f, 1}};
    s.fog_anim[0] = {{0, 40, 1}, {loop / 2, 10, 1}, {loop, 40, 1}};
    s.fog_anim[1] = {{0, 160, 1}, {loop / 2, 60, 1}, {loop, 160, 1}};
    s.fog_anim[2] = {{0, 0.6f, 1}, {loop / 2, 1.0f, 1}, {loop, 0.6f, 1}};
    s.fog_anim[3] = {{0, 0.7f, 1}, {loop / 2, 0.6f, 1}, {loop, 0.7f, 1}};
    s.fog_anim[4] = {{0, 0.9f, 1}, {loop / 2, 0.4f, 1}, {loop, 0.9f, 1}};

    // At the back of the left plate a bumper, in the way of a ball pushed
    // left from between the sphere and the cone.
    const f32(&bx)[2] = stage_features_bumper_xz;
    s.groups[0].bumpers.push_back({{bx[0], y, bx[1]}, {0, 0, 0}, 0, {1, 1, 1}});

    // Beyond the shapes a seesaw of its own group, tipping under a ball
    // rolled onto it, its floor's pattern creeping slowly sideways.
    const u32 seesaw = u32(s.groups.size());
    s.groups.resize(seesaw + 1);
    feature_piece(f, -4, 17, 4, 23, y, seesaw);
    stage_group_desc& sg = s.groups[seesaw];
    sg.flags |= FEATURE_GROUP_SEESAW;
    sg.origin = {0, y, 20};
    sg.seesaw[0] = 0.5f;
    sg.seesaw[1] = 0.1f;
    sg.seesaw[2] = 0.2f;
    sg.has_scroll = true;
    sg.scroll = {0.05f, 0.0f};
    std::snprintf(name, sizeof name, "st%03d_g%u", f->id, seesaw);
    sg.models.push_back(u32(s.model_defs.size()));
    s.model_defs.push_back({0, {{name, 0}}});
}

// The pillar hall of STAGE_PILLAR_FLOOR_ID: the floor's goal plate leads
// on down a ramp to height 0 and into the hall, whose goal stands at its
// far end.
constexpr f32 PILLAR_HALL_TOP = -62.5f, PILLAR_HALL_END = -168.0f, PILLAR_HALL_HALF = 12.0f;
constexpr f32 PILLAR_GOAL_Z = -163.0f;

void feature_pillar_hall(stage_course_floor* f) {
    StageBuilder& s = f->stage;
    stage_group_desc& g0 = s.groups[0];
    const auto main = std::find_if(g0.goals.begin(), g0.goals.end(),
                                   [](const stage_goal& g) { return g.kind == 0; });
    if (main == g0.goals.end()) throw std::invalid_argument("stage 229 has no goal to move");
    // The goal plate runs 5 beyond its goal, as wide as the way.
    const f32 cx = main->pos[0], y = main->pos[1], z = main->pos[2] - 5;
    g0.goals.erase(main);
    // The hall's pillars are the floor's second group: its own moving
    // floors, if it had any, would take that place.
    if (s.groups.size() != 1) throw std::invalid_argument("stage 229 has moving floors of its own");
    const f32 ramp = z - PILLAR_HALL_TOP;
    if (ramp < std::max(2.0f, std::fabs(y) / 0.3f))
        throw std::invalid_argument("stage 229's way ends too near its pillar hall");
    feature_piece_sloped(f, std::min(cx, 0.0f) - 3, PILLAR_HALL_TOP, std::max(cx, 0.0f) + 3, z, 0,
                         y);
    feature_piece(f, -PILLAR_HALL_HALF, PILLAR_HALL_END, PILLAR_HALL_HALF, PILLAR_HALL_TOP, 0);
    g0.goals.push_back({{0, 0, PILLAR_GOAL_Z}, {0, 0, 0}, 0, 0});
    // The collision finds the floor's pieces only inside its reference
    // sphere: it must reach the hall's far corners.
    const f32 far = std::sqrt(PILLAR_HALL_HALF * PILLAR_HALL_HALF + PILLAR_HALL_END * PILLAR_HALL_END);
    for (group_ref_point& p : g0.ref_points)
        p.radius = std::max(p.radius, far + 2);

    const u32 hall = 1;
    s.groups.resize(hall + 1);
    stage_group_desc& g = s.groups[hall];
    // The pillars and the drum are shapes, not triangles: the group holds
    // no triangle for a tree to find.
    g.tree = stage_tree_kind::none;
    const f32 h = STAGE_PILLAR_HEIGHT;
    const u32 pillar = u32(s.model_defs.size()), drum = pillar + 1;
    s.model_defs.push_back({0, {{feature_model_name(f->id, "pillar"), 0}}});
    s.model_defs.push_back({0, {{feature_model_name(f->id, "drum"), 0}}});
    for (const auto& p : stage_pillar_points) {
        g.cylinders.push_back({{p[0], h / 2, p[1]}, STAGE_PILLAR_RADIUS, h, {0, 0, 0}, 0});
        g.places.push_back({pillar, {p[0], 0, p[1]}, {0, 0, 0}, 0, {1, 1, 1}});
    }
    const f32(&d)[2] = stage_pillar_drum_xz;
    g.cylinders.push_back({{d[0], 0.5f, d[1]}, STAGE_PILLAR_DRUM_RADIUS, 1.0f, {0, 0, 0}, 0});
    g.places.push_back({drum, {d[0], 0, d[1]}, {0, 0, 0}, 0, {1, 1, 1}});
    // The group's origin stays at the world's: its translation is how far
    // it has slid, which the shadow pass adds to each pillar. Eased at
    // each end, as a ball caught against a pillar is pushed, not struck.
    const f32 t = STAGE_PILLAR_SWAY_SECONDS, w = STAGE_PILLAR_SWAY;
    g.anim[3] = {{0, 0, 2}, {t / 4, w, 2}, {3 * t / 4, -w, 2}, {t, 0, 2}};
    g.loop_start = 0;
    g.loop_end = t;
}

// A plate of its own group beside the start, turning about its middle; a
// short bridge from the start plate reaches its edge, and the plate lies a
// hair above the bridge, so that its corners, turned, pass over the
// bridge's end.
void feature_turning_plate(stage_course_floor* f) {
    const f32 y = feature_floor_height(*f);
    StageBuilder& s = f->stage;
    const f32(&c)[2] = stage_turning_plate_xz;
    const f32 r = STAGE_TURNING_PLATE_HALF;
    feature_piece(f, 4, c[1] - 1, c[0] - r, c[1] + 1, y);
    const u32 g = u32(s.groups.size());
    s.groups.resize(g + 1);
    feature_piece(f, c[0] - r, c[1] - r, c[0] + r, c[1] + r, y + 0.05f, g);
    stage_group_desc& d = s.groups[g];
    d.origin = {c[0], y, c[1]};
    d.anim[1] = {{0, 0, 1}, {STAGE_TURNING_SECONDS, 360, 1}}; // degrees about y
    d.loop_start = 0;
    d.loop_end = STAGE_TURNING_SECONDS;
    char name[32];
    std::snprintf(name, sizeof name, "st%03d_g%u", f->id, g);
    d.models.push_back(u32(s.model_defs.size()));
    s.model_defs.push_back({0, {{name, 0}}});
}

// A solid feature_turned about y from a profile of (radius, height) points, bottom
// to top, in `sides` faces, shaded as if lit from the upper left; both
// windings, so every face shows.
gma_model feature_turned(const std::string& name, const std::vector<std::pair<f32, f32>>& profile,
                         int sides, std::array<u8, 3> colour, u8 alpha = 255,
                         stage_v3 at = {0, 0, 0}) {
    std::vector<std::vector<gma_vertex>> strips;
    f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t p = 0; p + 1 < profile.size(); ++p) {
        std::vector<gma_vertex> strip;
        for (int i = 0; i <= sides; ++i) {
            const f32 a = 2 * FEATURE_PI * f32(i) / f32(sides);
            const f32 shade = 0.65f + 0.35f * std::cos(a - 2.3f);
            const std::array<u8, 4> c = {u8(f32(colour[0]) * shade), u8(f32(colour[1]) * shade),
                                         u8(f32(colour[2]) * shade), alpha};
            for (size_t q : {p + 1, p}) {
                gma_vertex v;
                const f32 r = profile[q].first, h = profile[q].second;
                v.position = {at[0] + r * std::cos(a), at[1] + h, at[2] + r * std::sin(a)};
                v.colour = c;
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v.position[size_t(k)]);
                    hi[k] = std::max(hi[k], v.position[size_t(k)]);
                }
                strip.push_back(v);
            }
        }
        strips.push_back(strip);
    }
    gma_model m = stage_model_bounded(name, lo, hi);
    const std::vector<u8> list = gma_display_list(FEATURE_POS_CLR, strips);
    // A see-through solid's mesh goes with the translucent ones.
    (alpha == 255 ? m.layer1 : m.layer2) = {gma_mesh{.flags = FEATURE_MESH_PRELIT,
                                                     .alpha = alpha,
                                                     .layer_count = 0,
                                                     .attr_mask = FEATURE_POS_CLR,
                                                     .list0 = list,
                                                     .list1 = list}};
    return m;
}

std::vector<std::pair<f32, f32>> feature_ball_profile(f32 r, int rings) {
    std::vector<std::pair<f32, f32>> out;
    for (int i = 0; i <= rings; ++i) {
        const f32 t = FEATURE_PI * f32(i) / f32(rings);
        out.push_back({r * std::sin(t), -r * std::cos(t)});
    }
    return out;
}

// Texture descriptor flags of a mirror: mapped by the surroundings, mirrored
// at the picture's edges in both directions (no seam where the view's
// normals reach its rim).
constexpr u32 FEATURE_TEX_MIRROR = 0x1 | 2u << 2 | 2u << 4;
constexpr u32 FEATURE_POS_NRM_TEX = 0x2600; // position, normal, texture coordinate 0
constexpr u32 FEATURE_MESH_PRELIT_ONLY = 0x01;

// A solid turned about y as feature_turned makes it, of polished metal: no
// colour of its own, only the mirror picture (descriptor 0 of the floor's
// texture file) by its normals as the view sees them. The normals run
// round the axis smoothly and are flat along the profile, so the caps and
// the side each mirror their own part of the surroundings.
gma_model feature_turned_mirror(const std::string& name,
                                const std::vector<std::pair<f32, f32>>& profile, int sides) {
    std::vector<std::vector<gma_vertex>> strips;
    f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t p = 0; p + 1 < profile.size(); ++p) {
        const f32 dr = profile[p + 1].first - profile[p].first;
        const f32 dh = profile[p + 1].second - profile[p].second;
        const f32 len = std::sqrt(dr * dr + dh * dh);
        const f32 nr = dh / len, nh = -dr / len;
        std::vector<gma_vertex> strip;
        for (int i = 0; i <= sides; ++i) {
            const f32 a = 2 * FEATURE_PI * f32(i) / f32(sides);
            for (size_t q : {p + 1, p}) {
                gma_vertex v;
                const f32 r = profile[q].first, h = profile[q].second;
                v.position = {r * std::cos(a), h, r * std::sin(a)};
                v.normal = {nr * std::cos(a), nh, nr * std::sin(a)};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v.position[size_t(k)]);
                    hi[k] = std::max(hi[k], v.position[size_t(k)]);
                }
                strip.push_back(v);
            }
        }
        strips.push_back(strip);
    }
    gma_model m = stage_model_bounded(name, lo, hi);
    m.textures = {gma_texture{.flags = FEATURE_TEX_MIRROR, .tpl_index = 0}};
    const std::vector<u8> list = gma_display_list(FEATURE_POS_NRM_TEX, strips);
    m.layer1 = {gma_mesh{.flags = FEATURE_MESH_PRELIT_ONLY,
                         .texture_index = 0,
                         .attr_mask = FEATURE_POS_NRM_TEX,
                         .list0 = list,
                         .list1 = list}};
    return m;
}

u32 feature_rgb(f32 r, f32 g, f32 b) {
    auto byte = [](f32 c) { return u32(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | 0x80u << 24;
}

} // namespace

void stage_features_add(stage_course_floor* f) {
    if (f->id == STAGE_WORLD_BUMPER_FLOOR_ID || f->id == STAGE_LAVA_BUMPER_FLOOR_ID ||
        f->id == STAGE_TURNING_FLOOR_ID) {
        // On the start plate's front corner, in sight from the start and off
        // the way to the goal.
        const f32 y = feature_floor_height(*f);
        f->stage.groups[0].bumpers.push_back({{3, y, 5}, {0, 0, 0}, 0, {1, 1, 1}});
    }
    if (f->id == STAGE_WORMHOLE_FLOOR_ID) feature_wormhole_floor(f);
    if (f->id == STAGE_FEATURES_FLOOR_ID) feature_floor(f);
    if (f->id == STAGE_PILLAR_FLOOR_ID) feature_pillar_hall(f);
    if (f->id == STAGE_TURNING_FLOOR_ID) feature_turning_plate(f);
}

void stage_features_models(const stage_course_floor& f, std::vector<gma_model>* models) {
    if (f.id == STAGE_PILLAR_FLOOR_ID) {
        // Pale stone, the drum darker.
        const f32 h = STAGE_PILLAR_HEIGHT, r = STAGE_PILLAR_RADIUS, d = STAGE_PILLAR_DRUM_RADIUS;
        models->push_back(feature_turned(feature_model_name(f.id, "pillar"),
                                         {{0, 0}, {r, 0}, {r, h}, {0, h}}, 16, {225, 215, 190}));
        models->push_back(feature_turned(feature_model_name(f.id, "drum"),
                                         {{0, 0}, {d, 0}, {d, 1.0f}, {0, 1.0f}}, 24, {170, 120, 80}));
        return;
    }
    if (f.id != STAGE_FEATURES_FLOOR_ID) return;
    const s32 id = f.id;
    const std::array<u8, 3> red = {230, 80, 70}, green = {90, 200, 90};
    models->push_back(
        feature_turned(feature_model_name(id, "sphere"), feature_ball_profile(0.8f, 10), 20, red));
    models->push_back(feature_turned(feature_model_name(id, "sphere_far"),
                                     feature_ball_profile(0.8f, 3), 6, red));
    models->push_back(
        feature_turned(feature_model_name(id, "cone"), {{1.0f, 0}, {0, 2.0f}}, 20, green));
    models->push_back(
        feature_turned(feature_model_name(id, "cone_far"), {{1.0f, 0}, {0, 2.0f}}, 6, green));
    const std::vector<std::pair<f32, f32>> can = {
        {0, -0.8f}, {0.7f, -0.8f}, {0.7f, 0.8f}, {0, 0.8f}};
    models->push_back(feature_turned_mirror(feature_model_name(id, "cylinder"), can, 20));
    models->push_back(feature_turned_mirror(feature_model_name(id, "cylinder_far"), can, 6));
    // A glass dome over the switch on the lift, in the lift's frame.
    std::vector<std::pair<f32, f32>> dome;
    for (int i = 0; i <= 6; ++i) {
        const f32 t = 0.5f * FEATURE_PI * f32(i) / 6;
        dome.push_back({1.6f * std::cos(t), 2.6f * std::sin(t)});
    }
    models->push_back(feature_turned(feature_model_name(id, "canopy"), dome, 24, {170, 220, 255},
                                     90, {7.5f, feature_floor_height(f), 7}));
}

u32 stage_features_mirror_texel(f32 u, f32 v) {
    // The sun, high on the left.
    const f32 du = u - 0.3f, dv = v - 0.22f;
    if (du * du + dv * dv < 0.07f * 0.07f) return feature_rgb(1.0f, 0.98f, 0.85f);
    if (v < 0.5f) {
        // The sky: deep blue overhead, paling to the horizon.
        const f32 t = v / 0.5f;
        return feature_rgb(0.15f + 0.75f * t, 0.35f + 0.6f * t, 0.8f + 0.2f * t);
    }
    // The ground: dark by the horizon, warmer below, crossed by fields of
    // two shades an eighth of the way wide, so that a turn shows; straight
    // ahead (u 0.5) lies in the middle of a field.
    const f32 t = (v - 0.5f) / 0.5f;
    const f32 field = (int(u * 8.0f + 0.5f) & 1) ? 1.0f : 0.8f;
    return feature_rgb((0.25f + 0.35f * t) * field, (0.22f + 0.2f * t) * field,
                       (0.2f + 0.08f * t) * field);
}

std::vector<tpl_image> stage_features_pictures(const stage_course_floor& f) {
    if (f.id != STAGE_FEATURES_FLOOR_ID) return {};
    constexpr u32 side = STAGE_FEATURES_MIRROR_SIDE;
    std::vector<u32> texels(side * side);
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
            texels[y * side + x] =
                stage_features_mirror_texel((f32(x) + 0.5f) / side, (f32(y) + 0.5f) / side);
    return {tpl_image{.format = 6, .width = side, .height = side, .levels = {texels}}};
}
