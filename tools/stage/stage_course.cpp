#include "stage/stage_course.h"
#include "stage/stage_family.h"
#include "stage/stage_floor_maker.h"
#include "stage/stage_shape_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

using floor_maker = stage_floor_maker;

// Floor layouts. Start and goal of each are on its comment line.

// Start (0, 0, 7), goal (0, 0, -10): one flat plate, open on every side.
stage_course_floor floor_flat_start() {
    floor_maker m(331, "Flat Start", 7, 0);
    m.piece(-4, -14, 4, 10, 0, 0);
    m.goal(-10, 0);
    m.banana(0, 2, 0);
    m.banana(0, -3, 0);
    m.banana(2.5f, -6, 0, 1);
    return m.done();
}

// Start (0, 4, 7) on a high plate, goal (0, 0, -13) below a ramp.
stage_course_floor floor_ramp() {
    floor_maker m(332, "Down the Ramp", 7, 4);
    m.piece(-4, 4, 4, 10, 4, 4);
    m.piece(-4, -8, 4, 4, 0, 4);
    m.piece(-5, -18, 5, -8, 0, 0);
    m.goal(-13, 0);
    m.banana(0, 1, 3);
    m.banana(0, -2, 2);
    m.banana(-3, -12, 0, 1);
    return m.done();
}

// Start (0, 0, 7), goal (0, 0, -16): a bridge 1.5 wide between two plates.
stage_course_floor floor_bridge() {
    floor_maker m(333, "Narrow Bridge", 7, 0);
    m.piece(-4, 2, 4, 10, 0, 0);
    m.piece(-0.75f, -12, 0.75f, 2, 0, 0);
    m.piece(-4, -20, 4, -12, 0, 0);
    m.goal(-16, 0);
    m.banana(0, -2, 0);
    m.banana(0, -7, 0);
    return m.done();
}

// Start (0, 0, 7), goal (0, 0, -15): a ferry (group 1) shuttles between the
// start plate and the goal plate, resting 2 s at each end.
stage_course_floor floor_ferry() {
    floor_maker m(334, "The Ferry", 7, 0);
    m.piece(-4, 2, 4, 10, 0, 0);
    m.piece(-2, -6, 2, 2, 0, 0, 1);
    m.piece(-4, -20, 4, -10, 0, 0);
    m.moves(1, 2, {{0, 0}, {2, 0}, {5, -4}, {7, -4}, {10, 0}});
    m.goal(-15, 0);
    m.banana(0, -1, 0, 0, 1);
    return m.done();
}

// Start (0, 0, 7), goal (0, 3, -12): a ramp up to a high plate.
stage_course_floor floor_uphill() {
    floor_maker m(335, "Uphill", 7, 0);
    m.piece(-4, 4, 4, 10, 0, 0);
    m.piece(-3, -8, 3, 4, 3, 0);
    m.piece(-4, -16, 4, -8, 3, 3);
    m.goal(-12, 3);
    m.banana(0, -2, 1.5f);
    m.banana(2, -12, 3, 1);
    return m.done();
}

// Start (0, 4, 7), goal (0, 1, -18): down a ramp onto a narrow bridge.
stage_course_floor floor_bridge_below() {
    floor_maker m(336, "Bridge Below", 7, 4);
    m.piece(-4, 4, 4, 10, 4, 4);
    m.piece(-3, -4, 3, 4, 1, 4);
    m.piece(-1, -14, 1, -4, 1, 1);
    m.piece(-4, -22, 4, -14, 1, 1);
    m.goal(-18, 1);
    m.banana(0, 0, 2.5f);
    m.banana(0, -9, 1);
    return m.done();
}

