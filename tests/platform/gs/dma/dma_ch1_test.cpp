/*
 * Runs DMA channel 1 over chains built in console memory and checks what comes out at the far end.
 * chain_writer lays down tags and data, and kick points the channel at a first tag and starts it.
 * The chain has run to its end when kick returns, so results are read straight away. Marks written
 * to GS_LABEL show which pieces arrived and in what order, while the random chains are judged by
 * the VU1 memory and VIF1 registers they leave.
 */
#include "platform/gs/dma/dma_ch1.h"

#include "platform/ee/ee_memory.h"
#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/gs_path.h"
#include "platform/gs/dma/vif1.h"
#include "platform/gs/vu1/vu1.h"
#include "platform/gs/gs_regs.h"
#include "support/gif_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using test_support::gif_capture;

// Builds DMA chains in console memory, quadword by quadword.
class chain_writer {
  public:
    // Writes through a borrowed pointer and checks no bounds: the caller owns the memory and keeps
    // the pieces apart.
    explicit chain_writer(u8* at) : p_(at) {}
    u8* here() const { return p_; }
    u32 addr() const { return addr32(p_); }
    void qword(u64 lo, u64 hi) {
        std::memcpy(p_, &lo, 8);
        std::memcpy(p_ + 8, &hi, 8);
        p_ += 16;
    }
    // A tag whose data is one GS register write sent through DIRECT; the
    // written value tells which piece of the chain arrived.
    void tag_with_mark(u32 id, u64 mark, u32 addr = 0) {
        // The shift puts DIRECT in the tag's fourth word, so its two quadwords start on the
        // quadword boundary that DIRECT needs. Tag and mark together take 48 bytes.
        qword(dma_tag(id, 2, addr), u64(vif_direct(2)) << 32);
        mark_data(mark);
    }
    void mark_data(u64 mark) {
        // A GIF tag for one loop of one register in address-and-data form: the next quadword holds
        // the value in its low half and the register's number in its high half.
        qword(gs_giftag(1, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD);
        qword(mark, GS_LABEL);
    }
    void tag(u32 id, u32 qwc, u32 addr) { qword(dma_tag(id, qwc, addr), 0); }

  private:
    u8* p_;
};

class DmaCh1Test : public testing::Test {
  protected:
    // The reset clears what the test before left in the path, and the 4096 bytes hold all the
    // chains built at fixed offsets below.
    void SetUp() override {
        gs_path_reset();
        memory = static_cast<u8*>(ee_memory_take(4096));
        ASSERT_NE(memory, nullptr);
    }
    void TearDown() override { ee_memory_release(memory); }

    void kick(u32 tadr) {
        // With a count of zero there is no data left to send first, so the channel begins by
        // reading the tag at tadr.
        dma_ch1.qwc = 0;
        dma_ch1.tadr = tadr;
        dma_ch1_write_chcr(0x1c5);
    }

