#include "sound/movie.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void MovieSetAllocHooks(movie_alloc_fn, movie_free_fn, movie_user_ptr_fn) {}
void MovieInit(s32, s32) {}
void MovieInitWork() {}
void MovieServer() {}
