/*
 * Sets viewport and scissor to the same full frame, with depth range 0 to 1.
 */
#include "render/viewport.h"

#include "render/gs_display.h"
#include "render/gx_state.h"

void viewport_full_screen() {
    const gx_render_mode& rm = gs_render_mode;
    GXUploadViewProjection(0.0f, 0.0f, rm.fb_width, rm.efb_height, 0.0f, 1.0f);
    GXSetScissor(0, 0, rm.fb_width, rm.efb_height);
}
