#include "stage/coli_frames.h"

#include "core/math/math_angle.h"

#include "stage/stage_coli.h"
#include "stage/stage_tree.h"
#include "stage/stcoli.h"

#include <vector>

bool coli_frames_enabled = true;

namespace {

struct group_frames {
    std::vector<mtx> plane;
    std::vector<s16> edge_turn;
};
struct frame_table {
    const stagedef* stage = nullptr;
    std::vector<group_frames> groups;
};
frame_table table;

// One past the highest triangle index any list of the tree names.
u32 listed_end(const stage_tree* node) {
    if (!node) return 0;
    u32 end = 0;
    if (node->list) {
        for (const u16* e = node->list; s16(*e) >= 0; ++e)
            if (u32(*e) + 1 > end) end = u32(*e) + 1;
    }
    for (const stage_tree* c : node->child) {
        u32 n = listed_end(c);
        if (n > end) end = n;
    }
    return end;
}

} // namespace

void coli_frames_build(const stagedef* stage) {
    coli_frames_clear();
    if (!stage) return;
    table.stage = stage;
    table.groups.resize(stage->group_count);
    for (u32 g = 0; g < stage->group_count; ++g) {
        const coli_header& h = stage->groups[g];
        const coli_tri* tris = h.tris.get();
        if (!tris) continue;
        u32 n = listed_end(h.tree.get());
        group_frames& frames = table.groups[g];
        frames.plane.resize(n);
        frames.edge_turn.resize(3 * size_t(n));
        static const f32 up[2] = {0.0f, 1.0f};
        for (u32 i = 0; i < n; ++i) {
            coli_tri_plane_frame(&tris[i], &frames.plane[i]);
            frames.edge_turn[3 * i] = coli_edge_turn(up);
            frames.edge_turn[3 * i + 1] = coli_edge_turn(tris[i].edge2_normal);
            frames.edge_turn[3 * i + 2] = coli_edge_turn(tris[i].edge3_normal);
        }
    }
}

void coli_frames_clear() {
    table.stage = nullptr;
    table.groups.clear();
    table.groups.shrink_to_fit();
}

coli_tri_frames coli_frames_of(const stagedef* stage, u32 group) {
    if (!coli_frames_enabled || !stage || stage != table.stage || group >= table.groups.size())
        return {nullptr, nullptr};
    const group_frames& frames = table.groups[group];
    if (frames.plane.empty()) return {nullptr, nullptr};
    return {frames.plane.data(), frames.edge_turn.data()};
}

s16 coli_edge_turn(const f32 m[2]) {
    return s16(-ang_atan2(m[0], m[1]));
}
