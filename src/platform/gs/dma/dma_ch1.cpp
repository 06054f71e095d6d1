/*
 * Carries a source chain from memory into VIF1. A CHCR write with the start bit first sends any
 * quadwords still counted in QWC, then follows tags from TADR, and clears the start bit once the
 * chain has ended. With tag transfer on, a tag's two codes reach VIF1 by one of three routes:
 * joined to the data, as a direct unpack, or in a call of their own. Progress is kept in dma_ch1,
 * so TADR must be set before the start.
 */
#include "platform/gs/dma/dma_ch1.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/dma_memory.h"
#include "platform/gs/dma/vif1.h"

#include <cstring>

dma_channel dma_ch1;

namespace {

// No frame's chain comes near this many tags; a chain that does has a loop.
constexpr u32 MAX_TAGS_PER_CHAIN = 1u << 22;

void send_data(u32 addr, u32 qwc) {
    // Returns before the address is checked, so a tag without data may hold any address.
    if (qwc == 0) return;
    const u8* p = dma_source(addr, qwc, "DMA channel 1");
    vif1_transfer(reinterpret_cast<const u32*>(p), qwc * 4, 0);
}

// Runs tags from TADR until an end; the call stack is ASR0/ASR1.
void run_chain() {
    bool tte = dma_ch1.chcr & DMA_CHCR_TTE;
    u32 depth = (dma_ch1.chcr >> DMA_CHCR_ASP_SHIFT) & 3;
    for (u32 count = 0;; ++count) {
        if (count == MAX_TAGS_PER_CHAIN) {
            ee_emulation_fatal("DMA channel 1: the chain at 0x%08x does not end", dma_ch1.tadr);
        }
        u32 tag_addr = dma_ch1.tadr;
        const u8* tag_bytes = dma_source(tag_addr, 1, "DMA channel 1 tag");
        u64 tag;
        u32 vif_words[2];
        std::memcpy(&tag, tag_bytes, 8);
        std::memcpy(vif_words, tag_bytes + 8, 8);
        u32 qwc = u32(tag & 0xffff);
        u32 id = u32(tag >> 28) & 7;
        u32 addr = u32(tag >> 32);
        // The upper half of CHCR shows bits 16-31 of the latest tag: an end tag 0x70000000 leaves
        // 0x7000 there.
        dma_ch1.chcr = (dma_ch1.chcr & 0xffff) | u32(tag & 0xffff0000u);
        // Data that follows its tag reaches the VIF with the tag's codes in
        // one stream, so that the codes' data need not wait for a second call.
        const bool follows = id != DMA_TAG_REFE && id != DMA_TAG_REF && id != DMA_TAG_REFS;
        bool sent = false;
        if (tte && follows && qwc != 0) {
            const u8* data = dma_source(tag_addr + 16, qwc, "DMA channel 1");
            // One call needs codes and data adjacent in host memory; otherwise they go separately.
            if (data == tag_bytes + 16) {
                // The codes sit at word 2 of their quadword, so the data starts at word 0; three
                // quadwords make 14 words.
                vif1_transfer(reinterpret_cast<const u32*>(tag_bytes + 8), 2 + qwc * 4, 2);
                sent = true;
            }
        }
        if (tte && !sent) {
            // The first code must be a NOP because this route drops it.
            if (!follows && qwc != 0 && vif_words[0] == VIF_NOP &&
                vif1_unpack_whole(vif_words[1], qwc)) {
                // The vertex records of a model packet: a reference, each,
                // to the quadwords one unpack takes.
                vif1_unpack(vif_words[1],
                            reinterpret_cast<const u32*>(dma_source(addr, qwc, "DMA channel 1")));
                sent = true;
            } else {
                vif1_transfer(vif_words, 2, 2);
            }
        }

        u32 after_tag = tag_addr + 16;
        // A tag at 0x1000 with qwc 3 has its data end at 0x1040.
        u32 after_data = after_tag + qwc * 16;
        bool ends = false;
        switch (id) {
        case DMA_TAG_REFE:
            if (!sent) send_data(addr, qwc);
            ends = true;
            break;
        case DMA_TAG_CNT:
            if (!sent) send_data(after_tag, qwc);
            dma_ch1.tadr = after_data;
            break;
        case DMA_TAG_NEXT:
            if (!sent) send_data(after_tag, qwc);
            dma_ch1.tadr = addr;
            break;
        case DMA_TAG_REF:
        case DMA_TAG_REFS:
            if (!sent) send_data(addr, qwc);
            dma_ch1.tadr = after_tag;
            break;
        case DMA_TAG_CALL:
            if (!sent) send_data(after_tag, qwc);
            if (depth == 2) {
                ee_emulation_fatal("DMA channel 1: call tag at 0x%08x nests deeper than two", tag_addr);
            }
            // The return address lies past the call tag's own data.
            dma_ch1.asr[depth++] = after_data;
            dma_ch1.tadr = addr;
            break;
        case DMA_TAG_RET:
            if (!sent) send_data(after_tag, qwc);
            // With no call to return from, the tag ends the chain and TADR stays on it.
            if (depth == 0) {
                ends = true;
            } else {
                dma_ch1.tadr = dma_ch1.asr[--depth];
            }
            break;
        case DMA_TAG_END:
            if (!sent) send_data(after_tag, qwc);
            ends = true;
            break;
        }
        dma_ch1.madr = (id == DMA_TAG_REFE || id == DMA_TAG_REF || id == DMA_TAG_REFS)
                           ? addr + qwc * 16
                           : after_data;
        // Written before the end test, so CHCR holds the right depth even after the last tag.
        dma_ch1.chcr = (dma_ch1.chcr & ~(3u << DMA_CHCR_ASP_SHIFT)) | depth << DMA_CHCR_ASP_SHIFT;
        if (ends) return;
    }
}

} // namespace

void dma_ch1_write_chcr(u32 value) {
    dma_ch1.chcr = value;
    if (!(value & DMA_CHCR_STR)) return;
    if ((value & DMA_CHCR_MOD_MASK) != DMA_CHCR_MOD_CHAIN || !(value & DMA_CHCR_DIR)) {
        ee_emulation_fatal("DMA channel 1: only source chains are emulated (CHCR 0x%x)", value);
    }
    if (dma_ch1.qwc != 0) {
        // Data left from a normal-mode start goes ahead of the chain.
        send_data(dma_ch1.madr, dma_ch1.qwc);
        // run_chain leaves QWC alone, so an uncleared count would be sent again at the next start.
        dma_ch1.qwc = 0;
    }
    run_chain();
    dma_ch1.chcr &= ~DMA_CHCR_STR;
}

void dma_ch1_reset() {
    dma_ch1 = dma_channel{};
}
