// Catches the GIF packets that VIF1 and VU1 send and reads them back as the
// GS register writes they make, for tests that check exact register values.
#pragma once
#include "platform/gs/gif_out.h"
#include "platform/gs/gs_regs.h"

#include <bit>
#include <vector>

namespace test_support {

struct gs_reg_write {
    u32 path;
    u8 reg; // XYZF3 / XYZ3 for vertices sent without a drawing kick
    u64 value;
    bool operator==(const gs_reg_write&) const = default;
};

// While alive, GIF packets go to `writes` instead of the GS.
class gif_capture {
  public:
    gif_capture() {
        active = this;
        previous_ = gif_out_set_hook(&gif_capture::hook);
    }
    ~gif_capture() {
        gif_out_set_hook(previous_);
        active = nullptr;
    }
    gif_capture(const gif_capture&) = delete;
    gif_capture& operator=(const gif_capture&) = delete;

    std::vector<gs_reg_write> writes;
    std::vector<u64> raw[4]; // quadwords per path as sent

    // Writes of one register, in order (on one path when path is not 0).
    std::vector<u64> values_of(u8 reg, u32 path = 0) const {
        std::vector<u64> out;
        for (const gs_reg_write& w : writes) {
            if (w.reg == reg && (path == 0 || w.path == path)) out.push_back(w.value);
        }
        return out;
    }

  private:
    struct path_state {
        u32 loops_left = 0;
        u32 nreg = 0;
        u32 index = 0;
        u64 regs = 0;
        u32 flg = 0;
        u32 q = 0x3f800000;
    };

    static inline gif_capture* active;
    gif_out_hook previous_;
    path_state paths_[4];

    static void hook(const u64* qw, u32 count, u32 path) {
        for (u32 i = 0; i < count; ++i) {
            active->raw[path].push_back(qw[2 * i]);
            active->raw[path].push_back(qw[2 * i + 1]);
            active->read(path, qw[2 * i], qw[2 * i + 1]);
        }
    }

    void add(u32 path, u8 reg, u64 value) { writes.push_back({path, reg, value}); }

    void read(u32 path, u64 lo, u64 hi) {
        path_state& p = paths_[path];
        if (p.loops_left == 0) {
            p.loops_left = u32(lo & 0x7fff);
            p.flg = u32(lo >> 58) & 3;
            p.nreg = u32(lo >> 60) == 0 ? 16 : u32(lo >> 60);
            p.regs = hi;
            p.index = 0;
            p.q = 0x3f800000;
            if (((lo >> 46) & 1) && p.flg != GS_GIF_IMAGE) add(path, GS_PRIM, (lo >> 47) & 0x7ff);
            return;
        }
        if (p.flg == GS_GIF_PACKED) {
            packed(path, u32(p.regs >> (4 * p.index)) & 15, lo, hi);
            if (++p.index == p.nreg) {
                p.index = 0;
                --p.loops_left;
            }
        } else {
            --p.loops_left; // image data and register lists are not read back
        }
    }

    void packed(u32 path, u32 desc, u64 lo, u64 hi) {
        path_state& p = paths_[path];
        switch (desc) {
        case 0x1:
            add(path, GS_RGBAQ,
                (lo & 0xff) | ((lo >> 32) & 0xff) << 8 | (hi & 0xff) << 16 |
                    ((hi >> 32) & 0xff) << 24 | u64(p.q) << 32);
            break;
        case 0x2:
            p.q = u32(hi);
            add(path, GS_ST, lo);
            break;
        case 0x4:
            add(path, (hi >> 47) & 1 ? GS_XYZF3 : GS_XYZF2,
                gs_xyzf2(lo & 0xffff, (lo >> 32) & 0xffff, (hi >> 4) & 0xffffff,
                         (hi >> 36) & 0xff));
            break;
        case 0x5:
            add(path, (hi >> 47) & 1 ? GS_XYZ3 : GS_XYZ2,
                gs_xyz2(lo & 0xffff, (lo >> 32) & 0xffff, hi & 0xffffffff));
            break;
        case 0xe:
            add(path, u8(hi & 0xff), lo);
            break;
        default:
            add(path, u8(desc), lo);
            break;
        }
    }
};

inline f32 st_s(u64 st) {
    return std::bit_cast<f32>(u32(st));
}
inline f32 st_t(u64 st) {
    return std::bit_cast<f32>(u32(st >> 32));
}
inline f32 rgbaq_q(u64 v) {
    return std::bit_cast<f32>(u32(v >> 32));
}

} // namespace test_support
