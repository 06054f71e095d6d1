// The GIF: reads GIF tags and their data on the three paths and turns them
// into register writes (PACKED, REGLIST) or image data (IMAGE).
#include "platform/gs/gs_internal.h"

#include <algorithm>

namespace {

struct gif_path {
    bool in_packet;  // a tag was read and its data is not used up
    u64 regs;        // register descriptors, 4 bits each
    u32 nreg;        // descriptors per loop (1..16)
    u32 loops_left;  // NLOOP still to go
    u32 reg_index;   // next descriptor inside the loop
    u32 flg;         // GS_GIF_PACKED, GS_GIF_REGLIST, GS_GIF_IMAGE
    bool eop;
    gs_packed_order order; // PACKED: one vertex per loop in a known order
};

gif_path paths[4];

// The registers a vertex brings are stored, and its position kicked, here
// directly; gs_write_reg does the same for them.
void write_packed(u32 reg, u64 lo, u64 hi) {
    switch (reg) {
    case 0x0: gs_write_reg(GS_PRIM, lo & 0x7ff); break;
    case 0x1: gs.rgbaq = gs_packed_rgba(lo, hi) | u64(__builtin_bit_cast(u32, gs.q)) << 32; break;
    case 0x2:
        gs.q = __builtin_bit_cast(f32, u32(hi));
        gs.st = lo;
        break;
    case 0x3: gs.uv = (lo & 0x3fff) | ((lo >> 32) & 0x3fff) << 16; break;
    case 0x4: gs_vertex_kick(gs_packed_xyzf(lo, hi), true, gs_packed_draws(hi)); break;
    case 0x5: gs_vertex_kick(gs_packed_xyz(lo, hi), false, gs_packed_draws(hi)); break;
    case 0xa: gs.fog = ((hi >> 36) & 0xff) << 56; break;
    case 0xe: gs_write_reg(u8(hi & 0xff), lo); break;
    case 0xf: break;
    default: gs_write_reg(u8(reg), lo); break; // TEX0, CLAMP, XYZF3, XYZ3 as they are
    }
}

void write_reglist(u32 reg, u64 value) {
    if (reg == 0xe || reg == 0xf) return; // no A+D in a register list
    gs_write_reg(u8(reg), value);
}

u32 current_reg(const gif_path& p) { return u32(p.regs >> (p.reg_index * 4)) & 15; }

// Steps to the next descriptor; true when the packet's data is used up.
bool next_reg(gif_path& p) {
    if (++p.reg_index < p.nreg) return false;
    p.reg_index = 0;
    return --p.loops_left == 0;
}

gs_packed_order packed_order(u32 flg, u32 nreg, u64 regs) {
    if (flg != GS_GIF_PACKED) return gs_packed_other;
    if (nreg == 3 && (regs & 0xfff) == 0x412) return gs_packed_st_rgbaq_xyzf2;
    if (nreg == 3 && (regs & 0xfff) == 0x512) return gs_packed_st_rgbaq_xyz2;
    if (nreg == 2 && (regs & 0xff) == 0x41) return gs_packed_rgbaq_xyzf2;
    if (nreg == 2 && (regs & 0xff) == 0x51) return gs_packed_rgbaq_xyz2;
    return gs_packed_other;
}

void read_tag(gif_path& p, u64 lo, u64 hi) {
    p.loops_left = u32(lo & 0x7fff);
    p.eop = (lo >> 15) & 1;
    p.flg = u32(lo >> 58) & 3;
    if (p.flg == 3) p.flg = GS_GIF_IMAGE;
    p.nreg = u32(lo >> 60);
    if (p.nreg == 0) p.nreg = 16;
    p.regs = hi;
    p.reg_index = 0;
    p.order = packed_order(p.flg, p.nreg, hi);
    gs.q = 1.0f;
    if (p.flg != GS_GIF_IMAGE && ((lo >> 46) & 1)) gs_write_reg(GS_PRIM, (lo >> 47) & 0x7ff);
    p.in_packet = p.loops_left != 0;
}

} // namespace

bool gs_gif_idle(u32 path) { return path > 3 || !paths[path].in_packet; }

u32 gs_gif_transfer(const u64* qwords, u32 qword_count, u32 path) {
    gif_path& p = paths[path & 3];
    u32 ended = 0;
    for (u32 i = 0; i < qword_count; i++) {
        u64 lo = qwords[i * 2], hi = qwords[i * 2 + 1];
        if (!p.in_packet) {
            read_tag(p, lo, hi);
            if (!p.in_packet && p.eop) ended++;
            continue;
        }
        bool done = false;
        switch (p.flg) {
        case GS_GIF_PACKED: {
            // Every quadword of the packet that is here, with the place in
            // it kept in locals.
            const u64 regs = p.regs;
            const u32 nreg = p.nreg;
            u32 reg_index = p.reg_index, loops_left = p.loops_left;
            // Whole vertices of a known order at once; what is left (a
            // vertex cut by the end of the data) one register at a time.
            if (p.order != gs_packed_other && reg_index == 0) {
                const u32 n = std::min(loops_left, (qword_count - i) / nreg);
                if (n != 0) {
                    gs_packed_vertices(qwords + i * 2, n, p.order);
                    loops_left -= n;
                    i += n * nreg;
                    if (loops_left == 0 || i == qword_count) {
                        --i; // the last quadword used
                        p.loops_left = loops_left;
                        done = loops_left == 0;
                        break;
                    }
                }
            }
            for (;;) {
                write_packed(u32(regs >> (reg_index * 4)) & 15, qwords[i * 2], qwords[i * 2 + 1]);
                if (++reg_index == nreg) {
                    reg_index = 0;
                    if (--loops_left == 0) break;
                }
                if (i + 1 == qword_count) break;
                ++i;
            }
            p.reg_index = reg_index;
            p.loops_left = loops_left;
            done = loops_left == 0;
            break;
        }
        case GS_GIF_REGLIST:
            write_reglist(current_reg(p), lo);
            done = next_reg(p);
            // An odd count of registers leaves the last high half as padding.
            if (!done) {
                write_reglist(current_reg(p), hi);
                done = next_reg(p);
            }
            break;
        default: { // image data: every quadword of it that is here at once
            const u32 n = std::min(p.loops_left, qword_count - i);
            gs_write_image_data(qwords + i * 2, n * 2);
            p.loops_left -= n;
            i += n - 1;
            done = p.loops_left == 0;
            break;
        }
        }
        if (done) {
            p.in_packet = false;
            if (p.eop) ended++;
        }
    }
    return ended;
}

void gs_gif_reset() {
    for (gif_path& p : paths) p = gif_path{};
}
