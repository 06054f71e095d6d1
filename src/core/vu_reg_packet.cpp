#include "core/vu_reg.h"

// The packet and the GX state block belong to the graphics back end; until it
// exists there is no packet to append to, and the matrix only reaches A.
// The back end fills this in: R's rows 0-3 to the position-matrix address of
// slot 0, rows 0-2 each normalised to the normal-matrix address of slot 0,
// the packet pointer past them, and matrix-dirty bit 8 of gx_state set.
void vu_pos_nrm_mtx_to_packet(const mtx* r) {
    (void)r;
}
