#include "platform/gs/dma/vif1.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gif_out.h"
#include "platform/gs/gs_host_image.h"
#include "platform/gs/vu1/vu1.h"
#include "platform/gs/vu1/vu1_map.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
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

// Appends n words to a code's gathered data, as a reader sees them (from an
// image placed over their memory, when one is).
void gather(const u32* words, u32 n) {
    if (n == 0) return;
    const size_t at = pending.data.size();
    pending.data.resize(at + n);
    u8* to = reinterpret_cast<u8*>(pending.data.data() + at);
    const u8* from = gs_host_image_read(words, size_t(n) * 4, to);
    if (from != to) std::memcpy(to, from, size_t(n) * 4);
}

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

// Element e (0-3) of vector v of a V4-5 unpack, widened to 32 bits.
u32 element_v4_5(const u8* data, u32 v, u32 e) {
    u16 px;
    std::memcpy(&px, data + v * 2, 2);
    return e < 3 ? u32((px >> (5 * e)) & 0x1f) << 3 : u32(px >> 15) << 7;
}

// One element of BYTES bytes widened to 32 bits.
template <u32 BYTES, bool UNSIGNED>
u32 widen(const u8* p) {
    if constexpr (BYTES == 4) {
        u32 w;
        std::memcpy(&w, p, 4);
        return w;
    } else if constexpr (BYTES == 2) {
        u16 h;
        std::memcpy(&h, p, 2);
        return UNSIGNED ? u32(h) : u32(s32(s16(h)));
    } else {
        return UNSIGNED ? u32(*p) : u32(s32(s8(*p)));
    }
}

// Where the vectors of an unpack land: write_length of every cycle_length
// quadwords, stepped without a division per vector.
struct unpack_cursor {
    u32 base, cl, wl;
    u32 row = 0, col = 0;
    u32 next() {
        u32 qw = (base + row + col) % VU1_DATA_QWORDS;
        if (++col == wl) {
            col = 0;
            row += cl;
        }
        return qw;
    }
};

// A single element fills all four lanes; two or three leave the rest alone.
template <u32 LANES, u32 BYTES, bool UNSIGNED>
void unpack_vector(u32 qw, const u8* data) {
    u32* lane = vu1_mem[qw];
    if constexpr (LANES == 1) {
        u32 x = widen<BYTES, UNSIGNED>(data);
        lane[0] = lane[1] = lane[2] = lane[3] = x;
    } else {
        for (u32 e = 0; e < LANES; ++e)
            lane[e] = widen<BYTES, UNSIGNED>(data + e * BYTES);
    }
    vu1_mem_width[qw] = u8(BYTES * 8);
}

template <u32 LANES, u32 BYTES, bool UNSIGNED>
void unpack_vectors(unpack_cursor at, u32 num, const u8* data) {
    if (at.wl == 1) {
        // One quadword of every cycle: how vertex attributes are laid side
        // by side, one unpack per attribute.
        for (u32 v = 0; v < num; ++v, data += LANES * BYTES)
            unpack_vector<LANES, BYTES, UNSIGNED>((at.base + v * at.cl) % VU1_DATA_QWORDS, data);
        return;
    }
    for (u32 v = 0; v < num; ++v, data += LANES * BYTES)
        unpack_vector<LANES, BYTES, UNSIGNED>(at.next(), data);
}

template <u32 LANES, u32 BYTES>
void unpack_signed_or_not(bool is_unsigned, unpack_cursor at, u32 num, const u8* data) {
    if (is_unsigned)
        unpack_vectors<LANES, BYTES, true>(at, num, data);
    else
        unpack_vectors<LANES, BYTES, false>(at, num, data);
}

template <u32 LANES>
void unpack_by_width(u32 bytes, bool is_unsigned, unpack_cursor at, u32 num, const u8* data) {
    switch (bytes) {
    case 4: unpack_vectors<LANES, 4, true>(at, num, data); break;
    case 2: unpack_signed_or_not<LANES, 2>(is_unsigned, at, num, data); break;
    default: unpack_signed_or_not<LANES, 1>(is_unsigned, at, num, data); break;
    }
}

