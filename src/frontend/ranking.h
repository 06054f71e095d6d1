// The rankings' four regions of the system save image: copied in after a load, out before a save.
#pragma once

void ranking_load();
void ranking_save();
