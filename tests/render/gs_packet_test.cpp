/*
 * Checks the DMA, VIF and GIF words that make up a frame's packet, both as written in memory and
 * as the register writes that reach the GS. The fixture opens a packet; GsFlushState appends
 * changed state to it, and GsPacketKick closes the chain and sends it. Tests of the words take
 * mark() first and compare since() afterwards, while tests of registers need their gif_capture in
 * place before the kick.
 */
#include "render/gs_packet.h"

#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_ch1.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_draw.h"
#include "render/gs_vu1_program.h"
#include "support/gif_capture.h"

#include "gx_fixture.h"

#include <set>

namespace {

using test_support::gif_capture;

// Joins two expected streams; a is a copy, so the shared constants stay unchanged.
std::vector<u64> operator+(std::vector<u64> a, const std::vector<u64>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GsPacketCodes, EncodersMakeTheDocumentedWords) {
    EXPECT_EQ(DMA_END_TAG, 0x70000000u);
    EXPECT_EQ(dma_tag(DMA_TAG_CNT, 6), 0x10000006u);
    EXPECT_EQ(dma_tag(DMA_TAG_CALL, 0, 0x00123450), 0x0012345050000000u);
    EXPECT_EQ(dma_tag(DMA_TAG_RET, 0), 0x60000000u);
    EXPECT_EQ(VIF_FLUSH, 0x11000000u);
    EXPECT_EQ(vif_stcycl(1, 1), 0x01000101u);
    EXPECT_EQ(vif_unpack(VIF_V4_32, 4, 0x73), 0x6c040073u);
    // The count 36 becomes 0x24 in bits 16 to 23, and the two flags set bits 14 and 15, so address
    // 3 reads as 0xc003.
    EXPECT_EQ(vif_unpack(VIF_V4_8, 36, 3, VIF_UNPACK_UNSIGNED | VIF_UNPACK_TOPS), 0x6e24c003u);
    EXPECT_EQ(vif_base(0x134), 0x03000134u);
    EXPECT_EQ(vif_offset(0x155), 0x02000155u);
    EXPECT_EQ(vif_mscal(0x80), 0x14000080u);
    EXPECT_EQ(vif_direct(7), 0x50000007u);
}

// The draw environment of a 640 x 448 frame drawn into frame buffer 0
// (base 11904) with the depth buffer at 2944.
const std::vector<u64> draw_env_640x448 = {
    0x0000000010000006, 0x5000000611000000, // cnt 6 {FLUSH, DIRECT 6}
    0x1000000000008005, 0x000000000000000e, // A+D x 5
    0x00000000000a0174, 0x000000000000004c, // FRAME_1: base 372, width 10, PSMCT32
    0x000000000100005c, 0x000000000000004e, // ZBUF_1: base 92, PSMZ24
    0x0000720000006c00, 0x0000000000000018, // XYOFFSET_1: (1728, 1824) x 16
    0x01bf0000027f0000, 0x0000000000000040, // SCISSOR_1: 0-639, 0-447
    0x0000000000000001, 0x0000000000000046, // COLCLAMP
};

// ALWAYS lets the sprite overwrite any old depth before GEQUAL returns for later draws. The count
// 8 is one GIF tag plus seven register quadwords, without the cnt tag itself. The far corner adds
// the frame size: 1728 + 640 = 2368, 1824 + 448 = 2272.
const std::vector<u64> clear_640x448 = {
    0x0000000010000008, 0x5000000811000000, // cnt 8 {FLUSH, DIRECT 8}
    0x1000000000008007, 0x000000000000000e, // A+D x 7
    0x0000000000030000, 0x0000000000000047, // TEST_1: depth ALWAYS
    0x0000000000000000, 0x000000000000001b, // PRMODE 0
    0x0000000000000006, 0x0000000000000000, // PRIM sprite
    0x3f80000040302010, 0x0000000000000001, // RGBAQ (16, 32, 48, 128 / 2)
    0x0000000072006c00, 0x0000000000000004, // XYZF2 (1728, 1824) x 16, depth 0
    0x000000008e009400, 0x0000000000000004, // XYZF2 (2368, 2272) x 16
    0x0000000000050000, 0x0000000000000047, // TEST_1: depth GEQUAL
};

class GsPacketTest : public GxTest {
  protected:
    void SetUp() override {
        GxTest::SetUp();
        // Both bases must be set before Begin, which writes them in units of 32 blocks: 11904 / 32
        // = 372 in FRAME_1 and 2944 / 32 = 92 in ZBUF_1.
        gx->drawn_base = 11904;
        gx->depth_base = 2944;
        GsPacketBegin(&buf);
    }
};

TEST_F(GsPacketTest, BeginOpensWithTheDrawEnvironmentAndAnUncountedEnd) {
    // SetUp has already opened this buffer; a second Begin starts it over, so one environment is
    // found and not two.
    GsPacketBegin(&buf);
    EXPECT_EQ(gs_packet_current, &buf);
    EXPECT_EQ(gx->packet_cur, &buf);
    EXPECT_EQ(buf.open, 1);
    EXPECT_EQ(since(fifo), draw_env_640x448);
    u64 end[2];
    // The end tag lies at the write pointer, beyond what since() returns, so the next quadword
    // appended replaces it.
    std::memcpy(end, gs_pkt_ptr(), 16);
    EXPECT_EQ(end[0], DMA_END_TAG);
    EXPECT_EQ(end[1], 0u);

    // With the clear flag the clear sprite follows, and PRMODE must go again.
    GXSetCopyClear(0x80302010, 0xffffff);
    GXCopyDisp(nullptr, 1);
    gx->dirty = 0;
    GsPacketBegin(&buf);
    EXPECT_EQ(since(fifo), draw_env_640x448 + clear_640x448);
    EXPECT_EQ(gx->dirty, 0x002u);
}

TEST_F(GsPacketTest, KickSendsTheChainToTheGs) {
    GsClearScreen(1, 2, 3);
    u8* before_kick = mark();
    gif_capture cap;
    GsPacketKick(&buf);
    // The kick moves the write pointer past the end tag, so since() now includes it.
    EXPECT_EQ(since(before_kick), (std::vector<u64>{DMA_END_TAG, 0}));
    EXPECT_EQ(buf.kicked, 1);
    EXPECT_EQ(gx->packet_in_flight, &buf);
    EXPECT_EQ(dma_ch1.chcr & DMA_CHCR_STR, 0u);
    EXPECT_EQ(cap.values_of(GS_FRAME_1), (std::vector<u64>{0x000a0174}));
    EXPECT_EQ(cap.values_of(GS_PRMODE), (std::vector<u64>{0}));
    EXPECT_EQ(cap.values_of(GS_PRIM), (std::vector<u64>{GS_PRIM_SPRITE}));
    EXPECT_EQ(cap.values_of(GS_XYZ2), (std::vector<u64>{gs_xyz2(1728 * 16, 1824 * 16, 0x7fff),
                                                        gs_xyz2(2368 * 16, 2272 * 16, 0x7fff)}));
    EXPECT_EQ(cap.values_of(GS_RGBAQ).front() & 0xffffffff, 0x80030201u);
}

// The count 7 is a GIF tag and PRMODE, the sprite's GIF tag, and a colour and a corner quadword
// for each of two vertices: 2 + 1 + 4.
TEST_F(GsPacketTest, ClearScreenIsOneDirectPacket) {
    u8* m = mark();
    GsClearScreen(0x10, 0x20, 0x30);
    EXPECT_EQ(since(m), (std::vector<u64>{
                            0x0000000010000007,
                            0x5000000700000000, // cnt 7 {NOP, DIRECT 7}
                            0x1000000000000001,
                            0x000000000000000e, // A+D x 1
                            0x0000000000000000,
                            0x000000000000001b, // PRMODE 0
                            0x2003400000008002,
                            0x0000000000000051, // sprite, RGBAQ XYZ2 x 2
                            0x0000002000000010,
                            0x0000008000000030, // colour
                            0x0000720000006c00,
                            0x0000000000007fff, // corner
                            0x0000002000000010,
                            0x0000008000000030,
                            0x00008e0000009400,
                            0x0000000000007fff,
                        }));
}

TEST_F(GsPacketTest, ProgramTablesHoldNinetyEightDistinctBlocks) {
    std::set<const gs_vu1_block*> blocks;
    for (u32 row = 0; row < GS_VU1_ROWS; ++row) {
        for (u32 col = 0; col < GS_VU1_COLUMNS; ++col) {
            const gs_vu1_block* b = gs_vu1_program_table[row][col];
            if (!b) continue;
            blocks.insert(b);
            // The block uploads its id: this row, this column's mask.
            EXPECT_EQ(b->code[0], VU1_PROGRAM_MAGIC | u64(vu1_program_id(row, gs_vu1_key_list[col]))
                                                          << 32);
            // MPG counts 8-byte instructions, so its 2 fill the one quadword of this cnt tag. The
            // ret tag in tail then goes back to the calling chain.
            EXPECT_EQ(b->head[0], 0x10000001u);
            EXPECT_EQ(b->head[1], 0x4a02000000000000u); // NOP, MPG 2 at 0
            EXPECT_EQ(b->tail[0], 0x60000000u);
        }
    }
    // Kind 5 generates from the position, which every column has.
    EXPECT_EQ(blocks.size(), 98u);
    EXPECT_EQ(gs_vu1_key_list[10], 0x2601);
    EXPECT_EQ(gs_vu1_layout_table[0][1], GS_VU1_LAYOUT_B);
    EXPECT_EQ(gs_vu1_layout_table[4][1], GS_VU1_LAYOUT_A);
}

// The mask picks the column; texture generation kind and cull mode pick the row. Mask 0x200 is
// column 12, and cull mode 2 with kind 0 gives row 1.
TEST_F(GsPacketTest, ProgramFollowsMaskKindAndCull) {
    gx->vtx_attr_mask = 0x200;
    GXSetCullMode(2);
    gx->texgen_kind = 0;
    GsSelectVu1Program();
    EXPECT_EQ(gx->vu1_program, gs_vu1_program_table[1][12]);
    EXPECT_EQ(gx->vu1_column, 12u);
    EXPECT_EQ(gx->vu1_layout, GS_VU1_LAYOUT_A);
    gx->texgen_kind = 4;
    // Cleared to show that losing the program also counts as a change and sets 0x001. Selecting
    // only leaves a null pointer; it is GsFlushState that stops on it.
    gx->dirty = 0;
    GsSelectVu1Program();
    EXPECT_EQ(gx->vu1_program, nullptr);
    EXPECT_EQ(gx->dirty, 0x001u);
    // An unknown mask keeps the last column and layout but has no program.
    gx->texgen_kind = 0;
    gx->vtx_attr_mask = 0x1200;
    GsSelectVu1Program();
    EXPECT_EQ(gx->vu1_program, nullptr);
    EXPECT_EQ(gx->vu1_column, 12u);
}

TEST_F(GsPacketTest, ProgramChangeAloneSendsCallSetUpAndTemplates) {
    gx->vtx_attr_mask = 0x200;
    // Sends what is pending since SetUp, so that the next flush has only the new program to send.
    GsFlushState();
    gx->vtx_attr_mask = 0x600; // column 1: position and normal, layout B
    u8* m = mark();
    GsFlushState();
    // The FLUSH ahead of the call lets the running microprogram end before its code is
    // overwritten. BASE 0x134 and OFFSET 0x155 place the two batch buffers at 0x134 and 0x134 +
    // 0x155 = 0x289.
    const u64 call = dma_tag(DMA_TAG_CALL, 0, addr32(gs_vu1_program_table[0][1]));
    EXPECT_EQ(since(m), (std::vector<u64>{
                            0x0000000010000000,
                            0x0000000011000000, // cnt 0 {FLUSH, NOP}
                            call,
                            0x0200015503000134, // call {BASE, OFFSET}
                            0x0000000010000000,
                            0x1400000011000000, // cnt 0 {FLUSH, MSCAL 0}
                            // templates without ST for column 1
                            0x0000000010000001,
                            0x6c0103ff01000101,
                            0x2001c00000008000,
                            0x0000000000000041,
                            0x0000000010000001,
                            0x6c0100a501000101,
                            0x2002c00000008000,
                            0x0000000000000041,
                        }));
}

// Depth function 7 is ALWAYS, flushed before the clear. Begin then marks only 0x002, so the next
// flush does not repeat the depth mode and the clear's closing TEST_1 stays last.
TEST_F(GsPacketTest, ClearLeavesDepthGequalWhateverTheMode) {
    GXSetZMode(1, 7, 1);
    gx->vtx_attr_mask = 0x200;
    GsFlushState();
    GXCopyDisp(nullptr, 1);
    GsPacketBegin(&buf);
    EXPECT_EQ(gx->dirty, 0x002u);
    gif_capture cap;
    GsFlushState();
    GsPacketKick(&buf);
    std::vector<u64> tests = cap.values_of(GS_TEST_1);
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.back(), 0x50000u);
}

