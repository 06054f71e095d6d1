// Skinned chains and grids.
#include "gma/gma_skin_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using v3 = std::array<f32, 3>;

v3 add(v3 a, v3 b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
v3 sub(v3 a, v3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
v3 mul(v3 a, f32 s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
v3 cross(v3 a, v3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector has no direction, so it yields +z instead of dividing by zero.
v3 unit(v3 a) {
    const f32 l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return l > 0.0f ? mul(a, 1.0f / l) : v3{0, 0, 1};
}

constexpr u32 SKINNED_EFFECTIVE = 0x18;
constexpr u32 BOTH_SIDES_LIT = 0x600; // position and normal

// The offset sits in elements 12 to 14, the last group of four.
std::array<f32, 16> translation(v3 p) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p[0], p[1], p[2], 1};
}

// A vertex weighted over joints (index, weight) whose bind matrices are
// translations to `joints`.
struct weighted {
    v3 at;
    // Weights should sum to 1, as nothing here normalises them; the builders below use 1, or 0.5
    // twice.
    std::vector<std::pair<u32, f32>> weights;
};

// Shared last step of both builders: measures the bounds, writes one bind matrix per joint and one
// influence list per vertex, then attaches mesh and table. Joint indices in the weights and vertex
// indices in the strips must be in range, since neither is checked.
gma_model skinned(const std::string& name, const std::vector<v3>& joints,
                  const std::vector<weighted>& vertices, v3 normal,
                  const std::vector<std::vector<u32>>& strips, const std::vector<s16>& table,
                  gma_skin_look look) {
    gma_model m{.name = name, .flags = SKINNED_EFFECTIVE};
    // Needs at least one joint; the callers ensure it by raising their counts to 1.
    v3 lo = joints.front(), hi = joints.front();
    for (const weighted& v : vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.at[k]);
            hi[k] = std::max(hi[k], v.at[k]);
        }
    m.centre = mul(add(lo, hi), 0.5f);
    // Half the box diagonal, kept at 0.01 or more so that a single-point model still has a size.
    m.radius = std::max(0.01f, 0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) +
                                                 (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                                 (hi[2] - lo[2]) * (hi[2] - lo[2])));
    m.box = {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0};
    for (const v3& j : joints)
        m.matrices.push_back(translation(j));
    for (const weighted& v : vertices) {
        m.effective.vertices.push_back({.position = v.at, .normal = normal});
        std::vector<gma_influence> in;
        // Each influence holds the vertex relative to its joint, so the joint's bind translation
        // brings it back to the same place. Halfway between joints at 0 and 2, the offsets are +1
        // and -1, and both lead back to 1 in the bind pose.
        for (const auto& [joint, weight] : v.weights)
            in.push_back({.position = sub(v.at, joints[joint]), .normal = normal,
                          .matrix = joint, .weight = weight});
        // Pushed in step with the vertices, so list i belongs to vertex i.
        m.effective.influences.push_back(in);
    }
    gma_mesh mesh{.flags = 0, .colour = look.colour, .ambient = look.colour,
                  .alpha = u8(look.translucent ? 160 : 255), .layer_count = 0,
                  .attr_mask = BOTH_SIDES_LIT};
    mesh.strips0 = strips;
    mesh.strips1 = strips;
    if (look.translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    m.effective.skin_data = gma_skin_table_bytes(table);
    return m;
}

} // namespace

std::vector<u8> gma_skin_table_bytes(const std::vector<s16>& table) {
    std::vector<u8> out(table.size() * 2);
    // Copies the words in host byte order. The empty case is skipped because data() may then be
    // null, which memcpy does not allow.
    if (!table.empty()) std::memcpy(out.data(), table.data(), out.size());
    return out;
}

