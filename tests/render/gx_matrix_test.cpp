/*
 * Checks the GX matrix calls by comparing the quadwords they append to the fixture's packet, and
 * the state they leave in gx, with values worked out by hand. The upload tests take a mark, make
 * their calls and read the result back with since(), where a quadword is two u64, so an upload of
 * n quadwords fills 2 x (n + 1) entries. Expected streams are joined from upload_head and rows_of.
 * Tests that check gx->dirty clear it first, since they compare the whole word and a bit left by
 * an earlier call would count.
 */
#include "core/math/math_mtx.h"
#include "core/math/vu_reg.h"
#include "render/gx_state.h"
#include "render/vu_reg_packet.h"

#include "gx_fixture.h"

#include <bit>

namespace {

// The quadword that opens a matrix upload: DMA cnt n, STCYCL (1, 1),
// UNPACK V4-32 of n quadwords to addr.
std::vector<u64> upload_head(u32 n, u32 addr) {
    // For n = 4 and addr 0x008 the first u64 is 0x10000004, and the second holds STCYCL in its low
    // half and 0x6c040008 in its high half. The count is ORed in at bit 16, so it must stay below
    // 256 to keep clear of the command byte.
    return {0x10000000u | n, 0x0000000001000101 | u64(0x6c000000 | n << 16 | addr) << 32};
}

// Copies the floats' bits, so comparisons are exact: a result off by one rounding step, or -0 in
// place of 0, fails. A matrix has four rows, the most that may be asked for.
std::vector<u64> rows_of(const mtx& m, int rows) {
    std::vector<u64> out(rows * 2);
    std::memcpy(out.data(), &m, rows * 16);
    return out;
}

std::vector<u64> operator+(std::vector<u64> a, const std::vector<u64>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// All sixteen elements differ, so a transposed matrix or a swapped row shows.
const mtx sample{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};

using GxMatrixTest = GxTest;

// Three ids make a slot and a slot takes four quadwords: position id 6 is slot 2 at 2 x 4 = 0x008.
// Texture id 33 lands at 0x04a, and id 60 nine slots on, at 0x04a + 36 = 0x06e. The identity loads
// send the matrix they are given, which is why sample's rows are expected there too.
TEST_F(GxMatrixTest, MatrixLoadsGoToTheirVu1Addresses) {
    u8* m = mark();
    gx->dirty = 0;
    GXLoadPosMtxImm(&sample, 6); // slot 2
    EXPECT_EQ(gx->dirty, 0x008u);
    GXLoadTexMtxImm(&sample, 33); // texture slot 1
    GXLoadTexMtxImm(&sample, 67); // post slot 1
    GXLoadIdentityMtxImm(&sample, 60);
    GXLoadIdentityMtxImm(&sample, 125);
    EXPECT_EQ(since(m), upload_head(4, 0x008) + rows_of(sample, 4) + upload_head(4, 0x04a) +
                            rows_of(sample, 4) + upload_head(4, 0x091) + rows_of(sample, 4) +
                            upload_head(4, 0x06e) + rows_of(sample, 4) + upload_head(4, 0x0a1) +
                            rows_of(sample, 4));

    // Ids outside the two texture ranges, and identity loads of other ids,
    // do nothing; texture loads mark nothing.
    m = mark();
    gx->dirty = 0;
    for (u32 id : {58u, 59u, 60u, 29u, 77u})
        GXLoadTexMtxImm(&sample, id);
    GXLoadIdentityMtxImm(&sample, 61);
    EXPECT_TRUE(since(m).empty());
    EXPECT_EQ(gx->dirty, 0u);
}

// The first three elements of a row are scaled to length 1: (3, 0, 4) has length 5 and becomes
// (0.6, 0, 0.8). The fourth is sent as 0, and a zero row stays zero instead of turning into NaN.
// Normal slots take three quadwords, so slot 1 is at 0x028 + 3 = 0x02b.
TEST_F(GxMatrixTest, NormalMatricesGoAsUnitRows) {
    const mtx scaled{{{3, 0, 4, 9}, {0, 2, 0, 9}, {0, 0, 0, 9}, {1, 1, 1, 1}}};
    u8* m = mark();
    GXLoadNrmMtxImm(&scaled, 3); // slot 1
    const mtx unit{{{0.6f, 0, 0.8f, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    EXPECT_EQ(since(m), upload_head(3, 0x02b) + rows_of(unit, 3));
}

TEST_F(GxMatrixTest, RegisterMatrixGoesOutAsPositionAndNormalMatrixZero) {
    mtx_lib_init();
    vu_mtx_load(&sample);
    u8* m = mark();
    gx->dirty = 0;
    vu_load_pos_nrm_mtx();
    EXPECT_EQ(std::memcmp(&mtx_a, &sample, sizeof sample), 0);
    std::vector<u64> out = since(m);
    // Two uploads: a head with four position rows, then a head with three normal rows. The second
    // head therefore starts at entry 10; of the normal matrix only this head is compared.
    ASSERT_EQ(out.size(), 2u * (5 + 4));
    EXPECT_EQ(std::vector<u64>(out.begin(), out.begin() + 10),
              upload_head(4, 0x000) + rows_of(sample, 4));
    EXPECT_EQ(std::vector<u64>(out.begin() + 10, out.begin() + 12), upload_head(3, 0x028));
    EXPECT_EQ(gx->dirty, 0x008u);
}

TEST_F(GxMatrixTest, ViewportOfTheFullFrame) {
    GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
    mtx vp, screen;
    GXComputeViewportMtx(&vp, &screen);
    EXPECT_EQ(vp[0][3], 2048.0f);
    EXPECT_EQ(vp[1][3], 2048.0f);
    EXPECT_EQ(vp[0][0], 320.0f);
    EXPECT_EQ(vp[1][1], 224.0f);
    // As scale and offset these map depth 0 to 16777000 and depth 1 to 0, so nearer points get
    // larger values. The screen matrix has half of each, which maps -1 to 16777000 and 1 to 0, and
    // keeps its offsets in row 3 instead of column 3.
    EXPECT_EQ(vp[2][2], -16777000.0f);
    EXPECT_EQ(vp[2][3], 16777000.0f);
    EXPECT_EQ(screen[3][0], 2048.0f);
    EXPECT_EQ(screen[3][1], 2048.0f);
    EXPECT_EQ(screen[2][2], -8388500.0f);
    EXPECT_EQ(screen[3][2], 8388500.0f);
    f32 v[6];
    GXGetViewportv(v);
    EXPECT_EQ(v[2], 640.0f);
    EXPECT_EQ(v[5], 1.0f);

    // A viewport off the centre moves the origin.
    GXUploadViewProjection(10, 20, 320, 224, 0.0f, 1.0f);
    GXComputeViewportMtx(&vp, &screen);
    // The centre is 2048 plus the viewport's own centre minus half the frame: 2048 + 170 - 320 =
    // 1898 across and 2048 + 132 - 224 = 1956 down.
    EXPECT_EQ(vp[0][3], 2048.0f + 10 + 160 - 320);
    EXPECT_EQ(vp[1][3], 2048.0f + 20 + 112 - 224);
}

TEST_F(GxMatrixTest, ViewportUploadsOnlyIntoAnOpenPacket) {
    // Set before the mark, so that nothing this call appends is counted below.
    GXSetProjection(&sample, 0);
    u8* m = mark();
    gx->dirty = 0;
    GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
    std::vector<u64> out = since(m);
    ASSERT_EQ(out.size(), 2u * 10);
    EXPECT_EQ(std::vector<u64>(out.begin(), out.begin() + 2), upload_head(4, 0x073));
    EXPECT_EQ(std::vector<u64>(out.begin() + 10, out.begin() + 12), upload_head(4, 0x086));
    EXPECT_EQ(gx->dirty, 0x008u);

    buf.open = 0;
    m = mark();
    // The width differs from the last call's, so an unchanged viewport cannot be the reason that
    // nothing is appended.
    GXUploadViewProjection(0, 0, 320, 448, 0.0f, 1.0f);
    EXPECT_TRUE(since(m).empty());
}

TEST_F(GxMatrixTest, ProjectionStoresItsDescriptionAndUploadsTheProducts) {
    GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
    const f32 desc[7] = {0, 1.5f, 0.25f, 2.0f, -0.5f, 1.25f, -0.75f};
    u8* m = mark();
    GXProjectionFromParams(desc);
    f32 got[7];
    GXGetProjectionv(got);
    EXPECT_EQ(std::vector<f32>(got, got + 7), std::vector<f32>(desc, desc + 7));
    // PT = m x diag(1, -1, -1, 1): columns 1 and 2 negated; m[3][2] = +1.
    EXPECT_EQ(gx->proj_flip[0][0], 1.5f);
    EXPECT_EQ(gx->proj_flip[0][2], -0.25f);
    EXPECT_EQ(gx->proj_flip[1][1], -2.0f);
    EXPECT_EQ(gx->proj_flip[3][2], -1.0f);

    std::vector<u64> out = since(m);
    ASSERT_EQ(out.size(), 2u * 15);
    // Clip matrix S x PT, one column per quadword: column 2 is
    // (0.5 x -0.25, 0.5 x 0.5, 2 x -1.25 - (-1), -1).
    EXPECT_EQ(std::vector<u64>(out.begin(), out.begin() + 2), upload_head(4, 0x077));
    // Entries 0 and 1 are the head and columns 0 and 1 take two each, so column 2 starts at entry
    // 6.
    f32 col2[4];
    std::memcpy(col2, &out[2 + 4], 16);
    EXPECT_EQ(std::vector<f32>(col2, col2 + 4), (std::vector<f32>{-0.125f, 0.25f, -1.5f, -1.0f}));
    // A new projection also resends the two blocks that a viewport upload sends, after the clip
    // matrix.
    EXPECT_EQ(std::vector<u64>(out.begin() + 10, out.begin() + 12), upload_head(4, 0x073));
    EXPECT_EQ(std::vector<u64>(out.begin() + 20, out.begin() + 22), upload_head(4, 0x086));

    // With type 1 the second number of each pair goes to column 3, which the flip leaves alone, so
    // -1 keeps its sign.
    const f32 ortho[7] = {1, 0.5f, -1, 0.25f, 1, 0.125f, 0};
    GXProjectionFromParams(ortho);
    EXPECT_EQ(gx->proj_flip[0][3], -1.0f);
    EXPECT_EQ(gx->proj_flip[3][3], 1.0f);
    EXPECT_EQ(gx->projection[0], 1.0f);
}

TEST_F(GxMatrixTest, CurrentMatrixSetsTheSlot) {
    gx->dirty = 0;
    // Id 9 is slot 9 / 3 = 3, and the call sets the same dirty bit as a position matrix load.
    GXSetCurrentMtx(9);
    EXPECT_EQ(gx->current_mtx_id, 9u);
    EXPECT_EQ(gx->pos_slot, 3u);
    EXPECT_EQ(gx->dirty, 0x008u);
}

} // namespace
