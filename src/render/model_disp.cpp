#include "render/model_disp.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void qedisp_init() {}
void model_disp_files_reset() {}
void model_disp_init() {}
void model_disp_shutdown() {}
