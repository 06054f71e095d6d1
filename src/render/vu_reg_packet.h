// The register matrix into the current vector-unit packet.
#pragma once
#include "core/math/math_types.h"

// A = R, and R becomes position and normal matrix 0 of the graphics layer.
void vu_load_pos_nrm_mtx();
// The graphics layer's half of vu_load_pos_nrm_mtx: appends R (rows 0-3) as
// position matrix 0 and its rows 0-2 normalised as normal matrix 0 to the
// current vector-unit packet, and marks the matrices dirty in the GX state.
void vu_pos_nrm_mtx_to_packet(const mtx* r);
