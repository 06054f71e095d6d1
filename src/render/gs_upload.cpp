/*
 * Appends an image transfer to the open packet: register writes name the destination, then the
 * pixels follow in chunks, each behind its own IMAGE tag. Pixels the DMA can read in place are
 * sent by reference; others are copied into the packet. The register writes come first, with
 * TRXDIR last, because writing it starts the transfer.
 */
#include "render/gs_upload.h"

#include "core/os/os.h"
#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/dma_memory.h"
#include "platform/gs/gs_host_image.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_packet.h"

#include <algorithm>
#include <cstring>

namespace {

// The most quadwords one IMAGE tag carries.
constexpr u32 IMAGE_TAG_MAX = 32767;

// Bits each pixel takes in the transfer, not in VRAM: GS_PSMT8H sends 8 bits although it occupies
// part of a 32-bit word.
u32 transfer_bits(u32 psm) {
    switch (psm) {
    case GS_PSMCT24:
    case GS_PSMZ24:
        return 24;
    case GS_PSMCT16:
    case GS_PSMCT16S:
    case GS_PSMZ16:
    case GS_PSMZ16S:
        return 16;
    case GS_PSMT8:
    case GS_PSMT8H:
        return 8;
    case GS_PSMT4:
    case GS_PSMT4HL:
    case GS_PSMT4HH:
        return 4;
    default:
        return 32;
    }
}

} // namespace

void GsUploadImage(u32 base, u32 bw, u32 x, u32 y, u32 w, u32 h, const void* image, u32 psm) {
    if (!gs_packet_current) {
        OSPanic("gs_upload.cpp", __LINE__, "an image upload with no packet buffer open\n");
    }
    const gs_ad_write set_up[4] = {
        {gs_bitbltbuf(0, 0, 0, base, bw, psm), GS_BITBLTBUF},
        {gs_trxpos(0, 0, x, y), GS_TRXPOS},
        {gs_trxreg(w, h), GS_TRXREG},
        {0, GS_TRXDIR},
    };
    gs_pkt_gs_writes(set_up, 4, VIF_NOP);

    // Both sizes round up: a 3 x 3 image of 4 bits is 36 bits, so 5 bytes and 1 quadword.
    u64 bytes = (u64(w) * h * transfer_bits(psm) + 7) / 8;
    u32 qwc = u32((bytes + 15) / 16);
    const auto* src = static_cast<const u8*>(image);
    // Quadword DMA reads the whole last quadword, so the memory behind a
    // short image must be readable too.
    bool by_reference =
        (reinterpret_cast<uintptr_t>(src) & 15) == 0 && dma_readable(src, size_t(qwc) * 16);
    for (u32 done = 0; done < qwc;) {
        // An image of 40000 quadwords goes out as 32767 and then 7233.
        u32 n = std::min(qwc - done, IMAGE_TAG_MAX);
        gs_pkt_tag(dma_tag(DMA_TAG_CNT, 1), VIF_NOP, vif_direct(1));
        gs_pkt_qword(gs_giftag(n, 1, 0, 0, GS_GIF_IMAGE, 0), 0);
        const u8* chunk = src + size_t(done) * 16;
        if (by_reference) {
            gs_pkt_tag(dma_tag(DMA_TAG_REF, n, addr32(chunk)), VIF_NOP, vif_direct(n));
        } else {
            gs_pkt_tag(dma_tag(DMA_TAG_CNT, n), VIF_NOP, vif_direct(n));
            u8* dst = gs_pkt_reserve(n * 16);
            u64 left = bytes - u64(done) * 16;
            // Only the last chunk can be short: with 20 bytes in 2 quadwords, 20 are copied and 12
            // zeroed.
            size_t copy = size_t(std::min<u64>(left, u64(n) * 16));
            const u8* from = gs_host_image_read(chunk, copy, dst);
            if (from != dst) std::memcpy(dst, from, copy);
            std::memset(dst + copy, 0, n * 16 - copy);
        }
        done += n;
    }
}
