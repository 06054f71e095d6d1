// The stage collision fills this in; until then there is no ground below.
#include "stage/stage_probe.h"

u8 stage_coli_sphere(const vec3*, stage_probe_result* result, vec3* surface_velocity) {
    result->flags = 0;
    if (surface_velocity)
        *surface_velocity = {0, 0, 0};
    return 0;
}