// Start (0, 0, 7), goal (0, 0, -17): a wide field of bananas, then a neck.
stage_course_floor floor_banana_field() {
    floor_maker m(337, "Banana Field", 7, 0);
    m.piece(-6, -6, 6, 10, 0, 0);
    m.piece(-1, -12, 1, -6, 0, 0);
    m.piece(-5, -22, 5, -12, 0, 0);
    m.goal(-17, 0);
    for (f32 x : {-4.0f, -2.0f, 2.0f, 4.0f})
        for (f32 z : {3.0f, -1.0f, -4.0f})
            m.banana(x, z, 0);
    m.banana(0, -9, 0, 1);
    return m.done();
}

// Start (0, 3, 7), goal (0, 0, -15): two plates and ramps stepping down.
stage_course_floor floor_terraces() {
    floor_maker m(338, "Terraces", 7, 3);
    m.piece(-4, 4, 4, 10, 3, 3);
    m.piece(-4, 0, 4, 4, 2, 3);
    m.piece(-4, -6, 4, 0, 2, 2);
    m.piece(-4, -10, 4, -6, 0, 2);
    m.piece(-4, -20, 4, -10, 0, 0);
    m.goal(-15, 0);
    m.banana(-2, -3, 2);
    m.banana(2, -3, 2);
    return m.done();
}

// Start (0, 0, 7), goal (0, 0, -14): a floor (group 1) sliding 1.5 either
// side across the way; 6 wide, it always holds the line x = 0.
stage_course_floor floor_sliding() {
    floor_maker m(339, "Sliding Floor", 7, 0);
    m.piece(-4, 2, 4, 10, 0, 0);
    m.piece(-3, -6, 3, 2, 0, 0, 1);
    m.piece(-4, -20, 4, -6, 0, 0);
    m.moves(1, 0, {{0, 0}, {1.5f, 1.5f}, {4.5f, -1.5f}, {6, 0}});
    m.goal(-14, 0);
    m.banana(0, -2, 0, 0, 1);
    return m.done();
}

// Start (0, 2, 7), goal (0, 0, -26): a ramp, a bridge and a ferry (group 1).
stage_course_floor floor_final() {
    floor_maker m(978, "Final Floor", 7, 2);
    m.piece(-4, 4, 4, 10, 2, 2);
    m.piece(-3, -2, 3, 4, 0, 2);
    m.piece(-0.75f, -10, 0.75f, -2, 0, 0);
    m.piece(-2, -18, 2, -10, 0, 0, 1);
    m.piece(-5, -30, 5, -22, 0, 0);
    m.moves(1, 2, {{0, 0}, {2, 0}, {4, -4}, {6, -4}, {8, 0}});
    m.goal(-26, 0);
    m.banana(0, 1, 1);
    m.banana(0, -6, 0);
    m.banana(0, -13, 0, 1, 1);
    return m.done();
}

} // namespace

