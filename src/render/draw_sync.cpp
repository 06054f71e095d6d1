#include "render/draw_sync.h"

#include "render/gx_state.h"

s32 GsVBlankHandler(s32 cause) {
    (void)cause;
    if (gx->retrace_callback) gx->retrace_callback(gx->retrace_count);
    ++gx->retrace_count;
    return 0;
}

void GsInstallVBlankHandler() {}
