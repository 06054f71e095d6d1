/*
 * Builds a DMA chain of GS and vector-unit commands in a buffer and starts it on channel 1.
 * GsPacketInit sets the bounds and GsPacketReset the chain's start; GsPacketBegin makes the buffer
 * current and writes the draw environment, the gs_pkt writers append to it, and GsPacketKick
 * closes and sends it. The writers act on whichever buffer was begun last.
 */
#include "render/gs_packet.h"

#include "core/os/os.h"
#include "platform/ee/ee_memory.h"
#include "platform/gs/dma/dma_ch1.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_draw.h"
#include "render/gx_state.h"

#include <cstring>

gs_packet_buf gs_packet_fifo[2];
gs_packet_buf* gs_packet_current;

namespace {

// Source chain, tag transfer to VIF1, tag interrupt, start.
constexpr u32 DMA_CH1_KICK = 0x1c5;

// The writers always leave room for this quadword.
void write_end_tag(u8* p) {
    std::memset(p, 0, 16);
    std::memcpy(p, &DMA_END_TAG, 8);
}

} // namespace

void GsPacketInit(gs_packet_buf* buf, void* base, u32 size) {
    buf->base = static_cast<u8*>(base);
    buf->size = size;
    buf->end = static_cast<u8*>(base) + size;
}

void GsPacketReset(gs_packet_buf* buf, void* start, void* write) {
    buf->start = static_cast<u8*>(start);
    buf->write = ee_uncached(static_cast<u8*>(write));
    buf->open = 0;
    buf->kicked = 0;
}

void GsPacketBegin(gs_packet_buf* buf) {
    buf->open = 1;
    // Set before GsSendDrawEnv, whose writers append to the current buffer.
    gs_packet_current = buf;
    gx->packet_cur = buf;
    buf->write = ee_uncached(buf->base.get());
    GsSendDrawEnv();
    // The write position does not move past this tag, so the next data replaces it.
    write_end_tag(buf->write);
}

void GsPacketKick(gs_packet_buf* buf) {
    write_end_tag(buf->write);
    buf->write = buf->write.get() + 16;
    gx->packet_in_flight = buf;
    buf->kicked = 1;
    GsFlushDCache();
    dma_ch1.qwc = 0;
    dma_ch1.tadr = addr32(buf->start.get());
    // Starts the transfer, so QWC and TADR must be set by now.
    dma_ch1_write_chcr(DMA_CH1_KICK);
}

gs_packet_buf* GsPacketCurrent() {
    return gs_packet_current;
}

void GsPacketGetPtrs(gs_packet_buf* buf, u8** start, u8** write) {
    *start = buf->start;
    *write = buf->write;
}

void GsFlushDCache() {}

u8* gs_pkt_ptr() {
    return gs_packet_current->write;
}

// Hands out bytes at the write position and moves it on; 32 bytes left allow a request of 16 but
// not of 32. Testing bytes against room first keeps the subtraction from wrapping.
u8* gs_pkt_reserve(u32 bytes) {
    gs_packet_buf* buf = gs_packet_current;
    u8* p = buf->write;
    u32 room = u32(buf->end.get() - p);
    // The closing end tag must still fit behind the data.
    if (bytes > room || room - bytes < 16) {
        OSPanic("gspacket", __LINE__, "packet buffer full: %u bytes asked, %u left of %u\n", bytes,
                room, buf->size);
    }
    buf->write = p + bytes;
    return p;
}

void gs_pkt_qword(u64 lo, u64 hi) {
    u8* p = gs_pkt_reserve(16);
    std::memcpy(p, &lo, 8);
    std::memcpy(p + 8, &hi, 8);
}

void gs_pkt_tag(u64 tag, u32 vif0, u32 vif1) {
    gs_pkt_qword(tag, u64(vif0) | u64(vif1) << 32);
}

void gs_pkt_flush_then(u32 vif_code) {
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, 0), VIF_FLUSH, vif_code);
}

void gs_pkt_unpack(u32 vu_addr, const void* qwords, u32 n) {
    // The VIF codes travel in the tag's upper half, so the tag counts the n data quadwords alone.
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, n), vif_stcycl(1, 1), vif_unpack(VIF_V4_32, n, vu_addr));
    std::memcpy(gs_pkt_reserve(n * 16), qwords, n * 16);
}

void gs_pkt_gs_writes(const gs_ad_write* writes, u32 n, u32 vif0) {
    // One more than n, for the GIF tag ahead of the writes.
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, n + 1), vif0, vif_direct(n + 1));
    gs_pkt_qword(gs_giftag(n, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD);
    for (u32 i = 0; i < n; ++i)
        gs_pkt_qword(writes[i].data, writes[i].reg);
}
