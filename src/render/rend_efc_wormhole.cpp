#include "render/rend_efc_wormhole.h"

// Ends at once until the wormhole surfaces are drawn.
void wormhole_efc_init(rend_efc_slot* slot) {
    slot->state = REND_EFC_FREE;
    slot->work = nullptr;
}
void wormhole_efc_dest(rend_efc_slot*) {}
void wormhole_efc_main(rend_efc_slot*) {}
void wormhole_efc_draw(s32, rend_efc_slot*) {}
