// The stage probe: straight down from a point through every collision group.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// What the probe found: flags bit 0 set on a hit; point and normal are
// written only on a hit.
struct stage_probe_result {
    u32 flags;
    vec3 point;
    vec3 normal;
};

// Probes below point for the highest surface; surface_velocity (may be null)
// receives that surface's velocity at the contact (zero without a hit).
// Returns bit 0 of the result's flags; 0 with no stage loaded.
u8 stage_coli_sphere(const vec3* point, stage_probe_result* result, vec3* surface_velocity);