    u8* memory = nullptr;
};

TEST_F(DmaCh1Test, ChainVisitsCountRefCallRetAndEndInOrder) {
    // main: cnt 1, ref -> 2, call sub1, end 6; sub1: cnt 3, call sub2, ret 5;
    // sub2: ret 4 (two calls deep).
    chain_writer ref_data(memory + 1024);
    ref_data.mark_data(2);
    chain_writer sub2(memory + 1536);
    sub2.tag_with_mark(DMA_TAG_RET, 4);
    chain_writer sub1(memory + 2048);
    sub1.tag_with_mark(DMA_TAG_CNT, 3);
    // A call with no data of its own. The matching RET comes back to the tag right after it, here
    // the one with mark 5.
    sub1.tag(DMA_TAG_CALL, 0, addr32(memory + 1536));
    sub1.tag_with_mark(DMA_TAG_RET, 5);
    chain_writer top(memory);
    top.tag_with_mark(DMA_TAG_CNT, 1);
    // REF takes its two quadwords from elsewhere, but the DIRECT code still travels in the tag,
    // and the next tag follows this one directly.
    top.qword(dma_tag(DMA_TAG_REF, 2, addr32(memory + 1024)), u64(vif_direct(2)) << 32);
    top.tag(DMA_TAG_CALL, 0, addr32(memory + 2048));
    top.tag_with_mark(DMA_TAG_END, 6);

    gif_capture cap;
    kick(addr32(memory));
    EXPECT_EQ(cap.values_of(GS_LABEL), (std::vector<u64>{1, 2, 3, 4, 5, 6}));
    // The start bit has dropped and the call depth is back at 0 after both returns.
    EXPECT_EQ(dma_ch1.chcr & DMA_CHCR_STR, 0u);
    EXPECT_EQ((dma_ch1.chcr >> DMA_CHCR_ASP_SHIFT) & 3, 0u);
}

TEST_F(DmaCh1Test, RetWithNothingToReturnToEndsTheChain) {
    chain_writer top(memory);
    top.tag_with_mark(DMA_TAG_RET, 7);
    // Mark 8 would show up if the RET ran on into the tag behind it.
    top.tag_with_mark(DMA_TAG_END, 8);
    gif_capture cap;
    kick(addr32(memory));
    EXPECT_EQ(cap.values_of(GS_LABEL), (std::vector<u64>{7}));
}

TEST_F(DmaCh1Test, MirrorBitsOfTagAddressesAreStripped) {
    chain_writer data(memory + 512);
    data.mark_data(9);
    chain_writer top(memory);
    top.qword(dma_tag(DMA_TAG_REF, 2, addr32(memory + 512) | EE_MIRROR_BITS), u64(vif_direct(2))
                                                                                  << 32);
    top.tag(DMA_TAG_END, 0, 0);
    gif_capture cap;
    // The start address and the REF's address both carry mirror bits, and each must be stripped
    // where it is used.
    kick(addr32(memory) | EE_MIRROR_BITS);
    EXPECT_EQ(cap.values_of(GS_LABEL), (std::vector<u64>{9}));
}

TEST_F(DmaCh1Test, ChainsInStaticDataAreReadable) {
    // Six words of 64 bits are just the tag and its two data quadwords. Tags must lie on a
    // quadword boundary, hence the alignment.
    alignas(16) static u64 chain[6];
    chain_writer w(reinterpret_cast<u8*>(chain));
    w.tag_with_mark(DMA_TAG_END, 11);
    gif_capture cap;
    kick(addr32(chain));
    EXPECT_EQ(cap.values_of(GS_LABEL), (std::vector<u64>{11}));
}

// Chains of reference tags (the vertex records of model packets) and
// count tags, their codes unpacks under changing cycles, some taking all of
// the tag's data and some leaving padding behind: VU1 memory ends as when
// the same codes and data are fed to VIF1 one transfer after another.
TEST_F(DmaCh1Test, RandomReferenceChainsUnpackAsTheirStream) {
    // The lower half holds the chain and the upper half the data. Forty tags with at most four
    // quadwords each need 201 quadwords of chain and 160 of data, well inside 1024 each.
    u8* area = static_cast<u8*>(ee_memory_take(32768));
    ASSERT_NE(area, nullptr);
    std::mt19937 rng(37);
    for (int round = 0; round < 100; ++round) {
        u8* data = area + 16384; // the referenced records
        for (u32 i = 0; i < 16384 / 4; ++i)
            reinterpret_cast<u32*>(data)[i] = rng();
        chain_writer chain(area);
        std::vector<std::vector<u32>> transfers; // codes, then data, tag by tag
        u32 data_at = 0;
        for (u32 t = 0; t < 40; ++t) {
            const u32 qwc = 1 + rng() % 4;
            const u32 addr = rng() % VU1_DATA_QWORDS;
            const u32 flags = rng() % 2 ? VIF_UNPACK_TOPS : 0;
            // The first tag always sets the cycle, and later ones change it about one time in
            // three, so most unpacks run under a cycle set by an earlier tag.
            const u32 first = t == 0 || rng() % 3 == 0 ? vif_stcycl(1 + rng() % 3, 1) : VIF_NOP;
            // V3-32 takes three quadwords' words of four: the rest pads.
            const u32 format = rng() % 4 == 0 ? VIF_V3_32 : VIF_V4_32;
            const u32 codes[2] = {first, vif_unpack(format, qwc, addr, flags)};
            u8* at = data + 16 * data_at;
            // Four such vectors fill 48 of 64 bytes. VIF1 reads the remaining words as codes, so
            // they are zeroed to be NOPs: random words there would be carried out.
            if (format == VIF_V3_32) std::memset(at + 12 * qwc, 0, 4 * qwc);
            // One tag in four carries its data inline, and the others refer to it. Either way the
            // same words reach VIF1.
            if (rng() % 4 == 0) {
                chain.qword(dma_tag(DMA_TAG_CNT, qwc), u64(codes[0]) | u64(codes[1]) << 32);
                u64 q[2];
                for (u32 i = 0; i < qwc; ++i) {
                    std::memcpy(q, at + 16 * i, 16);
                    chain.qword(q[0], q[1]);
                }
            } else {
                chain.qword(dma_tag(DMA_TAG_REF, qwc, addr32(at)),
                            u64(codes[0]) | u64(codes[1]) << 32);
            }
            transfers.push_back({codes[0], codes[1]});
            const u32* words = reinterpret_cast<const u32*>(at);
            transfers.emplace_back(words, words + 4 * qwc);
            data_at += qwc;
        }
        chain.tag(DMA_TAG_END, 0, 0);

        gs_path_reset();
        // Even entries are a tag's codes, which start at the third word of their quadword, and odd
        // entries are data from the first word on.
        for (size_t i = 0; i < transfers.size(); ++i)
            vif1_transfer(transfers[i].data(), u32(transfers[i].size()), i % 2 ? 0 : 2);
        std::vector<u32> expect(&vu1_mem[0][0], &vu1_mem[0][0] + 4 * VU1_DATA_QWORDS);
        std::vector<u8> expect_width(vu1_mem_width, vu1_mem_width + VU1_DATA_QWORDS);
        const vif1_regs expect_regs = vif1;

        // Both runs must begin from the same state, or the cycle and buffer registers left by the
        // first would colour the second.
        gs_path_reset();
        kick(addr32(area));
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), &vu1_mem[0][0])) << "round " << round;
        ASSERT_TRUE(std::equal(expect_width.begin(), expect_width.end(), vu1_mem_width))
            << "round " << round;
        // Comparing the registers also catches a chain that ends with the right memory but leaves
        // an unpack half done.
        ASSERT_EQ(std::memcmp(&expect_regs, &vif1, sizeof vif1), 0) << "round " << round;
    }
    ee_memory_release(area);
}

