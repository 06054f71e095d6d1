#include "render/gs_record.h"

#include "core/os/os.h"
#include "platform/gs/dma/dma_codes.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"

namespace {

// The frame's packet while a recording borrows its write pointer.
struct saved_packet {
    gs_packet_buf* buf;
    u8* write;
    u8* end;
    u32 size;
    u8* record_start;
};
saved_packet saved;

} // namespace

void GsPacketRecordBegin(void* buffer, u32 size) {
    if (saved.buf) OSPanic("gsrecord", __LINE__, "a packet recording is already open\n");
    gs_packet_buf* buf = gs_packet_current;
    saved = {buf, buf->write, buf->end, buf->size, static_cast<u8*>(buffer)};
    // The packet writers' room check now guards the recording buffer. It
    // keeps 16 bytes free behind every write, which here is the room of the
    // closing ret tag: the buffer's last quadword.
    buf->write = static_cast<u8*>(buffer);
    buf->end = static_cast<u8*>(buffer) + size + 16;
    buf->size = size;
}

u32 GsPacketRecordEnd() {
    if (!saved.buf) OSPanic("gsrecord", __LINE__, "no packet recording is open\n");
    gs_packet_buf* buf = saved.buf;
    gs_pkt_tag(dma_tag(DMA_TAG_RET, 0), VIF_NOP, VIF_NOP);
    u8* end = buf->write;
    buf->write = saved.write;
    buf->end = saved.end;
    buf->size = saved.size;
    saved.buf = nullptr;
    return saved.record_start < end ? u32(end - saved.record_start) : 0;
}

void GsCallRecordedPacket(const void* packet) {
    GsFlushState();
    gs_pkt_tag(dma_tag(DMA_TAG_CALL, 0, addr32(packet)), VIF_NOP, VIF_NOP);
    gx->dirty |= GX_DIRTY_PRIM_TYPE;
}
