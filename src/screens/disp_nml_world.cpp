// The floor frame: a stand-in until the frame, its icon and the floor texts
// are built; the display is complete without it.
#include "screens/disp_nml.h"

void disp_nml_world_req(f32, f32) {}