using DmaCh1DeathTest = DmaCh1Test;

TEST_F(DmaCh1DeathTest, BadTagsStopWithAMessage) {
    // Three calls deep.
    chain_writer c(memory);
    // Each call leads to the tag right behind it, so the third would need a third return address.
    c.tag(DMA_TAG_CALL, 0, addr32(memory + 16));
    c.tag(DMA_TAG_CALL, 0, addr32(memory + 32));
    c.tag(DMA_TAG_CALL, 0, addr32(memory + 48));
    c.tag(DMA_TAG_END, 0, 0);
    EXPECT_EXIT(kick(addr32(memory)), testing::ExitedWithCode(1), "nests deeper than two");

    // Each tag written moves r on by 16 bytes, so the kicks below start at 256, 272 and 288. Every
    // kick runs in a child process and leaves this one's channel untouched.
    chain_writer r(memory + 256);
    r.tag(DMA_TAG_REF, 4, 0x7ffffff0);
    EXPECT_EXIT(kick(addr32(memory + 256)), testing::ExitedWithCode(1), "outside main memory");

    r.tag(DMA_TAG_REF, 1, addr32(memory) + 8);
    EXPECT_EXIT(kick(addr32(memory + 272)), testing::ExitedWithCode(1), "not quadword-aligned");

    r.tag(DMA_TAG_REF, 1, 0x80000000);
    EXPECT_EXIT(kick(addr32(memory + 288)), testing::ExitedWithCode(1), "scratchpad");

    // A tag that names itself as the next one. It sends nothing and would go round for ever if the
    // channel did not give up.
    chain_writer loop(memory + 512);
    loop.tag(DMA_TAG_NEXT, 0, addr32(memory + 512));
    EXPECT_EXIT(kick(addr32(memory + 512)), testing::ExitedWithCode(1), "does not end");

    EXPECT_EXIT(dma_ch1_write_chcr(0x101), testing::ExitedWithCode(1), "only source chains");
}

} // namespace
