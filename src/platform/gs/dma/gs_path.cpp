/*
 * Calls the three units' own resets in stream order; sync is empty.
 */
#include "platform/gs/dma/gs_path.h"

#include "platform/gs/dma/dma_ch1.h"
#include "platform/gs/dma/vif1.h"
#include "platform/gs/vu1/vu1.h"

void gs_path_reset() {
    dma_ch1_reset();
    vif1_reset();
    vu1_reset();
}

void gs_path_sync() {}
