// The stage probe: the highest stage surface straight below a point, with
// its normal, its surface flags and how that surface point moved over the
// last tick. Shadows, characters, effects and stage objects place
// themselves with it.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stcoli_format.h"
#include "world/stage_probe_result.h"

using coli_probe_result = stage_probe_result;

// Probes below point for the highest surface of every collision group, its
// cones, spheres and cylinders, and the shape field. motion (may be null)
// receives the hit surface point's displacement over the last tick: zero on
// a still surface or without a hit. Returns flags bit 0; 0 with no stage
// loaded, motion then left as it was.
bool stage_coli_probe(const vec3* point, stage_probe_result* out, vec3* motion);
// The same with the triangles only.
bool stage_coli_probe_tris(const vec3* point, stage_probe_result* out, vec3* motion);
// The probe under the name most callers know it by.
u8 stage_coli_sphere(const vec3* point, stage_probe_result* result, vec3* surface_velocity);

// One surface, with the point and a direction in the group's frame; on a
// hit the point on the surface and its normal.
bool coli_probe_tri(const vec4* point, const vec4* dir, const coli_tri* tri, vec4* hit,
                    vec4* normal);
bool coli_probe_cone(const vec4* point, const vec4* dir, const stage_cone* cone, vec4* hit,
                     vec4* normal);
bool coli_probe_sphere(const vec4* point, const vec4* dir, const stage_sphere* sphere, vec4* hit,
                       vec4* normal);
bool coli_probe_cylinder(const vec4* point, const vec4* dir, const stage_cylinder* cylinder,
                         vec4* hit, vec4* normal);
