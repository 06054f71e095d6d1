#include "render/vu_reg_packet.h"

#include "core/math/vu_reg.h"

#include "render/gx_state.h"

// The same packet data as the GX matrix loads of slot 0; both mark the
// matrices dirty, so the next flush runs the program's set-up entry.
void vu_pos_nrm_mtx_to_packet(const mtx* r) {
    GXLoadPosMtxImm(r, 0);
    GXLoadNrmMtxImm(r, 0);
}

void vu_load_pos_nrm_mtx() {
    vu_mtx_a_store();
    vu_pos_nrm_mtx_to_packet(&vu_mtx);
}
