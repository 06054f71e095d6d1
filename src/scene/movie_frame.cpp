#include "scene/movie_frame.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void movie_frame_update() {}
