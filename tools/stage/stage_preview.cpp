#include "stage/stage_preview.h"

#include "frontend/stage_preview.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr s32 W = STAGE_PREVIEW_WIDTH, H = STAGE_PREVIEW_HEIGHT;
// Room round the floor for the markers' edges.
constexpr f32 MARGIN = 3.0f;

// As the GS stores colours: red in the lowest byte, alpha 0x80 opaque.
constexpr u32 gs(u32 r, u32 g, u32 b) {
    return r | g << 8 | b << 16 | 0x80u << 24;
}

// The floors' model shades (tools/stage/stage_course.cpp): plates blue,
// ramps warm, the second of two neighbours four fifths as bright; walls in
// pale stone. The sky is dark so the floor stands out on the panel.
constexpr std::array<u32, STAGE_PREVIEW_COLOURS> palette = {
    gs(16, 20, 40),    gs(90, 170, 220),  gs(72, 136, 176), gs(220, 170, 90), gs(176, 136, 72),
    gs(200, 190, 160), gs(255, 255, 255), gs(80, 120, 255), gs(60, 230, 80),  gs(255, 60, 50)};

struct canvas {
    std::vector<u8> texels = std::vector<u8>(size_t(W) * H, STAGE_PREVIEW_SKY);
    void put(s32 x, s32 y, u8 c) {
        if (x >= 0 && x < W && y >= 0 && y < H) texels[size_t(y) * W + x] = c;
    }
};

// The pixels whose middles lie between a and b; at least the one under
// their mean, so that a bridge narrower than a pixel still shows.
std::pair<s32, s32> span(f32 a, f32 b) {
    s32 first = s32(std::lround(a)), last = s32(std::lround(b)) - 1;
    if (last < first) first = last = s32(std::floor((a + b) * 0.5f));
    return {first, last};
}

} // namespace

s32 stage_preview_view::column(f32 x) const {
    return s32(std::floor(left + (x - x0) * scale));
}

s32 stage_preview_view::row(f32 z) const {
    return s32(std::floor(top + (z - z0) * scale));
}

stage_preview_view stage_preview_view_of(const stage_course_floor& f) {
    f32 lo_x = f.stage.start.pos[0], hi_x = lo_x, lo_z = f.stage.start.pos[2], hi_z = lo_z;
    auto take = [&](f32 x, f32 z) {
        lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
        lo_z = std::min(lo_z, z), hi_z = std::max(hi_z, z);
    };
    for (const stage_course_piece& p : f.pieces)
        take(p.x0, p.z0), take(p.x1, p.z1);
    for (const stage_goal& g : f.stage.groups.at(0).goals)
        take(g.pos[0], g.pos[2]);
    const f32 span_x = std::max(hi_x - lo_x, 1.0f), span_z = std::max(hi_z - lo_z, 1.0f);
    stage_preview_view v;
    v.scale = std::min((W - 2 * MARGIN) / span_x, (H - 2 * MARGIN) / span_z);
    v.x0 = lo_x;
    v.z0 = lo_z;
    v.left = (W - span_x * v.scale) * 0.5f;
    v.top = (H - span_z * v.scale) * 0.5f;
    return v;
}

gct_picture stage_preview_picture(const stage_course_floor& f) {
    const stage_preview_view v = stage_preview_view_of(f);
    canvas c;
    // Lower pieces first: a bridge over a plate shows on top of it.
    std::vector<size_t> order(f.pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto top_of = [&](size_t i) { return std::max(f.pieces[i].y0, f.pieces[i].y1); };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return top_of(a) < top_of(b); });
    // Neighbours alternate two shades per group, as the models do.
    std::vector<u8> shade(f.pieces.size());
    std::vector<u32> seen(f.stage.groups.size() + 1, 0);
    for (size_t i = 0; i < f.pieces.size(); ++i) {
        const stage_course_piece& p = f.pieces[i];
        const bool ramp = p.y0 != p.y1;
        const bool alt = seen[std::min<size_t>(p.group, seen.size() - 1)]++ & 1;
        shade[i] = ramp ? (alt ? STAGE_PREVIEW_RAMP_ALT : STAGE_PREVIEW_RAMP)
                        : (alt ? STAGE_PREVIEW_PLATE_ALT : STAGE_PREVIEW_PLATE);
    }
    for (size_t i : order) {
        const stage_course_piece& p = f.pieces[i];
        const auto [x_first, x_last] =
            span(v.left + (p.x0 - v.x0) * v.scale, v.left + (p.x1 - v.x0) * v.scale);
        const auto [y_first, y_last] =
            span(v.top + (p.z0 - v.z0) * v.scale, v.top + (p.z1 - v.z0) * v.scale);
        for (s32 y = y_first; y <= y_last; ++y)
            for (s32 x = x_first; x <= x_last; ++x)
                c.put(x, y, shade[i]);
    }
    for (const stage_course_wall& w : f.walls) {
        const f32 length = std::hypot(w.x1 - w.x0, w.z1 - w.z0) * v.scale;
        const s32 steps = std::max(1, s32(std::ceil(length * 2)));
        for (s32 k = 0; k <= steps; ++k) {
            const f32 t = f32(k) / f32(steps);
            c.put(v.column(w.x0 + (w.x1 - w.x0) * t), v.row(w.z0 + (w.z1 - w.z0) * t),
                  STAGE_PREVIEW_WALL);
        }
    }
    // The start: a white cross.
    const s32 sx = v.column(f.stage.start.pos[0]), sy = v.row(f.stage.start.pos[2]);
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        c.put(sx + dx, sy + dy, STAGE_PREVIEW_START);
    // Each goal: a square of its kind's colour in a dark frame, which keeps
    // a blue goal apart from the plates it stands on.
    for (const stage_goal& g : f.stage.groups.at(0).goals) {
        const s32 gx = v.column(g.pos[0]), gy = v.row(g.pos[2]);
        const u8 colour = u8(STAGE_PREVIEW_GOAL_BLUE + std::min<u8>(g.kind, 2));
        for (s32 dy = -2; dy <= 2; ++dy)
            for (s32 dx = -2; dx <= 2; ++dx)
                c.put(gx + dx, gy + dy,
                      std::abs(dx) == 2 || std::abs(dy) == 2 ? u8(STAGE_PREVIEW_SKY) : colour);
    }
    gct_picture pic;
    pic.palette.assign(palette.begin(), palette.end());
    pic.texels = std::move(c.texels);
    return pic;
}

std::vector<u8> stage_preview_file(const stage_course_floor& f) {
    return gct_build(W, H, {stage_preview_picture(f)});
}