gma_model gma_skinned_chain(const std::string& name, u32 n, std::array<f32, 3> step, f32 half,
                            gma_skin_look look) {
    // Zero joints becomes one, which keeps joints.front() valid in skinned.
    n = std::max(1u, n);
    std::vector<v3> joints;
    for (u32 i = 0; i < n; ++i)
        joints.push_back(mul(step, f32(i)));
    // Across the ribbon: perpendicular to the chain, in the x-z plane where
    // possible.
    v3 side = cross(step, {0, 0, 1});
    // The cross product vanishes when step runs along z or is nearly zero, so x serves as the
    // sideways direction.
    if (std::fabs(side[0]) + std::fabs(side[1]) + std::fabs(side[2]) < 1e-6f) side = {1, 0, 0};
    side = mul(unit(side), half);
    // For step {0, 1, 0}, side is {half, 0, 0} and the normal comes out as +z.
    const v3 normal = unit(cross(side, step));
    std::vector<weighted> vertices;
    std::vector<u32> strip;
    // Left and right vertices are added in pairs along the chain, joint and midpoint in turn, so
    // the strip simply counts upwards. Three joints give five pairs, ten vertices.
    for (u32 i = 0; i < n; ++i) {
        for (f32 s : {-1.0f, 1.0f}) {
            strip.push_back(u32(vertices.size()));
            vertices.push_back({add(joints[i], mul(side, s)), {{i, 1.0f}}});
        }
        if (i + 1 < n) {
            const v3 mid = mul(add(joints[i], joints[i + 1]), 0.5f);
            for (f32 s : {-1.0f, 1.0f}) {
                strip.push_back(u32(vertices.size()));
                vertices.push_back({add(mid, mul(side, s)), {{i, 0.5f}, {i + 1, 0.5f}}});
            }
        }
    }
    // Three joints give -1, 0, 1.
    std::vector<s16> table(n);
    for (u32 i = 0; i < n; ++i)
        table[i] = s16(s32(i) - 1);
    return skinned(name, joints, vertices, normal, {strip}, table, look);
}

gma_model gma_skinned_grid(const std::string& name, u32 rows, u32 columns,
                           std::array<f32, 3> origin, std::array<f32, 3> across,
                           std::array<f32, 3> down, gma_skin_table table_kind,
                           gma_skin_look look) {
    rows = std::max(1u, rows);
    columns = std::max(1u, columns);
    std::vector<v3> joints;
    std::vector<weighted> vertices;
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < columns; ++c) {
            const v3 p = add(origin, add(mul(across, f32(c)), mul(down, f32(r))));
            joints.push_back(p);
            // One vertex per joint, in the same order, so the strips below can use joint indices
            // as vertex indices.
            vertices.push_back({p, {{r * columns + c, 1.0f}}});
        }
    std::vector<std::vector<u32>> strips;
    // One strip per pair of neighbouring rows, lower vertex first. With 2 rows and 3 columns it is
    // 3, 0, 4, 1, 5, 2.
    for (u32 r = 0; r + 1 < rows; ++r) {
        std::vector<u32> strip;
        for (u32 c = 0; c < columns; ++c) {
            strip.push_back((r + 1) * columns + c);
            strip.push_back(r * columns + c);
        }
        strips.push_back(strip);
    }
    // A single row forms no strip, so a triangle collapsed onto vertex 0 stands in and draws no
    // area.
    if (strips.empty()) strips.push_back({0, 0, 0});
    std::vector<s16> table(rows * columns, -1);
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < columns; ++c) {
            const u32 k = r * columns + c;
            if (table_kind == gma_skin_table::parents) {
                // Row 0 keeps its -1, and r > 0 also stops the unsigned subtraction from wrapping.
                if (r > 0) table[k] = s16(k - columns);
            } else {
                // The right-hand neighbour, when it is an inner joint.
                const bool inner = r > 0 && r + 1 < rows && c + 2 < columns;
                // The neighbour must itself be off the last column, hence c + 2; adding also
                // avoids wrapping when columns is 1. With 3 rows and 4 columns, only joints 4 and
                // 5 get entries, 5 and 6.
                if (inner) table[k] = s16(k + 1);
            }
        }
    // The whole sheet shares one normal: across +x with down -y gives +z.
    return skinned(name, joints, vertices, unit(cross(down, across)), strips, table, look);
}
