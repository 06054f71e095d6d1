// Skinned models for the scenery that bends: a chain of joints in a line
// (pipes, ropes) and a grid of joints (sheets, washing). Each is an
// effective model whose vertices follow their joints through the skinning
// pass, with one bind matrix per joint (a plain translation to the joint)
// and a skin table of one s16 per joint.
#pragma once
#include "gma/gma_writer.h"

#include <array>
#include <string>
#include <vector>

// How a skin table names joints: the parent of each joint (negative for a
// root), or for each joint the one joint that hangs from it (negative for
// none).
enum class gma_skin_table { parents, links };

struct gma_skin_look {
    std::array<u8, 3> colour = {200, 200, 200};
    bool translucent = false;
};

// n joints from the origin along `step` (joint i at i x step), a ribbon of
// half-width `half` across it; vertices sit at the joints (weight 1) and
// halfway between neighbours (weight 0.5 each). Parent table: joint i hangs
// from joint i - 1, joint 0 is the root.
gma_model gma_skinned_chain(const std::string& name, u32 n, std::array<f32, 3> step, f32 half,
                            gma_skin_look look = {});

// rows x columns joints, joint (r, c) = index r x columns + c at
// origin + c x across + r x down, a sheet through them seen from both sides.
// parents: each joint hangs from the one above it (row r - 1); row 0 holds
//   the roots.
// links: joint (r, c) names (r, c + 1) while that joint is off the edge, so
//   every inner joint hangs from its neighbour towards column 0 and the edge
//   joints are named by none.
gma_model gma_skinned_grid(const std::string& name, u32 rows, u32 columns,
                           std::array<f32, 3> origin, std::array<f32, 3> across,
                           std::array<f32, 3> down, gma_skin_table table,
                           gma_skin_look look = {});

// The table as the s16 words of the skinning data block.
std::vector<u8> gma_skin_table_bytes(const std::vector<s16>& table);