void run_unpack(u32 code, const u32* words) {
    u32 format = cmd_of(code) & 0xf;
    u32 num = (code >> 16) & 0xff;
    if (num == 0) num = 256;
    u32 addr = code & 0x3ff;
    if (code & VIF_UNPACK_TOPS) addr += vif1.tops;
    bool is_unsigned = code & VIF_UNPACK_UNSIGNED;
    const u8* data = reinterpret_cast<const u8*>(words);
    unpack_cursor at{addr, vif1.cycle_length, vif1.write_length};
    if (format == VIF_V4_32 && at.cl == at.wl) {
        // Whole quadwords into consecutive ones: the most of every stream,
        // mostly one or two at a time, too few to pay for a library copy.
        for (u32 v = 0; v < num; ++v, data += 16) {
            const u32 qw = (addr + v) % VU1_DATA_QWORDS;
            _mm_store_si128(reinterpret_cast<__m128i*>(vu1_mem[qw]),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
            vu1_mem_width[qw] = 32;
        }
        return;
    }
    if (format == VIF_V4_5) {
        for (u32 v = 0; v < num; ++v) {
            u32 qw = at.next();
            for (u32 e = 0; e < 4; ++e)
                vu1_mem[qw][e] = element_v4_5(data, v, e);
            vu1_mem_width[qw] = 8;
        }
        return;
    }
    u32 bytes = 4 >> (format & 3);
    switch (format >> 2) {
    case 0: unpack_by_width<1>(bytes, is_unsigned, at, num, data); break;
    case 1: unpack_by_width<2>(bytes, is_unsigned, at, num, data); break;
    case 2: unpack_by_width<3>(bytes, is_unsigned, at, num, data); break;
    default: unpack_by_width<4>(bytes, is_unsigned, at, num, data); break;
    }
}

void run_mpg(u32 code, const u32* words, u32 count) {
    u32 addr = code & 0xffff;
    for (u32 i = 0; i * 2 < count; ++i) {
        u64 instr = u64(words[2 * i]) | u64(words[2 * i + 1]) << 32;
        vu1_code[(addr + i) % VU1_CODE_INSTRUCTIONS] = instr;
    }
}

bool fault(char* why, u32 why_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool fault(char* why, u32 why_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, why_size, format, args);
    va_end(args);
    return false;
}

bool emulated(u32 cmd) {
    switch (cmd) {
    case CMD_NOP:
    case CMD_STCYCL:
    case CMD_OFFSET:
    case CMD_BASE:
    case CMD_ITOP:
    case CMD_MSKPATH3:
    case CMD_MARK:
    case CMD_FLUSHE:
    case CMD_FLUSH:
    case CMD_FLUSHA:
    case CMD_MSCAL:
    case CMD_MSCNT:
    case CMD_MPG:
    case CMD_DIRECT:
    case CMD_DIRECTHL:
        return true;
    default:
        return is_unpack(cmd);
    }
}

// The data words a code takes, given the unpack cycle it would run under;
// false (why says what) for a code this emulation cannot carry out: one it
// has not, an unpack form it has not, data not placed as the code needs.
// data_pos is the place of the code's first data word inside a quadword.
bool code_data_words(u32 code, u32 data_pos, u32 cycle, u32 write, u32* words, char* why,
                     u32 why_size) {
    const u32 cmd = cmd_of(code);
    *words = 0;
    if (!emulated(cmd)) return fault(why, why_size, "code 0x%08x is not emulated", code);
    if (is_unpack(cmd)) {
        if (cmd & 0x10) return fault(why, why_size, "masked unpack (code 0x%08x) is not emulated", code);
        // Element width code 3 is only the 16-bit colour form V4-5.
        if ((cmd & 3) == 3 && (cmd & 0xf) != VIF_V4_5)
            return fault(why, why_size, "unpack format 0x%x (code 0x%08x) does not exist", cmd & 0xf,
                         code);
        u32 num = (code >> 16) & 0xff;
        if (num == 0) num = 256;
        if (write == 0 || write > cycle)
            return fault(why, why_size, "unpack with cycle %u and write %u (code 0x%08x) is not emulated",
                         cycle, write, code);
        *words = (num * vif_unpack_vector_bytes(cmd & 0xf) + 3) / 4;
        return true;
    }
    switch (cmd) {
    case CMD_MPG: {
        if (data_pos & 1) return fault(why, why_size, "MPG data is not 64-bit aligned");
        const u32 num = (code >> 16) & 0xff;
        *words = (num == 0 ? 256 : num) * 2;
        return true;
    }
    case CMD_DIRECT:
    case CMD_DIRECTHL: {
        if (data_pos != 0) return fault(why, why_size, "DIRECT data is not quadword-aligned");
        const u32 qwc = code & 0xffff;
        *words = (qwc == 0 ? 65536 : qwc) * 4;
        return true;
    }
    default:
        return true;
    }
}

// The data words of an unpack that this emulation carries out under the
// cycle given; 0 for one it cannot (every unpack takes at least a word).
inline u32 runnable_unpack_words(u32 code, u32 cycle, u32 write) {
    const u32 cmd = cmd_of(code);
    if ((cmd & 0x10) || ((cmd & 3) == 3 && (cmd & 0xf) != VIF_V4_5) || write == 0 || write > cycle)
        return 0;
    const u32 num = (code >> 16) & 0xff;
    return ((num == 0 ? 256 : num) * vif_unpack_vector_bytes(cmd & 0xf) + 3) / 4;
}

// Data words a code takes, after checking that the stream can carry it.
// The codes the stream is made of are counted here at once; only the rest
// (and any this emulation cannot carry out) go through the checks that say
// what is wrong.
u32 data_words(u32 code, u32 data_pos) {
    const u32 cmd = cmd_of(code);
    if (is_unpack(cmd)) {
        if (const u32 n = runnable_unpack_words(code, vif1.cycle_length, vif1.write_length)) return n;
    } else if (cmd == CMD_DIRECT || cmd == CMD_DIRECTHL) {
        const u32 qwc = code & 0xffff;
        if (data_pos == 0) return (qwc == 0 ? 65536 : qwc) * 4;
    } else if (cmd != CMD_MPG && emulated(cmd)) {
        return 0;
    }
    u32 words = 0;
    char why[160];
    if (!code_data_words(code, data_pos, vif1.cycle_length, vif1.write_length, &words, why, sizeof why))
        ee_emulation_fatal("VIF1: %s", why);
    return words;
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
        ee_emulation_fatal("VIF1: code 0x%08x is not emulated", code);
    }
}

} // namespace

