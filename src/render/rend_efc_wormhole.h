// The wormhole surface effect (render-effect kind 7).
#pragma once
#include "render/rend_efc.h"

void wormhole_efc_init(rend_efc_slot* slot);
void wormhole_efc_dest(rend_efc_slot* slot);
void wormhole_efc_main(rend_efc_slot* slot);
void wormhole_efc_draw(s32 phase, rend_efc_slot* slot);
