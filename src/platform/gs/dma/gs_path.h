// The graphics library's two services to the drawing back end: resetting
// the paths to the GS (DMA channel 1, VIF1, VU1) and waiting until they are
// idle. Transfers finish inside the kick, so the wait returns at once.
#pragma once

void gs_path_reset();
void gs_path_sync();