void vif1_reset() {
    vif1 = vif1_regs{};
    pending = pending_code{};
}

void vif1_transfer(const u32* words, u32 count, u32 pos) {
    u32 i = 0;
    if (pending.words_left > 0) {
        // A code's data that is here whole runs from where it lies; only
        // data split over transfers is gathered first.
        const u32 take = std::min(pending.words_left, count);
        if (pending.data.empty() && take == pending.words_left) {
            pending.words_left = 0;
            run_code(pending.code, words, take);
        } else {
            gather(words, take);
            pending.words_left -= take;
            if (pending.words_left == 0)
                run_code(pending.code, pending.data.data(), u32(pending.data.size()));
        }
        i = take;
    }
    while (i < count) {
        const u32 code = words[i++];
        if (code == VIF_NOP) continue; // the padding between codes
        // The two codes nearly every packet is made of, carried out here
        // without the general dispatch.
        const u32 cmd = cmd_of(code);
        if (cmd == CMD_STCYCL) {
            vif1.cycle_length = code & 0xff;
            vif1.write_length = (code >> 8) & 0xff;
            continue;
        }
        if (is_unpack(cmd)) {
            const u32 n = runnable_unpack_words(code, vif1.cycle_length, vif1.write_length);
            if (n != 0 && n <= count - i) {
                run_unpack(code, words + i);
                i += n;
                continue;
            }
        }
        const u32 n = data_words(code, (pos + i) & 3);
        if (n <= count - i) {
            run_code(code, n ? words + i : nullptr, n);
            i += n;
            continue;
        }
        pending.code = code;
        pending.words_left = n - (count - i);
        pending.data.clear();
        gather(words + i, count - i);
        return;
    }
}

bool vif1_unpack_whole(u32 code, u32 qwc) {
    if (pending.words_left != 0 || !is_unpack(cmd_of(code))) return false;
    return runnable_unpack_words(code, vif1.cycle_length, vif1.write_length) == qwc * 4;
}

void vif1_unpack(u32 code, const u32* data) {
    run_unpack(code, data);
}

