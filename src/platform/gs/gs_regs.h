// Register numbers, pixel-storage codes and field packers of the Graphics
// Synthesizer, shared by the GS itself, the packet builders and the tests.
#pragma once
#include "platform/types.h"

// General-purpose registers (A+D addresses).
enum : u8 {
    // Writing PRIM also empties the vertex queue in gs_write_reg, even when the value is
    // unchanged, so a half-built strip ends here.
    GS_PRIM = 0x00,
    GS_RGBAQ = 0x01,
    GS_ST = 0x02,
    GS_UV = 0x03,
    GS_XYZF2 = 0x04,
    GS_XYZ2 = 0x05,
    // The _1 and _2 numbers must stay adjacent: gs_write_reg subtracts GS_TEX0_1 to index the
    // context, and does the same with TEX2.
    GS_TEX0_1 = 0x06,
    GS_TEX0_2 = 0x07,
    GS_CLAMP_1 = 0x08,
    GS_CLAMP_2 = 0x09,
    GS_FOG = 0x0a,
    GS_XYZF3 = 0x0c,
    GS_XYZ3 = 0x0d,
    GS_TEX1_1 = 0x14,
    GS_TEX1_2 = 0x15,
    GS_TEX2_1 = 0x16,
    GS_TEX2_2 = 0x17,
    GS_XYOFFSET_1 = 0x18,
    GS_XYOFFSET_2 = 0x19,
    GS_PRMODECONT = 0x1a,
    GS_PRMODE = 0x1b,
    GS_TEXCLUT = 0x1c,
    GS_SCANMSK = 0x22,
    GS_MIPTBP1_1 = 0x34,
    GS_MIPTBP1_2 = 0x35,
    GS_MIPTBP2_1 = 0x36,
    GS_MIPTBP2_2 = 0x37,
    GS_TEXA = 0x3b,
    GS_FOGCOL = 0x3d,
    // Has no storage: a write only raises gs_regs_version, and a read gives 0.
    GS_TEXFLUSH = 0x3f,
    GS_SCISSOR_1 = 0x40,
    GS_SCISSOR_2 = 0x41,
    GS_ALPHA_1 = 0x42,
    GS_ALPHA_2 = 0x43,
    GS_DIMX = 0x44,
    GS_DTHE = 0x45,
    GS_COLCLAMP = 0x46,
    GS_TEST_1 = 0x47,
    GS_TEST_2 = 0x48,
    GS_PABE = 0x49,
    GS_FBA_1 = 0x4a,
    GS_FBA_2 = 0x4b,
    GS_FRAME_1 = 0x4c,
    GS_FRAME_2 = 0x4d,
    GS_ZBUF_1 = 0x4e,
    GS_ZBUF_2 = 0x4f,
    GS_BITBLTBUF = 0x50,
    GS_TRXPOS = 0x51,
    GS_TRXREG = 0x52,
    GS_TRXDIR = 0x53,
    GS_HWREG = 0x54,
    // The low word is an id and the high word a mask of the bits to replace: old 0x1234, id 0xff
    // and mask 0x0f leave 0x123f. LABEL merges alike, into the other half of siglblid.
    GS_SIGNAL = 0x60,
    GS_FINISH = 0x61,
    GS_LABEL = 0x62,
};

// Pixel storage modes.
enum : u8 {
    GS_PSMCT32 = 0x00,
    GS_PSMCT24 = 0x01,
    GS_PSMCT16 = 0x02,
    GS_PSMCT16S = 0x0a,
    GS_PSMT8 = 0x13,
    GS_PSMT4 = 0x14,
    GS_PSMT8H = 0x1b,
    GS_PSMT4HL = 0x24,
    GS_PSMT4HH = 0x2c,
    GS_PSMZ32 = 0x30,
    GS_PSMZ24 = 0x31,
    GS_PSMZ16 = 0x32,
    GS_PSMZ16S = 0x3a,
};

// Primitive types.
enum : u8 {
    // These fit PRIM's low three bits; the remaining value, 7, makes vertex_kick discard its
    // vertices.
    GS_PRIM_POINT = 0,
    GS_PRIM_LINE = 1,
    GS_PRIM_LINESTRIP = 2,
    GS_PRIM_TRIANGLE = 3,
    GS_PRIM_TRISTRIP = 4,
    GS_PRIM_TRIFAN = 5,
    GS_PRIM_SPRITE = 6,
};

// PRIM / PRMODE attribute bits.
enum : u32 {
    // Bits 3 to 10 make up the 0x7f8 that gs_write_reg compares: changing one raises
    // gs_regs_version, while changing only the type does not.
    GS_PRIM_IIP = 1u << 3,
    GS_PRIM_TME = 1u << 4,
    GS_PRIM_FGE = 1u << 5,
    GS_PRIM_ABE = 1u << 6,
    GS_PRIM_AA1 = 1u << 7,
    GS_PRIM_FST = 1u << 8,
    GS_PRIM_CTXT = 1u << 9,
    GS_PRIM_FIX = 1u << 10,
};

