// The Graphics Synthesizer, in software: 4 MB of local memory, the drawing
// registers, the GIF packet consumer, image transfers, the rasteriser and the
// privileged display registers. One instance, called from one thread at a
// time (it may draw on threads of its own); results do not depend on timing.
//
// Feeding it: register writes go through gs_write_reg (what an A+D descriptor
// does), GIF packets through gs_gif_transfer, which keeps a partly consumed tag
// per path across calls, so a DMA walker may hand over a packet in pieces.
// The retrace emulation calls gs_priv_vblank once per field; the presenter
// (gs_present.h) reads the picture out with gs_read_display. Register numbers,
// storage modes and field packers are in gs_regs.h; direct pixel access for
// tests and tools in gs_memory.h (gs_read_pixel, gs_write_pixel).
#pragma once
#include "platform/gs/gs_regs.h"
#include "platform/types.h"

#include <vector>

// Drawing threads. With 1 (the default) each primitive is drawn when its
// last vertex arrives, on the caller's thread; with n > 1 (at most 16),
// triangles are queued and n threads draw them, each its own rows, while
// the caller goes on. The pictures are the same bit for bit either way:
// everything that reads or writes local memory otherwise waits for the
// queue first. The threads are made here, once, and joined at exit.
void gs_set_draw_threads(u32 n);
u32 gs_draw_threads();
// KOVIR_GS_THREADS when set (1 to 16), else 1 when drawing only has to keep
// pace (lazily, frames nobody looks at are not drawn and what is drawn comes
// a frame at a time; in a window, frames are wanted at the display's rate,
// and one thread draws the busiest, four players' views, in a fraction of a
// frame): more threads would only cost their hand-overs, twice the processor
// time with four players in a window. Else, drawing every frame as fast as it
// can, the processor count, at most 4 (more threads than that cost more in
// hand-overs than they drew on the floors measured).
u32 gs_default_draw_threads(bool keeps_pace);
// Lazy drawing: primitives wait in the drawing queue, across retraces, until
// something looks at local memory (the display read-out, a read-back, a
// transfer, a texture decoded from what they draw) or the queue is full;
// work whose every write is overwritten whole before anything reads it (a
// frame nobody looked at, under the next frame's full-screen clears) is
// never drawn. What is looked at is the same bit for bit either way, at any
// thread count. Off by default; the executable turns it on unless
// KOVIR_GS_LAZY=0 (gs_default_lazy_drawing) or told otherwise.
void gs_set_lazy_drawing(bool on);
bool gs_lazy_drawing();
bool gs_default_lazy_drawing();

// Lets go the decoded textures that no primitive sampled since the last
// call, called where the game changes page: textures are cached by where
// they lie in local memory, and without it every attract cycle, its pages'
// textures at other places than the last cycle's, left more behind until
// the cache's size bound. What comes back is decoded again, the same.
void gs_texture_cache_trim();

// Power-on state: memory cleared, every register 0, PRMODECONT 0 so that
// PRMODE gives the primitive attributes (what the graphics library's reset
// leaves for the program), GIF paths idle.
void gs_reset();

// One drawing-register write (addr = register number of gs_regs.h).
void gs_write_reg(u8 addr, u64 value);
// The last value written to a drawing register (0 for unknown numbers).
u64 gs_read_reg(u8 addr);

// Consumes qword_count 128-bit quadwords (two u64 each, low half first) of
// GIF packets on path 1, 2 or 3. Returns the number of packets that ended
// (tags with end-of-packet set that were fully consumed).
u32 gs_gif_transfer(const u64* qwords, u32 qword_count, u32 path);
// True when the path sits between packets.
bool gs_gif_idle(u32 path);

// Image data for an active host-to-local transfer (HWREG writes), 64 bits
// per word, pixels packed as the destination mode stores them.
void gs_write_image_data(const u64* data, u32 count);
// Image data of an active local-to-host transfer (TRXDIR = 1); returns the
// number of 64-bit words produced (fewer when the rectangle is exhausted).
u32 gs_read_image_data(u64* out, u32 count);

// The privileged registers, plain state: whoever emulates the EE's view of
// them writes the fields; the read-out and the feedback write read them.
struct gs_priv_regs {
    u64 pmode, smode1, smode2, srfsh, synch1, synch2, syncv;
    u64 dispfb1, display1, dispfb2, display2;
    u64 extbuf, extdata, extwrite, bgcolor;
    u64 csr, imr, busdir, siglblid;
};
extern gs_priv_regs gs_priv;

// Write and read a privileged register by its EE address (0x12000000 ...):
// CSR writes clear the signal and finish flags they name, and bit 9 resets
// the drawing side (registers, CLUT, GIF; memory stays); EXTWRITE keeps its value until gs_priv_vblank runs the write.
void gs_priv_write(u32 address, u64 value);
u64 gs_priv_read(u32 address);

// What happens at a retrace: a pending feedback write (EXTWRITE = 1) copies
// the selected read circuit's picture into the EXTBUF buffer.
void gs_priv_vblank();

// An RGBA picture, 4 bytes per pixel in the order R, G, B, A, rows top down.
struct gs_image {
    u32 width = 0, height = 0;
    std::vector<u8> rgba;
};

// The displayed picture: both read circuits as DISPFB and DISPLAY select
// them, merged as PMODE says, over the first enabled circuit's display
// rectangle (one output pixel per display pixel of that circuit, one row
// per buffer line). Empty when no circuit is enabled.
void gs_read_display(gs_image* out);

// A rectangle of a colour buffer as RGBA. Alpha is as stored; PSMCT24 has
// none and gives 0x80 (the GS's 1.0), 16-bit modes give 0x80 or 0.
void gs_read_buffer(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, gs_image* out);
