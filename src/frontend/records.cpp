#include "frontend/records.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void ranking_reset_scores() {}
void ranking_init() {}
void story_progress_clear() {}
void otakara_init() {}
void settings_init() {}
void preview_capture() {}