// The controls screen's floor. Its script leans the floor forward from
// behind the following camera for over a minute, so a ball on an open floor
// would roll on for hundreds of units and off any edge: the floor is two
// fenced yards. The first (start (0, 0, 7)) has bananas and a slope up to a
// terrace, in the order the screen's lines tell; the second, on the terrace's
// level, is where the screen puts the ball for its second part (at
// (14.5, 2.5, -20)): a switch that stops and starts a low ferry (group 1)
// gliding across the yard, and a seesaw floor (group 2). The goal stands on
// a plate beyond the second yard's far wall, in sight but out of reach: a
// ball that reached it would float off into the sky for the rest of the
// screen.
stage_course_floor floor_controls() {
    floor_maker m(STAGE_CONTROLS_ID, "Controls", 7, 0);
    m.piece(-7, -4, 7, 12, 0, 0);
    m.banana(-3, 3, 0);
    m.banana(3, 3, 0);
    m.banana(0, -1, 0, 1);
    m.piece(-7, -12, 7, -4, 2, 0);
    m.piece(-7, -22, 7, -12, 2, 2);
    m.banana(0, -17, 2);
    // The walls stand a ball's height above the floor beside them, low
    // enough for the camera behind a ball held against one to look over.
    for (f32 x : {-7.0f, 7.0f}) {
        m.wall(x, 12, x, -4, -1, 1);
        m.wall(x, -4, x, -8, -1, 2);
        m.wall(x, -8, x, -12, -1, 3);
        m.wall(x, -12, x, -22, 1, 3);
    }
    m.wall(-7, 12, 7, 12, -1, 1);
    m.wall(-7, -22, 7, -22, 1, 3);

    m.piece(9, -34, 21, -8, 2, 2);
    m.f.stage.groups[0].switches.push_back({{17.5f, 2, -12}, {0, 0, 0}, 1, 1, 0});
    m.piece(10, -30, 14, -26, 2.3f, 2.3f, 1);
    m.moves(1, 0, {{0, 0}, {2, 0}, {4, 6}, {6, 6}, {8, 0}});
    m.f.stage.groups[1].anim_id = 1;
    m.piece(11, -42, 19, -34, 2, 2, 2);
    m.piece(9, -42, 11, -34, 2, 2);
    m.piece(19, -42, 21, -34, 2, 2);
    stage_group_desc& seesaw = m.f.stage.groups[2];
    seesaw.flags |= 2; // a seesaw: it tips under the ball
    seesaw.origin = {15, 2, -38};
    seesaw.seesaw[0] = 0.5f;
    seesaw.seesaw[1] = 0.1f;
    seesaw.seesaw[2] = 0.2f;
    m.piece(9, -52, 21, -42, 2, 2);
    m.banana(15, -46, 2);
    // Reaching down past the seesaw's lowest tip.
    m.fence(9, -52, 21, -8, -6, 3);
    m.piece(11, -62, 19, -54, 2, 2);
    m.goal(-58, 2, 15);
    return m.done();
}

// Start (0, 0, 8), goal (0, 2, -17): a first floor for a player. A
// walled plate with a bumper and a gentle slope up to the goal, and a low
// step beside the start.
stage_course_floor floor_first_steps() {
    floor_maker m(STAGE_FIRST_STEPS_ID, "First Steps", 8, 0);
    m.piece(-6, -10, 6, 10, 0, 0);
    m.piece(-6, -18, 6, -10, 2, 0);
    m.piece(-10, 10, -6, 14, 0.5f, 0.5f);
    m.wall(6, 10, 6, -18, 0, 2);
    m.wall(-6, -18, -6, 10, 0, 2);
    m.goal(-17, 2);
    m.banana(0, 2, 0);
    m.banana(2, 0, 0);
    m.banana(-2, -4, 0, 1);
    m.f.stage.groups[0].bumpers.push_back({{3, 0, -6}, {0, 0, 0}, 0, {1, 1, 1}});
    return m.done();
}

// The name-entry stage: the plate the six slot balls roll onto (they rest
// at y -2.15, a ball's radius above it) and the ground behind the wheel.
stage_course_floor floor_name_entry() {
    floor_maker m(STAGE_NAME_ENTRY_ID, "Name Entry", 0, -2.65f);
    m.piece(-4, -1, 4, 3.5f, -2.65f, -2.65f);
    m.piece(-9, -11, 9, -1, -2.65f, -2.65f);
    return m.done();
}

// Start (0, 0, -3), goal (0, 0, -26): the ring floor. The ball starts just
// short of the middle facing the ring's gap, beyond which the goal stands.
stage_course_floor floor_ring() {
    floor_maker m(STAGE_RING_ID, "Ring", -3, 0);
    m.piece(-21, -21, 21, 21, 0, 0);
    m.piece(-5, -30, 5, -21, 0, 0);
    m.goal(-26, 0);
    return m.done();
}

