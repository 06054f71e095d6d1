#include "platform/gs/dma/vif1.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gif_out.h"
#include "platform/gs/vu1/vu1.h"

#include <algorithm>
#include <cstring>
#include <vector>

vif1_regs vif1;

namespace {

enum : u32 {
    CMD_NOP = 0x00,
    CMD_STCYCL = 0x01,
    CMD_OFFSET = 0x02,
    CMD_BASE = 0x03,
    CMD_ITOP = 0x04,
    CMD_MSKPATH3 = 0x06,
    CMD_MARK = 0x07,
    CMD_FLUSHE = 0x10,
    CMD_FLUSH = 0x11,
    CMD_FLUSHA = 0x13,
    CMD_MSCAL = 0x14,
    CMD_MSCNT = 0x17,
    CMD_MPG = 0x4a,
    CMD_DIRECT = 0x50,
    CMD_DIRECTHL = 0x51,
};

// A code whose data has not all arrived yet.
struct pending_code {
    u32 code = 0;
    u32 words_left = 0;
    std::vector<u32> data;
};

pending_code pending;

u32 cmd_of(u32 code) {
    return (code >> 24) & 0x7f;
}
bool is_unpack(u32 cmd) {
    return (cmd & 0x60) == 0x60;
}

void start_program(u32 addr) {
    vif1.top = vif1.tops;
    vif1.itop = vif1.itops;
    vif1.dbf ^= 1;
    vif1.tops = vif1.base + (vif1.dbf ? vif1.offset : 0);
    vu1_run(addr, vif1.top);
}

// Element e (0-3) of vector v in the unpack data, widened to 32 bits.
u32 element(const u8* data, u32 format, bool is_unsigned, u32 v, u32 e) {
    if (format == VIF_V4_5) {
        u16 px;
        std::memcpy(&px, data + v * 2, 2);
        return e < 3 ? u32((px >> (5 * e)) & 0x1f) << 3 : u32(px >> 15) << 7;
    }
    u32 elements = (format >> 2) + 1;
    u32 width = 4 >> (format & 3);
    const u8* p = data + (v * elements + e) * width;
    switch (width) {
    case 4: {
        u32 w;
        std::memcpy(&w, p, 4);
        return w;
    }
    case 2: {
        u16 h;
        std::memcpy(&h, p, 2);
        return is_unsigned ? u32(h) : u32(s32(s16(h)));
    }
    default:
        return is_unsigned ? u32(*p) : u32(s32(s8(*p)));
    }
}

void run_unpack(u32 code, const u32* words) {
    u32 format = cmd_of(code) & 0xf;
    u32 num = (code >> 16) & 0xff;
    if (num == 0) num = 256;
    u32 addr = code & 0x3ff;
    if (code & VIF_UNPACK_TOPS) addr += vif1.tops;
    bool is_unsigned = code & VIF_UNPACK_UNSIGNED;
    u32 cl = vif1.cycle_length, wl = vif1.write_length;
    const u8* data = reinterpret_cast<const u8*>(words);
    u32 lanes = format == VIF_V4_5 ? 4 : (format >> 2) + 1;
    u32 width = format == VIF_V4_5 ? 8 : 32 >> (format & 3);
    for (u32 v = 0; v < num; ++v) {
        u32 qw = (addr + (v / wl) * cl + v % wl) % VU1_DATA_QWORDS;
        if (lanes == 1) {
            u32 x = element(data, format, is_unsigned, v, 0);
            for (u32 e = 0; e < 4; ++e)
                vu1_mem[qw][e] = x;
        } else {
            for (u32 e = 0; e < lanes; ++e)
                vu1_mem[qw][e] = element(data, format, is_unsigned, v, e);
        }
        vu1_mem_width[qw] = u8(width);
    }
}

void run_mpg(u32 code, const u32* words, u32 count) {
    u32 addr = code & 0xffff;
    for (u32 i = 0; i * 2 < count; ++i) {
        u64 instr = u64(words[2 * i]) | u64(words[2 * i + 1]) << 32;
        vu1_code[(addr + i) % VU1_CODE_INSTRUCTIONS] = instr;
    }
}

// Data words a code takes, after checking that the stream can carry it;
// data_pos is the place of its first data word inside a quadword.
u32 data_words(u32 code, u32 data_pos) {
    u32 cmd = cmd_of(code);
    if (is_unpack(cmd)) {
        if (cmd & 0x10) ee_fatal("VIF1: masked unpack (code 0x%08x) is not emulated", code);
        u32 num = (code >> 16) & 0xff;
        if (num == 0) num = 256;
        if (vif1.write_length == 0 || vif1.write_length > vif1.cycle_length) {
            ee_fatal("VIF1: unpack with cycle %u and write %u (code 0x%08x) is not emulated",
                     vif1.cycle_length, vif1.write_length, code);
        }
        return (num * vif_unpack_vector_bytes(cmd & 0xf) + 3) / 4;
    }
    switch (cmd) {
    case CMD_MPG: {
        if (data_pos & 1) ee_fatal("VIF1: MPG data is not 64-bit aligned");
        u32 num = (code >> 16) & 0xff;
        return (num == 0 ? 256 : num) * 2;
    }
    case CMD_DIRECT:
    case CMD_DIRECTHL: {
        if (data_pos != 0) ee_fatal("VIF1: DIRECT data is not quadword-aligned");
        u32 qwc = code & 0xffff;
        return (qwc == 0 ? 65536 : qwc) * 4;
    }
    default:
        return 0;
    }
}

void run_code(u32 code, const u32* data, u32 count) {
    u32 cmd = cmd_of(code);
    if (is_unpack(cmd)) {
        run_unpack(code, data);
        return;
    }
    switch (cmd) {
    case CMD_NOP:
    case CMD_MARK:
    case CMD_FLUSHE:
    case CMD_FLUSH:
    case CMD_FLUSHA:
        // The vector unit and the GIF never run behind: nothing to wait for.
        break;
    case CMD_STCYCL:
        vif1.cycle_length = code & 0xff;
        vif1.write_length = (code >> 8) & 0xff;
        break;
    case CMD_OFFSET:
        vif1.offset = code & 0x3ff;
        vif1.dbf = 0;
        vif1.tops = vif1.base;
        break;
    case CMD_BASE:
        vif1.base = code & 0x3ff;
        break;
    case CMD_ITOP:
        vif1.itops = code & 0x3ff;
        break;
    case CMD_MSKPATH3:
        vif1.mask_path3 = (code >> 15) & 1;
        break;
    case CMD_MSCAL:
        start_program(code & 0xffff);
        break;
    case CMD_MSCNT:
        start_program(vu1_next_entry());
        break;
    case CMD_MPG:
        run_mpg(code, data, count);
        break;
    case CMD_DIRECT:
    case CMD_DIRECTHL:
        gif_out(reinterpret_cast<const u64*>(data), count / 4, 2);
        break;
    default:
        ee_fatal("VIF1: code 0x%08x is not emulated", code);
    }
}

} // namespace

void vif1_reset() {
    vif1 = vif1_regs{};
    pending = pending_code{};
}

void vif1_transfer(const u32* words, u32 count, u32 pos) {
    for (u32 i = 0; i < count; ++i) {
        if (pending.words_left > 0) {
            // A code's data that is here whole runs from where it lies; only
            // data split over transfers is gathered first.
            const u32 take = std::min(pending.words_left, count - i);
            if (pending.data.empty() && take == pending.words_left) {
                pending.words_left = 0;
                run_code(pending.code, words + i, take);
            } else {
                pending.data.insert(pending.data.end(), words + i, words + i + take);
                pending.words_left -= take;
                if (pending.words_left == 0)
                    run_code(pending.code, pending.data.data(), u32(pending.data.size()));
            }
            i += take - 1;
            continue;
        }
        u32 code = words[i];
        u32 n = data_words(code, (pos + i + 1) & 3);
        if (n == 0) {
            run_code(code, nullptr, 0);
            continue;
        }
        pending.code = code;
        pending.words_left = n;
        pending.data.clear();
    }
}
