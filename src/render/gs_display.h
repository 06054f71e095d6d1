// The display: the GS set up for a render mode, and every finished frame
// shown. The game draws at the render-mode size (640 x 448) into frame buffer
// 0; at each swap that frame is scaled into frame buffer 1, the display
// buffer (512 wide, 512 lines for PAL, 448 for NTSC), which both read
// circuits show one line apart, mixed half and half.
#pragma once
#include "render/gx_state.h"

// The 640 x 480 PAL render mode of start-up (double-field external frame
// buffer); boot copies it into gs_render_mode with 16 lines of overscan cut
// from top and bottom, which leaves a 640 x 448 frame.
extern const gx_render_mode gs_render_mode_pal640;
// The current render mode.
extern gx_render_mode gs_render_mode;

enum : u32 { GS_DISPLAY_NTSC = 0, GS_DISPLAY_PAL = 1 };

// The centre of the GS drawing space, where every buffer's picture sits.
constexpr u32 GS_CENTRE = 2048;
// The texture size that covers n pixels of a buffer sampled as a texture:
// the smallest power of two, at least 16, not below n.
u32 gs_texture_span(u32 n);

// Resets the GX state and sets the GS up for rm (display mode = TV mode / 4).
// Run at boot and when the main loop applies a changed render mode; the VRAM
// layout stays.
void GsApplyRenderMode(gx_render_mode* rm);
// 1 PAL, 0 NTSC.
u32 GsGetDisplayMode();
// Lines of the display buffer: 512 (PAL) or 448 (NTSC).
u16 GsGetDisplayHeight();
// The address of frame buffer i's VRAM base word (0 drawn, 1 displayed).
u16* GsGetFrameBase(u32 i);

// Points the display-copy packets at the two frame buffers.
void GsSetDisplayRegs();
// Shows the finished frame: waits for the field, copies the drawn frame into
// the display buffer (with the access indicator when one was asked for),
// sets the display registers and hands the picture to the presenter.
void GsFrameSwap();

// Writes n quadwords of GIF packets straight into the GS interface (path 3).
void GsGifFifoWrite(const void* data, u32 n);
// Waits until the paths to the GS are idle (the graphics library's wait).
void GsWaitPathsIdle();
// Stores the draw-done callback; returns the previous one.
void (*GsSetDrawDoneCallback(void (*fn)()))();

// The privileged display registers by their addresses.
enum : u32 {
    GS_PRIV_PMODE = 0x12000000,
    GS_PRIV_SMODE2 = 0x12000020,
    GS_PRIV_DISPFB1 = 0x12000070,
    GS_PRIV_DISPLAY1 = 0x12000080,
    GS_PRIV_DISPFB2 = 0x12000090,
    GS_PRIV_DISPLAY2 = 0x120000a0,
    GS_PRIV_EXTBUF = 0x120000b0,
    GS_PRIV_EXTDATA = 0x120000c0,
    GS_PRIV_EXTWRITE = 0x120000d0,
    GS_PRIV_CSR = 0x12001000,
};