TEST_F(GsPacketTest, TextureGenerationKindOneSendsItsQuadword) {
    gx->vtx_attr_mask = 0x2600;
    gx->texgen_kind = 1;
    GsFlushState();
    const f32 q[4] = {1, 2, 3, 4};
    std::memcpy(gx->texgen_quad, q, 16);
    // The memcpy above marks nothing dirty; this colour change gives the second flush a reason to
    // send constants.
    GsSetColorReg(0, 5);
    u8* m = mark();
    GsFlushState();
    std::vector<u64> out = since(m);
    ASSERT_GE(out.size(), 6u);
    // The unpack to 0x8a is followed by the quadword in out[4] and out[5]; out[4] holds 1.0f in
    // its low half and 2.0f in its high half.
    EXPECT_EQ(out[3], 0x6c01008a01000101u);
    EXPECT_EQ(out[4], 0x400000003f800000u);
}

using GsPacketDeathTest = GsPacketTest;

TEST_F(GsPacketDeathTest, MaskWithoutAProgramStops) {
    gx->vtx_attr_mask = 0x1200;
    EXPECT_EXIT(GsFlushState(), testing::ExitedWithCode(1),
                "no vector-unit program for vertex attributes 0x1200");
    // Mask 0x600 has a program for kind 0, and kind 1 has one for 0x2600, but this pair has none.
    // The first exit took place in a child process, so the test goes on here.
    gx->vtx_attr_mask = 0x600;
    gx->texgen_kind = 1;
    EXPECT_EXIT(GsFlushState(), testing::ExitedWithCode(1), "texture generation 1");
}

TEST_F(GsPacketDeathTest, FrameOutgrowingItsBufferStops) {
    // 16 quadwords: the draw environment takes 7, the end tag needs 1.
    gs_packet_buf small{};
    GsPacketInit(&small, fifo, 256);
    GsPacketReset(&small, fifo, fifo);
    GsPacketBegin(&small);
    for (int i = 0; i < 8; ++i)
        gs_pkt_qword(dma_tag(DMA_TAG_CNT, 0), 0);
    // 7 + 8 = 15 of 16 quadwords are used, and the last is kept for the end tag, so a ninth write
    // stops. It does so in a child process; the kick here then fills that quadword and write meets
    // end.
    EXPECT_EXIT(gs_pkt_qword(0, 0), testing::ExitedWithCode(1), "packet buffer full");
    GsPacketKick(&small);
    EXPECT_EQ(small.write.get(), small.end.get());
}

} // namespace