namespace {

// An unpack of a batch's input, relative to TOPS inside the input area, or
// of the renderer's state, below both input areas; where it writes the tag
// quadword, the words it leaves there.
bool batch_input_unpack(u32 code, const u32* data, u32 cycle, u32 write, vif1_list_state* state,
                        char* why, u32 why_size) {
    const bool relative = code & VIF_UNPACK_TOPS;
    u32 num = (code >> 16) & 0xff;
    if (num == 0) num = 256;
    const u32 addr = code & 0x3ff;
    const bool four_words = (cmd_of(code) & 0xf) == VIF_V4_32;
    for (u32 v = 0, row = 0, col = 0; v < num; ++v) {
        const u32 qw = addr + row + col;
        const u32* words = data + 4 * v; // read only for the V4-32 form
        if (relative) {
            if (qw >= state->input_qwords)
                return fault(why, why_size,
                             "unpack code 0x%08x writes past the %u quadwords of a batch's input",
                             code, state->input_qwords);
            if (qw == 0) {
                state->tag_state = four_words ? 1 : 2;
                if (four_words) std::memcpy(state->tag, words, sizeof state->tag);
            }
        } else if (qw == VU1_TRI_TEMPLATE) {
            // Clipped triangles go out under this tag.
            if (!four_words || !vu1_vertex_tag(words))
                return fault(why, why_size,
                             "unpack code 0x%08x writes a triangle template that is not a vertex tag",
                             code);
        } else if (qw >= state->state_qwords && qw != VU1_FAN_TEMPLATE) {
            // The fan template is never read; anything else up here is
            // some batch's input.
            return fault(why, why_size,
                         "unpack code 0x%08x writes past the renderer's state into the batches' "
                         "input", code);
        }
        if (++col == write) {
            col = 0;
            row += cycle;
        }
    }
    return true;
}

// A program start: the batch entry reads its GIF tag from the input's first
// quadword, which this batch must have written as a tag it can fill.
bool batch_tag_fills(u32 code, const vif1_list_state* state, char* why, u32 why_size) {
    if (cmd_of(code) == CMD_MSCAL && (code & 0xffff) == VU1_SETUP_ENTRY) return true;
    if (state->tag_state == 0)
        return fault(why, why_size, "code 0x%08x starts a batch that wrote no GIF tag", code);
    if (state->tag_state != 1)
        return fault(why, why_size, "code 0x%08x starts a batch whose GIF tag is not four plain words",
                     code);
    // A batch of no vertices reads no further.
    if ((state->tag[0] & 0x7fff) != 0 && !vu1_vertex_tag(state->tag))
        return fault(why, why_size,
                     "code 0x%08x starts a batch whose GIF tag (0x%08x%08x 0x%08x%08x) is not a vertex tag",
                     code, state->tag[1], state->tag[0], state->tag[3], state->tag[2]);
    return true;
}

} // namespace

bool vif1_list_runs(const u32* words, u32 count, u32 pos, vif1_list_state* state, char* why,
                    u32 why_size) {
    for (u32 i = 0; i < count;) {
        const u32 code = words[i++];
        if (code == VIF_NOP) continue;
        // Before the list sets its own cycle, the renderer's (always one
        // the unpacks run under) holds.
        const u32 cycle = state->cycle_set ? state->cycle_length : 1;
        const u32 write = state->cycle_set ? state->write_length : 1;
        u32 n = 0;
        if (!code_data_words(code, (pos + i) & 3, cycle, write, &n, why, why_size)) return false;
        if (n > count - i)
            return fault(why, why_size, "the %u data words of code 0x%08x run past the %u words of its DMA tag",
                         n, code, count);
        if (state->input_qwords && is_unpack(cmd_of(code)) &&
            !batch_input_unpack(code, words + i, cycle, write, state, why, why_size))
            return false;
        switch (cmd_of(code)) {
        case CMD_STCYCL:
            state->cycle_set = true;
            state->cycle_length = code & 0xff;
            state->write_length = (code >> 8) & 0xff;
            break;
        case CMD_MSCAL:
            if ((code & 0xffff) != VU1_SETUP_ENTRY && (code & 0xffff) != VU1_BATCH_ENTRY)
                return fault(why, why_size, "code 0x%08x starts the vector unit where no program begins", code);
            [[fallthrough]];
        case CMD_MSCNT:
            if (state->input_qwords && !batch_tag_fills(code, state, why, why_size)) return false;
            // The double buffer turns: the next batch writes its own tag.
            state->tag_state = 0;
            break;
        case CMD_BASE:
        case CMD_OFFSET:
            if (state->input_qwords)
                return fault(why, why_size, "code 0x%08x moves the renderer's input buffers", code);
            break;
        case CMD_MPG:
            // The drawing's programs are the renderer's to load.
            return fault(why, why_size, "code 0x%08x loads vector-unit code", code);
        default:
            break;
        }
        i += n;
    }
    return true;
}