// A demo floor: a wide field under the demo's start points, a step up the
// middle whose height and a bank whose slope differ by floor, so that each
// floor looks its own under the demo camera. The goal stands on the bank,
// a third of the way up it.
stage_course_floor floor_demo(s32 id, s32 n) {
    static const char* const names[] = {"Open Field", "Gentle Bank", "Steep Bank",
                                        "Tall Step",  "Ember Field", "Long Step"};
    floor_maker m(id, names[n], -88.0f, 0.0f);
    const f32 bank = 0.5f * f32(n % 3);
    m.piece(-12, -100, 36, -60, 0, 0);
    m.piece(-12, -60, 36, -48, 0, 1.0f + 0.5f * f32(n));
    m.piece(-12, -112, 36, -100, bank, 0);
    for (s32 i = 0; i < 4; ++i)
        m.banana(-4.0f + 8.0f * f32(i), -80.0f + 2.0f * f32(n), 0);
    m.goal(-104, bank / 3);
    return m.done();
}

s32 stage_beginner_design(s32 id) {
    for (size_t n = 0; n < STAGE_BEGINNER_DESIGNED; ++n) {
        if (stage_beginner_ids[n] != id) continue;
        if (std::find(stage_demo_ids.begin(), stage_demo_ids.end(), id) != stage_demo_ids.end())
            return id;
        return stage_course_ids[n % stage_course_ids.size()];
    }
    return 0;
}

namespace {

// A design played under another stage number: its models are named after
// the number it is played under.
stage_course_floor renumbered(stage_course_floor f, s32 id) {
    const std::string from = "st" + std::to_string(f.id) + "_g";
    char to[16];
    std::snprintf(to, sizeof to, "st%03d_g", id);
    for (stage_model_def_desc& d : f.stage.model_defs)
        for (stage_lod_desc& lod : d.lods)
            if (lod.name.rfind(from, 0) == 0) lod.name = to + lod.name.substr(from.size());
    f.id = id;
    return f;
}

} // namespace

void stage_course_keep_design(stage_course_floor* f) {
    StageBuilder& s = f->stage;
    s.has_design = true;
    s.design_plates.clear();
    s.design_walls.clear();
    for (const stage_course_piece& p : f->pieces)
        s.design_plates.push_back({p.x0, p.z0, p.x1, p.z1, p.y0, p.y1, p.group});
    for (const stage_course_wall& w : f->walls)
        s.design_walls.push_back({w.x0, w.z0, w.x1, w.z1, w.y0, w.y1, w.group});
}

stage_course_floor stage_course_make(s32 id) {
    for (size_t n = 0; n < stage_demo_ids.size(); ++n)
        if (stage_demo_ids[n] == id) return floor_demo(id, s32(n));
    if (const s32 design = stage_beginner_design(id); design != 0)
        return renumbered(stage_course_make(design), id);
    switch (id) {
    case 331:
        return floor_flat_start();
    case 332:
        return floor_ramp();
    case 333:
        return floor_bridge();
    case 334:
        return floor_ferry();
    case 335:
        return floor_uphill();
    case 336:
        return floor_bridge_below();
    case 337:
        return floor_banana_field();
    case 338:
        return floor_terraces();
    case 339:
        return floor_sliding();
    case 978:
        return floor_final();
    case STAGE_FIRST_STEPS_ID:
        return floor_first_steps();
    case STAGE_CONTROLS_ID:
        return floor_controls();
    case STAGE_NAME_ENTRY_ID:
        return floor_name_entry();
    case STAGE_RING_ID:
        return floor_ring();
    case STAGE_SHAPE_FIELD_ID:
        return stage_shape_field_floor();
    default:
        break;
    }
    if (stage_family_ref ref; stage_family_find(id, &ref)) return stage_family_make(ref);
    throw std::invalid_argument("no course floor " + std::to_string(id));
}

bool stage_gallery_floor(s32 id) {
    for (const stage_gallery_row& g : stage_gallery_rows)
        if (g.stage == id) return true;
    return false;
}

bool stage_course_hand_made(s32 id) {
    const auto in = [id](const auto& list) {
        return std::find(std::begin(list), std::end(list), id) != std::end(list);
    };
    return in(stage_course_ids) || in(stage_demo_ids) || stage_beginner_design(id) != 0 ||
           stage_gallery_floor(id) || id == STAGE_CONTROLS_ID || id == STAGE_NAME_ENTRY_ID ||
           id == STAGE_RING_ID || id == STAGE_SHAPE_FIELD_ID || id == 0 || id == 1 || id == 150;
}

