/*
 * Routes GIF packets by one shared hook pointer, tested on each call.
 */
#include "platform/gs/gif_out.h"

#include "platform/gs/gs.h"

namespace {

gif_out_hook hook;

} // namespace

gif_out_hook gif_out_set_hook(gif_out_hook h) {
    gif_out_hook old = hook;
    hook = h;
    return old;
}

void gif_out(const u64* qwords, u32 count, u32 path) {
    if (hook) {
        hook(qwords, count, path);
        return;
    }
    // The count of ended packets this returns is dropped.
    gs_gif_transfer(qwords, count, path);
}