// Alpha-test comparisons, fail actions and depth comparisons of TEST.
enum : u8 {
    GS_ATST_NEVER = 0,
    GS_ATST_ALWAYS = 1,
    GS_ATST_LESS = 2,
    GS_ATST_LEQUAL = 3,
    GS_ATST_EQUAL = 4,
    GS_ATST_GEQUAL = 5,
    GS_ATST_GREATER = 6,
    GS_ATST_NOTEQUAL = 7,
};
// KEEP drops the whole pixel. RGB_ONLY leaves depth alone and also keeps the frame's alpha, which
// is one bit in a 16-bit frame.
enum : u8 { GS_AFAIL_KEEP = 0, GS_AFAIL_FB_ONLY = 1, GS_AFAIL_ZB_ONLY = 2, GS_AFAIL_RGB_ONLY = 3 };
// The depth test in output() passes pixels only for GEQUAL and GREATER, so ALWAYS has to reach it
// with testing switched off.
enum : u8 { GS_ZTST_NEVER = 0, GS_ZTST_ALWAYS = 1, GS_ZTST_GEQUAL = 2, GS_ZTST_GREATER = 3 };

// Texture functions, wrap modes and filters.
enum : u8 { GS_TFX_MODULATE = 0, GS_TFX_DECAL = 1, GS_TFX_HIGHLIGHT = 2, GS_TFX_HIGHLIGHT2 = 3 };
enum : u8 {
    GS_WRAP_REPEAT = 0,
    GS_WRAP_CLAMP = 1,
    GS_WRAP_REGION_CLAMP = 2,
    GS_WRAP_REGION_REPEAT = 3
};
// At a level of detail of 1.5, with enough levels, MIP_NEAREST rounds to level 2 and MIP_LINEAR
// mixes levels 1 and 2 equally.
enum : u8 {
    GS_FILTER_NEAREST = 0,
    GS_FILTER_LINEAR = 1,
    GS_FILTER_NEAREST_MIP_NEAREST = 2,
    GS_FILTER_NEAREST_MIP_LINEAR = 3,
    GS_FILTER_LINEAR_MIP_NEAREST = 4,
    GS_FILTER_LINEAR_MIP_LINEAR = 5,
};

// Blend selectors of ALPHA: A, B, D choose Cs, Cd or 0; C chooses As, Ad or FIX.
enum : u8 { GS_BLEND_CS = 0, GS_BLEND_CD = 1, GS_BLEND_ZERO = 2 };
// The products are shifted right by 7, so a factor of 0x80 means one. Ad counts as 0x80 in a
// 24-bit frame.
enum : u8 { GS_BLEND_AS = 0, GS_BLEND_AD = 1, GS_BLEND_FIX = 2 };

