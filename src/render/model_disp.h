// Model display state: set-up at boot and at every main-loop start.
#pragma once
#include "platform/types.h"

void qedisp_init();
void model_disp_files_reset();
void model_disp_init();
void model_disp_shutdown();
