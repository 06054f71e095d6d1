// The shapes the per-floor passes draw: a soft dark plate under each moving
// floor (stage 320), a pale streak trailing a sliding floor (stage 901) and
// the pillars' shadows of the pillar hall (stage 229).
#include "stage/stage_pass_models.h"

#include "core/math/math_angle.h"
#include "render/light.h"
#include "stage/stage_bg_tables.h"
#include "stage/stage_features.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr s32 SHADOW_STAGE = 320;
constexpr u32 SHADOW_MODEL = 79;
constexpr s32 BLUR_STAGE = 901;
constexpr u32 POS_CLR = 0xa00; // position and vertex colour
constexpr u32 MESH_PRELIT_COLOUR_BOTH_SIDES = 0x01 | 0x08 | 0x02;

struct extent {
    f32 x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f, low = 1e9f, high = -1e9f;
};

// How far each group's pieces reach, by group.
std::vector<extent> moving_extents(const stage_course_floor& f) {
    std::vector<extent> out(f.stage.groups.size());
    for (const stage_course_piece& p : f.pieces) {
        extent& e = out[p.group];
        e.x0 = std::min(e.x0, p.x0), e.x1 = std::max(e.x1, p.x1);
        e.z0 = std::min(e.z0, p.z0), e.z1 = std::max(e.z1, p.z1);
        e.low = std::min({e.low, p.y0, p.y1});
        e.high = std::max({e.high, p.y0, p.y1});
    }
    return out;
}

bool moves(const stage_group_desc& g) {
    return std::any_of(g.anim.begin(), g.anim.end(),
                       [](const stage_curve& c) { return !c.empty(); });
}

// The group's origin at its pieces' middle in x and z: the translation
// curves carry the middle (a constant key where a curve had none), so
// the group's translation is where its floor is.
void anchor(stage_group_desc* g, const extent& e) {
    const f32 middle[2] = {(e.x0 + e.x1) * 0.5f, (e.z0 + e.z1) * 0.5f};
    g->origin = {middle[0], 0, middle[1]};
    for (int k = 0; k < 2; ++k) {
        stage_curve& c = g->anim[size_t(3 + 2 * k)];
        if (c.empty()) c.push_back(stage_key{});
        for (stage_key& key : c)
            key.value += middle[k];
    }
}

// A flat plate in the xz plane at height y, half-sizes hx and hz about
// (0, y, cz), in one colour, its rim fading out when soft.
gma_model plate(const std::string& name, f32 hx, f32 hz, f32 y, std::array<u8, 4> colour,
                bool soft, f32 cz = 0) {
    std::vector<std::vector<gma_vertex>> strips;
    const std::array<u8, 4> rim = {colour[0], colour[1], colour[2], u8(soft ? 0 : colour[3])};
    auto v = [&](f32 x, f32 z, std::array<u8, 4> c) {
        gma_vertex out;
        out.position = {x, y, z + cz};
        out.colour = c;
        return out;
    };
    // The middle opaque to the rim's inner edge, the rim's ring round it.
    const f32 ix = hx * 0.7f, iz = hz * 0.7f;
    strips.push_back(
        {v(-ix, -iz, colour), v(ix, -iz, colour), v(-ix, iz, colour), v(ix, iz, colour)});
    const f32 inner[4][2] = {{-ix, -iz}, {ix, -iz}, {ix, iz}, {-ix, iz}};
    const f32 outer[4][2] = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
    std::vector<gma_vertex> ring;
    for (int n = 0; n <= 4; ++n) {
        ring.push_back(v(inner[n % 4][0], inner[n % 4][1], colour));
        ring.push_back(v(outer[n % 4][0], outer[n % 4][1], rim));
    }
    strips.push_back(ring);
    gma_model m{.name = name};
    m.centre = {0, y, cz};
    m.radius = std::sqrt(hx * hx + hz * hz);
    m.box = {-hx, y, cz - hz, 0, hx, y, cz + hz, 0};
    m.layer2 = {gma_mesh{.flags = MESH_PRELIT_COLOUR_BOTH_SIDES,
                         .colour = {colour[0], colour[1], colour[2]},
                         .alpha = colour[3],
                         .layer_count = 0,
                         .attr_mask = POS_CLR,
                         .list0 = gma_display_list(POS_CLR, strips)}};
    return m;
}

// A round plate in the xz plane at height y, its middle in one colour, its
// rim fading out.
gma_model soft_disc(const std::string& name, f32 radius, f32 y, std::array<u8, 4> colour) {
    constexpr int SIDES = 24;
    const std::array<u8, 4> rim = {colour[0], colour[1], colour[2], 0};
    auto v = [&](f32 r, int i, std::array<u8, 4> c) {
        const f32 a = 6.2831853f * f32(i % SIDES) / f32(SIDES);
        gma_vertex out;
        out.position = {r * std::cos(a), y, r * std::sin(a)};
        out.colour = c;
        return out;
    };
    std::vector<std::vector<gma_vertex>> strips;
    std::vector<gma_vertex> middle, ring;
    for (int i = 0; i <= SIDES; ++i) {
        middle.push_back(v(0, i, colour));
        middle.push_back(v(radius * 0.6f, i, colour));
        ring.push_back(v(radius * 0.6f, i, colour));
        ring.push_back(v(radius, i, rim));
    }
    strips.push_back(middle);
    strips.push_back(ring);
    gma_model m{.name = name};
    m.centre = {0, y, 0};
    m.radius = radius;
    m.box = {-radius, y, -radius, 0, radius, y, radius, 0};
    m.layer2 = {gma_mesh{.flags = MESH_PRELIT_COLOUR_BOTH_SIDES,
                         .colour = {colour[0], colour[1], colour[2]},
                         .alpha = colour[3],
                         .layer_count = 0,
                         .attr_mask = POS_CLR,
                         .list0 = gma_display_list(POS_CLR, strips)}};
    return m;
}