// Field packers. Arguments are the fields as the GS stores them.
constexpr u64 gs_prim(u64 prim, u64 attrs) { return prim | attrs; }
// Nothing is masked, so a channel above 255 spills into the next. Q goes in as raw float bits:
// four channels of 0x80 with the default give 0x3f80000080808080.
constexpr u64 gs_rgbaq(u64 r, u64 g, u64 b, u64 a, f32 q = 1.0f) {
    return r | g << 8 | b << 16 | a << 24 | u64(__builtin_bit_cast(u32, q)) << 32;
}
constexpr u64 gs_st(f32 s, f32 t) {
    return u64(__builtin_bit_cast(u32, s)) | u64(__builtin_bit_cast(u32, t)) << 32;
}
constexpr u64 gs_uv(u64 u, u64 v) { return u | v << 16; }
constexpr u64 gs_xyz2(u64 x, u64 y, u64 z) { return x | y << 16 | z << 32; }
// Z loses its top byte to make room for fog: 0x1000000 becomes 0. gs_xyz2 keeps all 32 bits.
constexpr u64 gs_xyzf2(u64 x, u64 y, u64 z, u64 f) {
    return x | y << 16 | (z & 0xffffff) << 32 | f << 56;
}
// The same value can be written to TEX2, which takes only psm and the fields from cbp up, and
// leaves the rest of TEX0 as it was.
constexpr u64 gs_tex0(u64 tbp, u64 tbw, u64 psm, u64 tw, u64 th, u64 tcc, u64 tfx, u64 cbp = 0,
                      u64 cpsm = 0, u64 csm = 0, u64 csa = 0, u64 cld = 0) {
    return tbp | tbw << 14 | psm << 20 | tw << 26 | th << 30 | tcc << 34 | tfx << 35 | cbp << 37 |
           cpsm << 51 | csm << 55 | csa << 56 | cld << 61;
}
// The mask on k stops a negative value's sign bits from filling the top of the register: -16 is
// stored as 0xff0.
constexpr u64 gs_tex1(u64 lcm, u64 mxl, u64 mmag, u64 mmin, u64 mtba = 0, u64 l = 0, u64 k = 0) {
    return lcm | mxl << 2 | mmag << 5 | mmin << 6 | mtba << 9 | l << 19 | (k & 0xfff) << 32;
}
constexpr u64 gs_clamp(u64 wms, u64 wmt, u64 minu = 0, u64 maxu = 0, u64 minv = 0,
                       u64 maxv = 0) {
    return wms | wmt << 2 | minu << 4 | maxu << 14 | minv << 24 | maxv << 34;
}
constexpr u64 gs_miptbp(u64 tbp1, u64 tbw1, u64 tbp2, u64 tbw2, u64 tbp3, u64 tbw3) {
    return tbp1 | tbw1 << 14 | tbp2 << 20 | tbw2 << 34 | tbp3 << 40 | tbw3 << 54;
}
constexpr u64 gs_texa(u64 ta0, u64 aem, u64 ta1) { return ta0 | aem << 15 | ta1 << 32; }
constexpr u64 gs_fogcol(u64 r, u64 g, u64 b) { return r | g << 8 | b << 16; }
constexpr u64 gs_xyoffset(u64 x, u64 y) { return x | y << 32; }
// The order is both x bounds, then both y bounds, not corner by corner.
constexpr u64 gs_scissor(u64 x0, u64 x1, u64 y0, u64 y1) {
    return x0 | x1 << 16 | y0 << 32 | y1 << 48;
}
constexpr u64 gs_alpha(u64 a, u64 b, u64 c, u64 d, u64 fix) {
    return a | b << 2 | c << 4 | d << 6 | fix << 32;
}
constexpr u64 gs_test(u64 ate, u64 atst, u64 aref, u64 afail, u64 date, u64 datm, u64 zte,
                      u64 ztst) {
    return ate | atst << 1 | aref << 4 | afail << 12 | date << 14 | datm << 15 | zte << 16 |
           ztst << 17;
}
// A set bit in fbmsk protects that frame bit. The mask is in 32-bit colour form even for 16-bit
// frames, where 0xff000000 becomes 0x8000.
constexpr u64 gs_frame(u64 fbp, u64 fbw, u64 psm, u64 fbmsk = 0) {
    return fbp | fbw << 16 | psm << 24 | fbmsk << 32;
}
// Only the low four bits of psm are kept, so GS_PSMZ16S, 0x3a, goes in as 0xa.
constexpr u64 gs_zbuf(u64 zbp, u64 psm, u64 zmsk) {
    return zbp | (psm & 0xf) << 24 | zmsk << 32;
}
constexpr u64 gs_bitbltbuf(u64 sbp, u64 sbw, u64 spsm, u64 dbp, u64 dbw, u64 dpsm) {
    return sbp | sbw << 16 | spsm << 24 | dbp << 32 | dbw << 48 | dpsm << 56;
}
// dsay has 11 bits before dir begins; a larger value would change the direction.
constexpr u64 gs_trxpos(u64 ssax, u64 ssay, u64 dsax, u64 dsay, u64 dir = 0) {
    return ssax | ssay << 16 | dsax << 32 | dsay << 48 | dir << 59;
}
constexpr u64 gs_trxreg(u64 w, u64 h) { return w | h << 32; }

// Privileged registers.
constexpr u64 gs_pmode(u64 en1, u64 en2, u64 mmod, u64 amod, u64 slbg, u64 alp) {
    // Bit 2 is set whatever the arguments.
    return en1 | en2 << 1 | 1 << 2 | mmod << 5 | amod << 6 | slbg << 7 | alp << 8;
}
// The width sits at bit 9 and the format at bit 15, unlike FRAME, so a gs_frame value cannot be
// used here.
constexpr u64 gs_dispfb(u64 fbp, u64 fbw, u64 psm, u64 dbx, u64 dby) {
    return fbp | fbw << 9 | psm << 15 | dbx << 32 | dby << 43;
}
constexpr u64 gs_display(u64 dx, u64 dy, u64 magh, u64 magv, u64 dw, u64 dh) {
    return dx | dy << 12 | magh << 23 | magv << 27 | dw << 32 | dh << 44;
}
constexpr u64 gs_extbuf(u64 exbp, u64 exbw, u64 fbin, u64 wffmd, u64 emoda, u64 emodc, u64 wdx,
                        u64 wdy) {
    return exbp | exbw << 14 | fbin << 20 | wffmd << 22 | emoda << 23 | emodc << 25 | wdx << 32 |
           wdy << 43;
}
constexpr u64 gs_extdata(u64 sx, u64 sy, u64 smph, u64 smpv, u64 ww, u64 wh) {
    return sx | sy << 12 | smph << 23 | smpv << 27 | ww << 32 | wh << 44;
}

// GIF tag (low 64 bits; the register list is the high 64 bits).
enum : u8 { GS_GIF_PACKED = 0, GS_GIF_REGLIST = 1, GS_GIF_IMAGE = 2 };
enum : u8 { GS_GIF_AD = 0x0e, GS_GIF_NOP = 0x0f };
// nloop must stay below 0x8000 or it sets eop. An nreg of 16 shifts out to 0, which is how the GIF
// encodes sixteen registers.
constexpr u64 gs_giftag(u64 nloop, u64 eop, u64 pre, u64 prim, u64 flg, u64 nreg) {
    return nloop | eop << 15 | pre << 46 | prim << 47 | flg << 58 | nreg << 60;
}
