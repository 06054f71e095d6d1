/*
 * Feeds hand-built GIF packets and direct register writes to the GS and judges the result by frame
 * pixels, registers read back and the number of finished packets. Packets are gathered as 64-bit
 * halves and handed to gs_gif_transfer for path 1, 2 or 3, whole or in pieces; a path keeps its
 * place in an unfinished packet from one call to the next. The two random tests compare runs over
 * the same data, and setup_frame before each run gives them the same starting state.
 */
#include "gs_test_util.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

using namespace gs_fixture;

namespace {

// Packs a colour as a 32-bit frame pixel with red in the low byte: rgb(10, 20, 30) is 0x801e140a.
// The parts are not masked, so one above 255 spills into the next.
constexpr u32 rgb(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

// GIF data being built. A quadword is two entries of q, low half first, and count() is in
// quadwords, the unit gs_gif_transfer takes, so quadword n starts at q.data() + 2 * n.
struct packet {
    std::vector<u64> q;
    void add(u64 lo, u64 hi) {
        q.push_back(lo);
        q.push_back(hi);
    }
    u32 count() const { return u32(q.size() / 2); }
};

TEST(GsGif, PackedSpriteWithPrimFromTheTag) {
    setup_frame();
    packet p;
    // Two loops of two descriptors: four quadwords follow the tag.
    p.add(gs_giftag(2, 1, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, 2), GS_RGBAQ | GS_XYZ2 << 4);
    for (u32 v = 0; v < 2; v++) {
        p.add(10 | u64(20) << 32, 30 | u64(0x80) << 32); // R G | B A
        p.add(px(4 + 4 * v) | px(6 + 4 * v) << 32, 0);  // X Y | Z
    }
    EXPECT_EQ(gs_gif_transfer(p.q.data(), p.count(), 2), 1u);
    EXPECT_TRUE(gs_gif_idle(2));
    EXPECT_EQ(frame_pixel(5, 7), rgb(10, 20, 30));
    // The corners are (4, 6) and (8, 10); the right and bottom edges are left out, so (8, 10)
    // stays clear.
    EXPECT_EQ(frame_pixel(8, 10), 0u);
}

TEST(GsGif, AddressPlusDataAndNoKickVertices) {
    setup_frame();
    packet p;
    p.add(gs_giftag(5, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD);
    p.add(GS_PRIM_SPRITE, GS_PRIM);
    p.add(gs_rgbaq(1, 2, 3, 4), GS_RGBAQ);
    p.add(gs_xyz2(0, 0, 0), GS_XYZ2);
    // This vertex completes the sprite begun at (0, 0) without drawing it, and the one at (4, 4)
    // then starts a new pair. Were it drawn or ignored, (1, 1) would be covered.
    p.add(gs_xyz2(px(2), px(2), 0), GS_XYZ3); // queued, not drawn
    p.add(gs_xyz2(px(4), px(4), 0), GS_XYZ2);
    gs_gif_transfer(p.q.data(), p.count(), 1);
    EXPECT_EQ(frame_pixel(1, 1), 0u);
    EXPECT_EQ(gs_read_reg(GS_RGBAQ), gs_rgbaq(1, 2, 3, 4));
    // The XYZF2 descriptor's ADC bit makes the vertex a non-drawing one too.
    packet d;
    d.add(gs_giftag(2, 1, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, 1), GS_XYZF2);
    d.add(0, 0);
    // Bit 47 of the high half is bit 111 of the quadword, where ADC sits.
    d.add(px(4) | px(4) << 32, u64(1) << 47);
    gs_gif_transfer(d.q.data(), d.count(), 1);
    EXPECT_EQ(frame_pixel(1, 1), 0u);
}

TEST(GsGif, RegisterListWithPadding) {
    setup_frame();
    packet p;
    // One loop of three registers is three 64-bit values, packed two to a quadword, so the list
    // takes two quadwords with a half to spare.
    p.add(gs_giftag(1, 1, 1, GS_PRIM_SPRITE, GS_GIF_REGLIST, 3),
          GS_RGBAQ | GS_XYZ2 << 4 | GS_XYZ2 << 8);
    p.add(gs_rgbaq(7, 8, 9, 10), gs_xyz2(0, 0, 0));
    p.add(gs_xyz2(px(3), px(3), 0), 0xdeadbeef); // the high half is padding
    p.add(gs_giftag(0, 1, 0, 0, GS_GIF_PACKED, 1), 0); // an empty packet after it
    // The empty packet counts too, since its tag has EOP set: two ends in one call.
    EXPECT_EQ(gs_gif_transfer(p.q.data(), p.count(), 3), 2u);
    EXPECT_EQ(frame_pixel(2, 2), rgb(7, 8, 9, 10));
}

// An image transfer whose data arrives in two calls, as DMA hands it over.
TEST(GsGif, ImageDataInPieces) {
    setup_frame();
    packet p;
    p.add(gs_giftag(4, 0, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD);
    p.add(gs_bitbltbuf(0, 0, 0, 0, 10, GS_PSMCT32), GS_BITBLTBUF);
    p.add(gs_trxpos(0, 0, 100, 50), GS_TRXPOS);
    p.add(gs_trxreg(4, 2), GS_TRXREG);
    // Writing TRXDIR starts the transfer with the settings written before it, so it comes last.
    p.add(0, GS_TRXDIR);
    p.add(gs_giftag(4, 1, 0, 0, GS_GIF_IMAGE, 0), 0);
    for (u32 i = 0; i < 8; i += 2) p.add(i | u64(i + 1) << 32, (i + 100) | u64(i + 101) << 32);
    // Eight quadwords are the first tag, its four writes, the image tag and two of its four data
    // quadwords, so the path still waits for the rest.
    gs_gif_transfer(p.q.data(), 8, 3);
    EXPECT_FALSE(gs_gif_idle(3));
    EXPECT_EQ(gs_gif_transfer(p.q.data() + 16, p.count() - 8, 3), 1u);
    // The 4 x 2 rectangle fills row by row: row 50 gets 0, 1, 100, 101 and row 51 gets 2, 3, 102,
    // 103.
    EXPECT_EQ(frame_pixel(100, 50), 0u);
    EXPECT_EQ(frame_pixel(101, 50), 1u);
    EXPECT_EQ(frame_pixel(102, 50), 100u);
    EXPECT_EQ(frame_pixel(103, 51), 103u);
}

TEST(GsGif, SignalFinishAndReset) {
    gs_reset();
    // The high half masks the ID bits to replace: 0xff lets all of 0x12 through.
    gs_write_reg(GS_SIGNAL, 0x12 | u64(0xff) << 32);
    gs_write_reg(GS_FINISH, 0);
    EXPECT_EQ(gs_priv.csr & 3, 3u);
    EXPECT_EQ(gs_priv.siglblid & 0xffffffff, 0x12u);
    gs_priv_write(0x12001000, 2); // clears FINISH only
    EXPECT_EQ(gs_priv.csr & 3, 1u);
    gs_write_reg(GS_FOGCOL, 5);
    gs_priv_write(0x12000070, 0x1234);
    // Resets the drawing registers, so FOGCOL reads 0, but leaves the privileged register written
    // just before.
    gs_priv_write(0x12001000, 0x200);
    EXPECT_EQ(gs_read_reg(GS_FOGCOL), 0u);
    EXPECT_EQ(gs_priv_read(0x12000070), 0x1234u);
}

// PACKED packets cut anywhere into transfers draw what they draw whole:
// random packets of colours, texture coordinates, drawing and non-drawing
// vertices, A+D writes and NOPs, cut at random.
TEST(GsGif, RandomCutsOfPackedPacketsActAsTheWhole) {
    std::mt19937_64 rng(37);
    const u32 vertex_regs[] = {GS_RGBAQ, GS_ST, GS_XYZ2, GS_XYZ2, GS_XYZF2, GS_XYZ3, GS_GIF_AD, 0xf};
    for (int round = 0; round < 60; ++round) {
        packet p;
        u32 eops = 0;
        // The last packet may run past 120 quadwords but is always complete, which is why the path
        // must be idle at the end.
        while (p.count() < 120) {
            const u32 nreg = 1 + u32(rng() % 5), nloop = u32(rng() % 6);
            u64 regs = 0;
            for (u32 r = 0; r < nreg; ++r)
                regs |= u64(vertex_regs[rng() % std::size(vertex_regs)]) << (4 * r);
            const bool eop = rng() % 2;
            eops += eop;
            p.add(gs_giftag(nloop, eop, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, nreg), regs);
            for (u32 q = 0; q < nloop * nreg; ++q) {
                // Descriptors repeat with each loop, four bits apiece from the low end: with nreg
                // 3, quadword 4 belongs to descriptor 1.
                const u32 reg = u32(regs >> (4 * (q % nreg))) & 15;
                // A+D writes go to two registers that do not affect these unfogged sprites and can
                // be read back. Vertices get a high half below 0x1000, which leaves ADC clear, so
                // GS_XYZ3 alone withholds drawing.
                if (reg == GS_GIF_AD)
                    p.add(rng() % 0x1000, rng() % 2 ? GS_LABEL : GS_FOGCOL);
                else if (reg == GS_XYZ2 || reg == GS_XYZF2 || reg == GS_XYZ3)
                    p.add(px(double(rng() % 64)) | px(double(rng() % 64)) << 32, rng() % 0x1000);
                else
                    p.add(rng(), rng());
            }
        }
        setup_frame();
        EXPECT_EQ(gs_gif_transfer(p.q.data(), p.count(), 2), eops);
        const std::vector<u32> whole = download(GS_PSMCT32, 0, 10, 0, 0, 64, 64);
        const u64 whole_regs[] = {gs_read_reg(GS_RGBAQ), gs_read_reg(GS_ST), gs_read_reg(GS_LABEL),
                                  gs_read_reg(GS_FOGCOL)};

        setup_frame();
        u32 ended = 0;
        for (u32 at = 0; at < p.count();) {
            // n can be 0, so an empty transfer in the middle of a packet must change nothing.
            const u32 n = std::min<u32>(p.count() - at, u32(rng() % 9));
            ended += gs_gif_transfer(p.q.data() + 2 * at, n, 2);
            at += n;
        }
        EXPECT_EQ(ended, eops) << "round " << round;
        EXPECT_TRUE(gs_gif_idle(2));
        EXPECT_EQ(download(GS_PSMCT32, 0, 10, 0, 0, 64, 64), whole) << "round " << round;
        const u64 cut_regs[] = {gs_read_reg(GS_RGBAQ), gs_read_reg(GS_ST), gs_read_reg(GS_LABEL),
                                gs_read_reg(GS_FOGCOL)};
        EXPECT_TRUE(std::equal(std::begin(whole_regs), std::end(whole_regs), cut_regs))
            << "round " << round;
    }
}

// Vertices in the register orders the vector unit sends (ST RGBAQ XYZ or
// RGBAQ XYZ, with or without fog) draw, and leave the registers, as the
// same vertices with a NOP after each (an order written register by
// register) do: sent whole or cut anywhere, for every kind of primitive,
// with drawing and non-drawing kicks.
TEST(GsGif, VertexOrdersActAsTheirRegistersOneByOne) {
    struct order {
        u32 nreg;
        u64 regs;
    };
    // In PACKED form ST also carries Q, which the RGBAQ write takes, so ST comes before it.
    const order orders[] = {{3, GS_ST | GS_RGBAQ << 4 | GS_XYZF2 << 8},
                            {3, GS_ST | GS_RGBAQ << 4 | GS_XYZ2 << 8},
                            {2, GS_RGBAQ | GS_XYZF2 << 4},
                            {2, GS_RGBAQ | GS_XYZ2 << 4}};
    const u32 prims[] = {GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN, GS_PRIM_TRIANGLE, GS_PRIM_LINESTRIP,
                         GS_PRIM_SPRITE, GS_PRIM_POINT};
    std::mt19937_64 rng(53);
    struct outcome {
        std::vector<u32> frame;
        u64 rgbaq, st, fog;
        u32 ended;
        bool operator==(const outcome&) const = default;
    };
    // Cuts come from the same generator as the vertex data, zero to seven quadwords at a time;
    // uncut, the loop runs once.
    auto run = [&](const packet& p, bool cut) {
        setup_frame();
        outcome o{};
        for (u32 at = 0; at < p.count();) {
            const u32 n = cut ? std::min<u32>(p.count() - at, u32(rng() % 8)) : p.count();
            o.ended += gs_gif_transfer(p.q.data() + 2 * at, n, 1);
            at += n;
        }
        o.frame = download(GS_PSMCT32, 0, 10, 0, 0, 64, 64);
        o.rgbaq = gs_read_reg(GS_RGBAQ);
        o.st = gs_read_reg(GS_ST);
        o.fog = gs_read_reg(GS_FOG);
        return o;
    };
    for (const order& o : orders)
        for (u32 prim : prims)
            for (int round = 0; round < 4; ++round) {
                const u32 attrs = prim | GS_PRIM_IIP | (round % 2 ? u32(GS_PRIM_FGE) : 0u);
                const u32 nloop = 1 + u32(rng() % 12);
                packet known, one_by_one;
                known.add(gs_giftag(nloop, 1, 1, attrs, GS_GIF_PACKED, o.nreg), o.regs);
                // The extra descriptor is the NOP, placed just above the others: with nreg 3 it is
                // 0xf << 12.
                one_by_one.add(gs_giftag(nloop, 1, 1, attrs, GS_GIF_PACKED, o.nreg + 1),
                               o.regs | u64(0xf) << (4 * o.nreg));
                for (u32 v = 0; v < nloop; ++v) {
                    for (u32 r = 0; r < o.nreg; ++r) {
                        const u32 reg = u32(o.regs >> (4 * r)) & 15;
                        u64 lo = rng(), hi = rng();
                        if (reg == GS_XYZF2 || reg == GS_XYZ2) { // a fifth do not draw
                            lo = px(double(rng() % 64)) | px(double(rng() % 64)) << 32;
                            // The mask clears bit 47 of the random half, so the one-in-five draw
                            // alone decides ADC.
                            hi = (rng() & 0xfffffffffffull) | u64(rng() % 5 == 0) << 47;
                        }
                        known.add(lo, hi);
                        one_by_one.add(lo, hi);
                    }
                    // Random data for the NOP's quadword, which must leave no trace in the
                    // outcome.
                    one_by_one.add(rng(), rng());
                }
                // The reference: both runs of the plain order are held to its frame, registers and
                // packet count.
                const outcome whole = run(one_by_one, false);
                EXPECT_EQ(whole.ended, 1u);
                EXPECT_TRUE(run(known, false) == whole) << o.regs << " prim " << prim;
                EXPECT_TRUE(run(known, true) == whole) << o.regs << " prim " << prim << " cut";
            }
}

} // namespace