gma_model stage_model_bounded(const std::string& name, const f32 (&lo)[3], const f32 (&hi)[3]) {
    gma_model m{.name = name};
    f32 r2 = 0;
    for (int k = 0; k < 3; ++k) {
        m.centre[k] = (lo[k] + hi[k]) * 0.5f;
        r2 += (hi[k] - lo[k]) * (hi[k] - lo[k]) * 0.25f;
    }
    m.radius = std::sqrt(r2);
    m.box = {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0};
    return m;
}

std::vector<gma_model> stage_course_models(const stage_course_floor& f) {
    std::vector<gma_model> out;
    for (u32 g = 0; g < f.stage.groups.size(); ++g) {
        char name[32];
        std::snprintf(name, sizeof name, "st%03d_g%u", f.id, g);
        std::vector<std::vector<gma_vertex>> strips;
        f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        auto vertex = [&](f32 x, f32 y, f32 z, std::array<u8, 4> c) {
            gma_vertex v;
            v.position = {x, y, z};
            v.colour = c;
            const f32 p[3] = {x, y, z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            return v;
        };
        u32 n = 0;
        for (const stage_course_piece& p : f.pieces) {
            if (p.group != g) continue;
            // Tops alternate two shades so that neighbouring pieces read
            // apart; ramps are warmer than plates; the sides are darker.
            bool ramp = p.y0 != p.y1;
            std::array<u8, 4> top =
                ramp ? std::array<u8, 4>{220, 170, 90, 255} : std::array<u8, 4>{90, 170, 220, 255};
            if (n++ & 1) top = {u8(top[0] * 4 / 5), u8(top[1] * 4 / 5), u8(top[2] * 4 / 5), 255};
            const std::array<u8, 4> side = {u8(top[0] / 2), u8(top[1] / 2), u8(top[2] / 2), 255};
            strips.push_back({vertex(p.x0, p.y0, p.z0, top), vertex(p.x1, p.y0, p.z0, top),
                              vertex(p.x0, p.y1, p.z1, top), vertex(p.x1, p.y1, p.z1, top)});
            // The four sides hang below the top edges.
            constexpr f32 DEPTH = 1.0f;
            auto side_strip = [&](f32 xa, f32 za, f32 ya, f32 xb, f32 zb, f32 yb) {
                strips.push_back({vertex(xa, ya, za, side), vertex(xa, ya - DEPTH, za, side),
                                  vertex(xb, yb, zb, side), vertex(xb, yb - DEPTH, zb, side)});
            };
            side_strip(p.x0, p.z0, p.y0, p.x1, p.z0, p.y0);
            side_strip(p.x0, p.z1, p.y1, p.x1, p.z1, p.y1);
            side_strip(p.x0, p.z0, p.y0, p.x0, p.z1, p.y1);
            side_strip(p.x1, p.z0, p.y0, p.x1, p.z1, p.y1);
        }
        // Walls in a pale stone that stands apart from every floor shade.
        const std::array<u8, 4> stone = {200, 190, 160, 255};
        for (const stage_course_wall& w : f.walls) {
            if (w.group != g) continue;
            strips.push_back({vertex(w.x0, w.y1, w.z0, stone), vertex(w.x0, w.y0, w.z0, stone),
                              vertex(w.x1, w.y1, w.z1, stone), vertex(w.x1, w.y0, w.z1, stone)});
        }
        if (strips.empty()) continue;
        gma_model m = stage_model_bounded(name, lo, hi);
        // Both windings: every face shows from either side.
        std::vector<u8> list = gma_display_list(0xa00, strips);
        m.layer1 = {gma_mesh{
            .flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = list, .list1 = list}};
        out.push_back(std::move(m));
    }
    return out;
}
