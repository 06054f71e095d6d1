// The DMA packet buffers of the drawing back end. Everything drawn in a
// frame is appended, quadword by quadword, to the current buffer; the next
// frame start sends it to VIF1 as one DMA chain (GsPacketKick) while the
// other buffer fills. Buffers hold console addresses (DMA tags point into
// them), so they live in console memory or static data.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct gs_packet_buf {
    ptr32<u8> base;
    u32 size;
    ptr32<u8> end;
    ptr32<u8> start; // where the frame's chain begins
    ptr32<u8> write; // next free quadword (in the uncached mirror)
    u8 open;
    u8 kicked;
};

// FIFO A and FIFO B of the display system.
extern gs_packet_buf gs_packet_fifo[2];
// The buffer every packet writer appends to.
extern gs_packet_buf* gs_packet_current;

void GsPacketInit(gs_packet_buf* buf, void* base, u32 size);
void GsPacketReset(gs_packet_buf* buf, void* start, void* write);
// Makes buf current, opens its chain with the draw environment and leaves a
// DMA end tag after it (not counted), so that the chain is always closed.
void GsPacketBegin(gs_packet_buf* buf);
// Closes the chain and sends it on DMA channel 1.
void GsPacketKick(gs_packet_buf* buf);
gs_packet_buf* GsPacketCurrent();
void GsPacketGetPtrs(gs_packet_buf* buf, u8** start, u8** write);
// Writes the data cache back before a kick (nothing to do on the host,
// whose memory is coherent).
void GsFlushDCache();

// --- Appending to the current buffer ---------------------------------------------

// The next free quadword of the current buffer.
u8* gs_pkt_ptr();
// Takes bytes (a multiple of 16) at the write pointer and returns them. A
// frame that outgrows its buffer stops the program instead of writing past
// it.
u8* gs_pkt_reserve(u32 bytes);
void gs_pkt_qword(u64 lo, u64 hi);
// A DMA tag quadword carrying two VIF codes.
void gs_pkt_tag(u64 tag, u32 vif0, u32 vif1);
// {DMA cnt 0, FLUSH, code}: waits for the running batch, then code.
void gs_pkt_flush_then(u32 vif_code);
// DMA cnt n with STCYCL (1, 1) and UNPACK V4-32 of n quadwords to a VU1
// data address, then the quadwords.
void gs_pkt_unpack(u32 vu_addr, const void* qwords, u32 n);

// One GS register write through A+D.
struct gs_ad_write {
    u64 data;
    u8 reg;
};
// DMA cnt (n + 1) with {vif0, DIRECT n + 1}, an A+D GIF tag of n writes,
// then the writes.
void gs_pkt_gs_writes(const gs_ad_write* writes, u32 n, u32 vif0);