// The pitch of the main light the floor is lit by, as the game's light
// set-up picks it: its world's row, or the floor's own row when it has one.
u16 stage_light_pitch(s32 id) {
    const s32 type = bg_stage_type_table[id];
    u16 pitch = light_bg_params[type < LIGHT_BG_TYPES ? type : 0].main_angle_x;
    for (s32 i = 0; i < light_stage_param_count; ++i)
        if (light_stage_params[i].stage_id == id) pitch = light_stage_params[i].params.main_angle_x;
    return pitch;
}

// The pillar hall's pass draws its model 11 once a pillar, where the light
// throws the pillar's top onto the floor, in a frame whose z axis runs
// along the light: a dark strip from there back to the pillar's foot, as
// wide as a pillar. Its model 14, where the drum stands, is the drum's
// round shadow about its foot.
void pillar_shadows_add(s32 id, std::vector<gma_model>* models) {
    constexpr u32 PILLAR_SHADOW = 11, DRUM_SHADOW = 14;
    if (models->size() > PILLAR_SHADOW)
        throw std::invalid_argument("stage 229's own models reach its shadows' slots");
    const f32 reach =
        STAGE_PILLAR_HEIGHT * ang_tan(u16(0x4000 - s16(stage_light_pitch(id))));
    const f32 half = STAGE_PILLAR_RADIUS;
    models->resize(PILLAR_SHADOW, gma_model{.name = "st229_unused", .empty = true});
    models->push_back(plate("st229_pillar_shadow", half, reach * 0.5f + half, 0.02f,
                            {0, 0, 0, 255}, true, reach * 0.5f));
    models->resize(DRUM_SHADOW, gma_model{.name = "st229_unused", .empty = true});
    models->push_back(soft_disc("st229_drum_shadow", STAGE_PILLAR_DRUM_RADIUS * 1.25f, 0.02f,
                                {0, 0, 0, 255}));
}

} // namespace

void stage_pass_models_add(stage_course_floor* f, std::vector<gma_model>* models) {
    if (f->id == STAGE_PILLAR_FLOOR_ID) {
        pillar_shadows_add(f->id, models);
        return;
    }
    if (f->id != SHADOW_STAGE && f->id != BLUR_STAGE) return;
    const std::vector<extent> extents = moving_extents(*f);
    // Every moving floor's size about its middle, and that of those sliding
    // across the way (along x).
    extent widest, sliding;
    auto widen = [](extent* w, const extent& e) {
        const f32 mx = (e.x0 + e.x1) * 0.5f, mz = (e.z0 + e.z1) * 0.5f;
        w->x0 = std::min(w->x0, e.x0 - mx), w->x1 = std::max(w->x1, e.x1 - mx);
        w->z0 = std::min(w->z0, e.z0 - mz), w->z1 = std::max(w->z1, e.z1 - mz);
        w->low = std::min(w->low, e.low), w->high = std::max(w->high, e.high);
    };
    for (size_t g = 1; g < f->stage.groups.size(); ++g) {
        stage_group_desc& group = f->stage.groups[g];
        if (!moves(group) || extents[g].x0 > extents[g].x1) continue;
        widen(&widest, extents[g]);
        if (!group.anim[3].empty()) widen(&sliding, extents[g]);
        anchor(&group, extents[g]);
    }
    if (widest.x0 > widest.x1) return;
    // The sides of a piece hang 1 below its top.
    const f32 bottom = widest.low - 1.0f;
    if (f->id == SHADOW_STAGE) {
        // The pass turns the shape a quarter about y and makes it 1.2 times
        // as large, under the moving floor's middle: a plate as large as a
        // moving floor, under the lowest of them, x and z swapped. The
        // pass's tint blackens it but leaves its see-through to the plate's
        // own colours: 0.45 opaque at the middle, as the pass means.
        const f32 hx = (widest.z1 - widest.z0) * 0.5f / 1.2f,
                  hz = (widest.x1 - widest.x0) * 0.5f / 1.2f;
        if (models->size() > SHADOW_MODEL)
            throw std::invalid_argument("stage 320's own models reach its shadow's slot");
        models->resize(SHADOW_MODEL, gma_model{.name = "st320_unused", .empty = true});
        models->push_back(
            plate("st320_shadow", hx, hz, (bottom - 0.25f) / 1.2f, {0, 0, 0, 115}, true));
    } else if (sliding.x0 <= sliding.x1) {
        // The pass stretches the shape's x from -1..1 over the way the
        // floor slid in the last half second, at its translation: a pale
        // haze just over a sliding floor's top, as deep as the floor.
        const f32 hz = (sliding.z1 - sliding.z0) * 0.5f;
        models->push_back(
            plate("MOT_STAGE101_BLUR", 1, hz, sliding.high + 0.02f, {235, 240, 255, 90}, true));
    }
}
