#include "sound/sound_system.h"

// Nothing to do until the subsystem is built; boot and the main loop
// already call it in its place.
void sound_se_volume_refresh() {}
void sound_frame_stub() {}
