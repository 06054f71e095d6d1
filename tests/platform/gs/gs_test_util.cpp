/*
 * Sets up a plain drawing state and moves pixels in and out of GS memory for the tests. An upload
 * packs the pixels into 64-bit words, sets the transfer registers and sends the words; a download
 * sets them the other way round and unpacks what comes back. All state lives in the GS itself, so
 * setup_frame, which resets it, comes before any upload or drawing.
 */
#include "gs_test_util.h"

#include "platform/gs/gs_memory.h"

namespace gs_fixture {

void setup_frame(u32 psm) {
    gs_reset();
    gs_write_reg(GS_FRAME_1, gs_frame(0, frame_width / 64, psm));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 0));
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, frame_width - 1, 0, frame_height - 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_COLCLAMP, 1);
}

std::vector<u64> pack(u32 psm, const std::vector<u32>& pixels) {
    const u32 bits = gs_psm(psm)->bits;
    std::vector<u8> bytes;
    u64 acc = 0;
    u32 acc_bits = 0;
    for (u32 p : pixels) {
        // Pixels go in lowest bits first, so 4-bit pixels 1 and 2 make the byte 0x21. The 32-bit
        // mask is separate because shifting a u32 by 32 is undefined.
        acc |= u64(p & (bits == 32 ? 0xffffffffu : (1u << bits) - 1)) << acc_bits;
        acc_bits += bits;
        while (acc_bits >= 8) {
            bytes.push_back(u8(acc));
            acc >>= 8;
            acc_bits -= 8;
        }
    }
    if (acc_bits) bytes.push_back(u8(acc));
    while (bytes.size() % 8) bytes.push_back(0);
    std::vector<u64> words(bytes.size() / 8);
    for (size_t i = 0; i < words.size(); i++)
        for (int b = 0; b < 8; b++) words[i] |= u64(bytes[i * 8 + b]) << (b * 8);
    return words;
}

void upload_start(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, bp, bw, psm));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, x, y));
    gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
    // Written last, since this write starts the transfer with the registers set above.
    gs_write_reg(GS_TRXDIR, 0);
}

void upload(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, const std::vector<u32>& pixels) {
    std::vector<u64> words = pack(psm, pixels);
    upload_start(psm, bp, bw, x, y, w, h);
    gs_write_image_data(words.data(), u32(words.size()));
}

std::vector<u32> download(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
    const u32 bits = gs_psm(psm)->bits;
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(bp, bw, psm, 0, 0, 0));
    gs_write_reg(GS_TRXPOS, gs_trxpos(x, y, 0, 0));
    gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
    gs_write_reg(GS_TRXDIR, 1);
    // Rounded up to whole words: three 24-bit pixels are 72 bits, so two words.
    std::vector<u64> words((u64(w) * h * bits + 63) / 64);
    u32 got = gs_read_image_data(words.data(), u32(words.size()));
    words.resize(got);
    std::vector<u32> out;
    // Up to 23 bits of a 24-bit pixel can be left when the next 64 come in, more than a u64 holds.
    unsigned __int128 acc = 0;
    u32 acc_bits = 0;
    size_t next = 0;
    while (out.size() < size_t(w) * h) {
        if (acc_bits < bits) {
            // Running out of data returns fewer than w * h pixels.
            if (next >= words.size()) break;
            acc |= static_cast<unsigned __int128>(words[next++]) << acc_bits;
            acc_bits += 64;
        }
        out.push_back(u32(acc) & (bits == 32 ? 0xffffffffu : (1u << bits) - 1));
        acc >>= bits;
        acc_bits -= bits;
    }
    return out;
}

u32 frame_pixel(u32 x, u32 y) { return gs_read_pixel(GS_PSMCT32, 0, frame_width / 64, x, y); }

void sprite(double x0, double y0, double x1, double y1, u64 rgbaq, u32 attrs) {
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, attrs));
    gs_write_reg(GS_RGBAQ, rgbaq);
    gs_write_reg(GS_XYZ2, gs_xyz2(px(x0), px(y0), 0));
    // The second vertex completes the sprite and draws it.
    gs_write_reg(GS_XYZ2, gs_xyz2(px(x1), px(y1), 0));
}

} // namespace gs_fixture
