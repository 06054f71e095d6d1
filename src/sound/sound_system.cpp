#include "sound/sound_system.h"

// The main-loop module calls it once its frame loop ends; nothing is left to
// do there.
void sound_frame_stub() {}
