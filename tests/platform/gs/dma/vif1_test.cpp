/*
 * Feeds code streams to VIF1 and checks their effects: data unpacked into VU1 memory, the double
 * buffer's addresses, microcode uploads and GS packets passed on through path 2. Fixed cases come
 * first, with results worked out by hand. Random unpacks are then compared with a plain model, and
 * random streams sent in pieces with the same streams sent whole. All of it works on the globals
 * vif1, vu1_mem, vu1_mem_width and vu1_code, which is why every test starts with a reset.
 */
#include "platform/gs/dma/vif1.h"

#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/gs_path.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1.h"
#include "support/gif_capture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <gtest/gtest.h>
#include <vector>

namespace {

using test_support::gif_capture;

class Vif1Test : public testing::Test {
  protected:
    void SetUp() override { gs_path_reset(); }

    // Sends words as data quadwords (the stream starts a quadword).
    static void send(std::vector<u32> words) {
        // Zero words are NOP codes, so the filling does nothing once the last code has its data.
        while (words.size() % 4)
            words.push_back(0);
        // The last argument is the word of the quadword at which the transfer starts, 0 to 3.
        vif1_transfer(words.data(), u32(words.size()), 0);
    }
    static std::vector<u32> lanes(u32 qw) {
        return {vu1_mem[qw][0], vu1_mem[qw][1], vu1_mem[qw][2], vu1_mem[qw][3]};
    }
    // A program block's microcode: the magic and an id naming a program.
    static void load_program() {
        u32 id = vu1_program_id(0, VU1_ATTR_POSITION);
        // The NOP brings the microcode to the 64-bit boundary that MPG needs. Programs are known
        // by this header, so a test must load one before it sends MSCAL or MSCNT.
        send({VIF_NOP, vif_mpg(2, 0), VU1_PROGRAM_MAGIC, id, 0, 0});
    }
};

TEST_F(Vif1Test, UnpackFormsWidenAsTheUnitDoes) {
    struct row {
        const char* name;
        u32 format;
        u32 flags;
        std::vector<u32> data;
        std::vector<u32> expect; // one quadword
        u8 width;
    };
    const u32 keep = 0xdddddddd; // lanes a narrow vector leaves alone
    // Elements are read from the low bits up: 0x8000ffff as signed 16-bit gives 0xffffffff, then
    // 0xffff8000. The single forms fill all four lanes. V4-5 splits 0xffe1 into 1, 31, 31 and a
    // top bit of 1, which become 0x08, 0xf8, 0xf8 and 0x80.
    const row rows[] = {
        {"V4-32", VIF_V4_32, 0, {1, 2, 3, 0x3f800000}, {1, 2, 3, 0x3f800000}, 32},
        {"V3-32", VIF_V3_32, 0, {4, 5, 6}, {4, 5, 6, keep}, 32},
        {"V2-32", VIF_V2_32, 0, {7, 8}, {7, 8, keep, keep}, 32},
        {"S-32", VIF_S_32, 0, {9}, {9, 9, 9, 9}, 32},
        {"V4-16 signed",
         VIF_V4_16,
         0,
         {0x8000ffff, 0x00017fff},
         {0xffffffff, 0xffff8000, 0x7fff, 1},
         16},
        {"V4-16 unsigned",
         VIF_V4_16,
         VIF_UNPACK_UNSIGNED,
         {0x8000ffff, 0x00017fff},
         {0xffff, 0x8000, 0x7fff, 1},
         16},
        {"V3-16", VIF_V3_16, 0, {0x0002fffe, 0x00000003}, {0xfffffffe, 2, 3, keep}, 16},
        {"V2-16", VIF_V2_16, 0, {0x2000e000}, {0xffffe000, 0x2000, keep, keep}, 16},
        {"S-16", VIF_S_16, 0, {0x0000ff00}, {0xffffff00, 0xffffff00, 0xffffff00, 0xffffff00}, 16},
        {"V4-8 unsigned", VIF_V4_8, VIF_UNPACK_UNSIGNED, {0x80ff4010}, {0x10, 0x40, 0xff, 0x80}, 8},
        {"V4-8 signed", VIF_V4_8, 0, {0x80ff4010}, {0x10, 0x40, 0xffffffff, 0xffffff80}, 8},
        {"V4-5", VIF_V4_5, 0, {0x0000ffe1}, {0x08, 0xf8, 0xf8, 0x80}, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A known pattern in every lane shows which ones the unpack left alone.
        for (u32& w : vu1_mem[20])
            w = keep;
        std::vector<u32> words = {vif_stcycl(1, 1), vif_unpack(r.format, 1, 20, r.flags)};
        words.insert(words.end(), r.data.begin(), r.data.end());
        send(words);
        EXPECT_EQ(lanes(20), r.expect);
        // The width kept for a quadword is that of the packed element, not of the 32-bit lane it
        // was widened to.
        EXPECT_EQ(vu1_mem_width[20], r.width);
    }
}

TEST_F(Vif1Test, CycleSkipsAndAddressesWrap) {
    // Cycle 3, write 1: vectors land every third quadword.
    send({vif_stcycl(3, 1), vif_unpack(VIF_S_32, 3, 0x3fd), 1, 2, 3});
    EXPECT_EQ(vu1_mem[0x3fd][0], 1u);
    EXPECT_EQ(vu1_mem[0x000][0], 2u); // 0x400 wraps to 0
    EXPECT_EQ(vu1_mem[0x003][0], 3u);
    // One of the two quadwords skipped after the first vector, still zero from the reset.
    EXPECT_EQ(vu1_mem[0x3fe][0], 0u);

    // Cycle 4, write 2: two written, two skipped.
    send({vif_stcycl(4, 2), vif_unpack(VIF_S_32, 4, 100), 5, 6, 7, 8});
    EXPECT_EQ(vu1_mem[100][0], 5u);
    EXPECT_EQ(vu1_mem[101][0], 6u);
    // The third vector starts a new cycle: 100 + (2 / 2) x 4 + 2 % 2 = 104.
    EXPECT_EQ(vu1_mem[104][0], 7u);
    EXPECT_EQ(vu1_mem[105][0], 8u);
}

TEST_F(Vif1Test, DoubleBufferAlternatesWithEveryProgramStart) {
    load_program();
    send({vif_base(0x8c), vif_offset(0x1ba)});
    EXPECT_EQ(vif1.tops, 0x8cu);
    send({vif_stcycl(1, 1), vif_unpack(VIF_S_32, 1, 1, VIF_UNPACK_TOPS), 41});
    // The TOPS flag adds the current buffer's start to the address, 0x8c + 1.
    EXPECT_EQ(vu1_mem[0x8d][0], 41u);

    send({vif_mscal(VU1_SETUP_ENTRY)});
    // The start hands the half just filled to the program as top and turns tops to the other half,
    // 0x8c + 0x1ba = 0x246. The next unpack to address 1 therefore lands at 0x247.
    EXPECT_EQ(vif1.top, 0x8cu);
    EXPECT_EQ(vif1.tops, 0x8cu + 0x1ba);
    send({vif_stcycl(1, 1), vif_unpack(VIF_S_32, 1, 1, VIF_UNPACK_TOPS), 42});
    EXPECT_EQ(vu1_mem[0x247][0], 42u);

    send({vif_itop(0x55), VIF_MSCNT});
    // MSCNT counts as a program start too, so the halves swap back.
    EXPECT_EQ(vif1.top, 0x8cu + 0x1ba);
    EXPECT_EQ(vif1.tops, 0x8cu);
    EXPECT_EQ(vif1.itop, 0x55u);

    // A new offset starts again from the first half.
    send({vif_mscal(VU1_SETUP_ENTRY), vif_offset(0x100)});
    // The MSCAL just before had moved tops to 0x246. OFFSET puts it back to the base, whichever
    // half was in use.
    EXPECT_EQ(vif1.tops, 0x8cu);
    EXPECT_EQ(vif1.dbf, 0u);
}

TEST_F(Vif1Test, MpgUploadsMicrocodeAndDirectFeedsPathTwo) {
    send({VIF_NOP, vif_mpg(2, 0x10), 0x11111111, 0x22222222, 0x33333333, 0x44444444});
    // Of each pair of words the first is the low half of the instruction.
    EXPECT_EQ(vu1_code[0x10], 0x2222222211111111u);
    EXPECT_EQ(vu1_code[0x11], 0x4444444433333333u);

    gif_capture cap;
    for (u32 direct : {vif_direct(2), vif_directhl(2)}) {
        const u64 packet[4] = {gs_giftag(1, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD, 0x1234,
                               GS_LABEL};
        // Three codes without data bring DIRECT to the fourth word, so that its packet starts a
        // quadword.
        std::vector<u32> words = {VIF_NOP, VIF_FLUSH, VIF_FLUSHA, direct};
        const u32* pw = reinterpret_cast<const u32*>(packet);
        words.insert(words.end(), pw, pw + 8);
        send(words);
    }
    EXPECT_EQ(cap.values_of(GS_LABEL), (std::vector<u64>{0x1234, 0x1234}));
    // Two packets of four 64-bit words each, all on path 2.
    EXPECT_EQ(cap.raw[2].size(), 8u);

    send({vif_mskpath3(true)});
    EXPECT_EQ(vif1.mask_path3, 1u);
}

TEST_F(Vif1Test, DataMayArriveInPieces) {
    // The codes of a DMA tag start in the third word of their quadword.
    const u32 tag_words[2] = {vif_stcycl(1, 1), vif_unpack(VIF_V4_32, 1, 7)};
    vif1_transfer(tag_words, 2, 2);
    const u32 data[4] = {1, 2, 3, 4};
    // The unpack needs four words and gets two at a time, so VIF1 must keep it open from one call
    // to the next.
    vif1_transfer(data, 2, 0);
    vif1_transfer(data + 2, 2, 2);
    EXPECT_EQ(lanes(7), (std::vector<u32>{1, 2, 3, 4}));
}

// The unpack as plainly as it can be put: vector v goes to quadword
// addr + (v / write) x cycle + v % write, element by element.
u32 model_element(const u8* data, u32 format, bool is_unsigned, u32 v, u32 e) {
    // V4-5 packs a whole vector into 16 bits, three fields of five bits and one of a single bit,
    // so the element sizes worked out below do not fit it.
    if (format == VIF_V4_5) {
        u32 px = data[v * 2] | u32(data[v * 2 + 1]) << 8;
        return e < 3 ? ((px >> (5 * e)) & 0x1f) << 3 : (px >> 15) << 7;
    }
    // The upper two bits of a format give the elements less one, and the lower two the size: 9 is
    // (9 >> 2) + 1 = 3 elements of 4 >> 1 = 2 bytes.
    u32 elements = (format >> 2) + 1, bytes = 4 >> (format & 3);
    const u8* p = data + (v * elements + e) * bytes;
    u32 x = 0;
    for (u32 b = 0; b < bytes; ++b)
        x |= u32(p[b]) << (8 * b);
    // Copies the sign bit upwards: one byte of 0x80 becomes 0xffffff80. Four-byte elements are
    // left out because they are full already, and a shift by 32 is undefined.
    if (bytes < 4 && !is_unsigned && (x >> (8 * bytes - 1)) & 1) x |= ~0u << (8 * bytes);
    return x;
}

TEST_F(Vif1Test, RandomUnpacksMatchAPlainModel) {
    const u32 formats[] = {VIF_S_32,  VIF_S_16,  VIF_S_8,   VIF_V2_32, VIF_V2_16,
                           VIF_V2_8,  VIF_V3_32, VIF_V3_16, VIF_V3_8,  VIF_V4_32,
                           VIF_V4_16, VIF_V4_8,  VIF_V4_5};
    std::mt19937 rng(37);
    for (int round = 0; round < 400; ++round) {
        // With random words everywhere, a write to a lane or quadword that should be left alone
        // shows up in the comparison.
        for (u32 q = 0; q < VU1_DATA_QWORDS; ++q) {
            for (u32& w : vu1_mem[q])
                w = rng();
            vu1_mem_width[q] = 0;
        }
        u32 expect[VU1_DATA_QWORDS][4];
        u8 expect_width[VU1_DATA_QWORDS];
        std::memcpy(expect, vu1_mem, sizeof expect);
        std::memcpy(expect_width, vu1_mem_width, sizeof expect_width);

        const u32 format = formats[rng() % std::size(formats)];
        // The write count is kept within the cycle, since VIF1 stops on a larger one.
        const u32 cl = 1 + rng() % 5, wl = 1 + rng() % cl;
        // 256 is the largest count a code can carry. At cycle 5 and write 1 it spans 1276
        // quadwords, more than the 1024 there are, so the address must wrap.
        const u32 num = rng() % 4 == 0 ? 256 : 1 + rng() % 40;
        const u32 addr = rng() % VU1_DATA_QWORDS;
        const u32 flags = rng() % 2 ? VIF_UNPACK_UNSIGNED : 0;
        std::vector<u32> words = {vif_stcycl(cl, wl), vif_unpack(format, num, addr, flags)};
        // Data is filled up to a whole word: five vectors of three bytes are 15 bytes, so 4 words.
        const u32 data_words = (num * vif_unpack_vector_bytes(format) + 3) / 4;
        for (u32 i = 0; i < data_words; ++i)
            words.push_back(rng());
        // Taken only now that the vector has stopped growing, as a push could move its storage.
        const u8* data = reinterpret_cast<const u8*>(words.data() + 2);

        const u32 lanes_written = format == VIF_V4_5 ? 4 : (format >> 2) + 1;
        for (u32 v = 0; v < num; ++v) {
            // From address 0x3fe with cycle 3 and write 2, vector 2 goes to 0x3fe + 3 = 0x401,
            // which wraps to 1.
            u32 qw = (addr + (v / wl) * cl + v % wl) % VU1_DATA_QWORDS;
            for (u32 e = 0; e < 4; ++e) {
                if (lanes_written == 1)
                    expect[qw][e] = model_element(data, format, flags, v, 0);
                else if (e < lanes_written)
                    expect[qw][e] = model_element(data, format, flags, v, e);
            }
            expect_width[qw] = format == VIF_V4_5 ? 8 : u8(32 >> (format & 3));
        }
        send(words);
        SCOPED_TRACE(testing::Message() << "round " << round << " format " << format << " cycle "
                                        << cl << " write " << wl << " num " << num);
        ASSERT_EQ(std::memcmp(expect, vu1_mem, sizeof expect), 0);
        ASSERT_EQ(std::memcmp(expect_width, vu1_mem_width, sizeof expect_width), 0);
    }
}

// A stream cut anywhere into transfers does what it does whole: random
// streams of unpacks, DIRECT packets and data-less codes, cut at random.
TEST_F(Vif1Test, RandomCutsOfAStreamActAsTheWhole) {
    std::mt19937 rng(37);
    for (int round = 0; round < 200; ++round) {
        std::vector<u32> words;
        while (words.size() < 300) {
            switch (rng() % 4) {
            case 0: {
                const u32 format = (const u32[]){VIF_V4_32, VIF_V3_16, VIF_V2_8, VIF_S_32}[rng() % 4];
                const u32 num = 1 + rng() % 12;
                words.push_back(vif_stcycl(1 + rng() % 3, 1));
                words.push_back(vif_unpack(format, num, rng() % VU1_DATA_QWORDS));
                // The data must be exactly as long as the unpack asks for. A word too few would
                // make it swallow the next code, and a word too many would be run as one.
                for (u32 i = 0; i < (num * vif_unpack_vector_bytes(format) + 3) / 4; ++i)
                    words.push_back(rng());
                break;
            }
            case 1: {
                // DIRECT data starts a quadword: pad the codes up to it.
                while (words.size() % 4 != 3)
                    words.push_back(VIF_NOP);
                words.push_back(vif_direct(2));
                const u64 packet[4] = {gs_giftag(1, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD,
                                       rng(), GS_LABEL};
                const u32* pw = reinterpret_cast<const u32*>(packet);
                words.insert(words.end(), pw, pw + 8);
                break;
            }
            // Cases 2 and 3 both come here, so about half the picks are codes without data.
            default:
                words.push_back(rng() % 2 ? VIF_NOP : vif_base(rng()));
                break;
            }
        }
        gs_path_reset();
        std::vector<u64> whole_gif;
        {
            // The inner block ends this capture before the one for the cut stream begins, which
            // keeps the two outputs apart.
            gif_capture cap;
            vif1_transfer(words.data(), u32(words.size()), 0);
            whole_gif = cap.raw[2];
        }
        std::vector<u32> whole_mem(&vu1_mem[0][0], &vu1_mem[0][0] + 4 * VU1_DATA_QWORDS);

        gs_path_reset();
        gif_capture cap;
        for (u32 at = 0; at < words.size();) {
            // A piece has 0 to 19 words, so a cut can fall between a code and its data or inside a
            // GS packet, and an empty transfer must change nothing.
            const u32 n = std::min<u32>(u32(words.size()) - at, rng() % 20);
            // The place in the quadword follows from the stream position, so the alignment checks
            // see the pieces as they see the whole.
            vif1_transfer(words.data() + at, n, at & 3);
            at += n;
        }
        ASSERT_EQ(cap.raw[2], whole_gif) << "round " << round;
        ASSERT_TRUE(std::equal(whole_mem.begin(), whole_mem.end(), &vu1_mem[0][0]))
            << "round " << round;
    }
}

using Vif1DeathTest = Vif1Test;

TEST_F(Vif1DeathTest, WhatCannotBeCarriedStopsWithAMessage) {
    // DIRECT in the second word puts its data at the third. MPG in the first word, tried next,
    // puts its data at the second, which is off a 64-bit boundary.
    EXPECT_EXIT(send({VIF_NOP, vif_direct(1)}), testing::ExitedWithCode(1),
                "DIRECT data is not quadword-aligned");
    EXPECT_EXIT(send({vif_mpg(1, 0)}), testing::ExitedWithCode(1), "MPG data is not 64-bit");
    EXPECT_EXIT(send({0x20000000}), testing::ExitedWithCode(1), "not emulated");
    EXPECT_EXIT(send({vif_stcycl(1, 1), vif_unpack(VIF_V4_32, 1, 0) | 0x10000000}),
                testing::ExitedWithCode(1), "masked unpack");
    EXPECT_EXIT(send({vif_stcycl(1, 2), vif_unpack(VIF_V4_32, 1, 0)}), testing::ExitedWithCode(1),
                "cycle 1 and write 2");
    // The reset leaves no program behind and this test loads none, so there is nothing to start.
    EXPECT_EXIT(send({vif_mscal(0x80)}), testing::ExitedWithCode(1), "no program loaded");
    // By the rule in model_element, format 7 would be two elements of 4 >> 3 = 0 bytes, so it has
    // no data size to go by.
    EXPECT_EXIT(send({vif_stcycl(1, 1), vif_unpack(0x7, 4, 0), 1, 2}), testing::ExitedWithCode(1),
                "unpack format 0x7");
}

} // namespace
