#include "render/font_sys.h"

#include "core/debug/debug_mode.h"
#include "core/disc/file.h"
#include "core/memory/ar.h"
#include "core/os/os.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr u32 ALIGN_32 = 31;

// Font 3's codes: the full-width symbols, digits, Latin letters, kana and a
// few box pieces, ascending, with 0x8441 placed last after 0x84D6.
constexpr std::array<u16, FONT_ASCII_24_CODES + 1> ascii_24_codes = [] {
    std::array<u16, FONT_ASCII_24_CODES + 1> list{};
    struct range {
        u16 first, last;
    };
    constexpr range ranges[] = {
        {0x8140, 0x817E}, {0x8180, 0x81AC}, {0x824F, 0x8258}, {0x8260, 0x8279},
        {0x8281, 0x829A}, {0x829F, 0x82F1}, {0x8340, 0x837E}, {0x8380, 0x838C},
    };
    size_t n = 0;
    for (const range& r : ranges)
        for (u32 c = r.first; c <= r.last; ++c)
            list[n++] = static_cast<u16>(c);
    list[n++] = 0x84D6;
    list[n++] = 0x8441;
    list[n] = 0;
    return list;
}();
static_assert(ascii_24_codes[FONT_ASCII_24_CODES - 2] == 0x84D6);
static_assert(ascii_24_codes[FONT_ASCII_24_CODES - 1] == 0x8441);

constexpr aram_font_desc no_font{};

// The slot map of every font, sized from its code list at cache reset.
std::vector<s16> slot_map[FONT_COUNT];

file_handle font_file;

} // namespace

const aram_font_desc aram_fonts[FONT_COUNT] = {
    no_font,
    no_font,
    no_font,
    {"asc_24x24", FONT_GLYPH_RECORD, ascii_24_codes.data(), 24},
};

u32 aram_font_base[FONT_COUNT];
u32 aram_font_next_offset;
u32 font_slot_address[FONT_CACHE_SLOTS];
u16 font_slot_metrics[FONT_CACHE_SLOTS];
s32 font_code_count[FONT_COUNT];

void ARAMFont_DVDRead() {
    const aram_font_desc& fd = aram_fonts[FONT_ASCII_24];
    if (fd.glyph_size == 0) return;
    char path[64];
    std::snprintf(path, sizeof path, "font/fnt_%s.bin", fd.file_name);
    if (!file_open(path, &font_file))
        OSPanic("font_sys.cpp", 172, "ARAMFont_DVDRead()\nCan not find fnt_%s.bin\n", fd.file_name);
    // Glyph slots point at record i of the file for code i: a file shorter
    // than its records would hand out slots past what was read.
    const s32 file_bytes = file_length(&font_file);
    u32 codes = 0;
    while (fd.codes[codes])
        ++codes;
    const u64 needed = u64(codes) * fd.glyph_size;
    if (file_bytes < 0 || u64(file_bytes) < needed) {
        file_close(&font_file);
        OSPanic("font_sys.cpp", __LINE__,
                "ARAMFont_DVDRead()\n%s: %d bytes, too short for its %u glyphs of %u bytes "
                "(%llu bytes)\n",
                path, file_bytes, codes, fd.glyph_size, static_cast<unsigned long long>(needed));
    }
    const u32 length = (static_cast<u32>(file_bytes) + ALIGN_32) & ~ALIGN_32;
    // Checked before the read, so that a font too large for ARAM never
    // writes past it.
    if (aram_font_next_offset + length >= ARAM_EMU_SIZE) {
        file_close(&font_file);
        OSPanic("font_sys.cpp", 184, "ARAMFont_DVDRead()\nNot enough ARAM for FONTDATA.\n");
    }
    u8* dest =
        reinterpret_cast<u8*>(static_cast<uintptr_t>(AramEmuGetBase() + aram_font_next_offset));
    file_read(&font_file, dest, static_cast<s32>(length), 0);
    file_close(&font_file);
    aram_font_base[FONT_ASCII_24] = aram_font_next_offset;
    aram_font_next_offset += length;
}

s32 glyph_find(s32, u16 code, const u16* codes) {
    s32 count = 0;
    while (codes[count])
        ++count;
    s32 low = 0;
    s32 high = count;
    s32 mid = count / 2;
    for (s32 step = 0; step < 1000 && low != high; ++step) {
        if (codes[mid] == code) return mid;
        if (code < codes[mid])
            high = mid;
        else
            low = mid;
        s32 next = (low + high) / 2;
        if (next == mid) break;
        mid = next;
    }
    if (mid < count && codes[mid] == code) return mid;
    // The one code kept out of order at the end of font 3's list.
    return code == 0x8441 ? FONT_ASCII_24_CODES - 1 : -1;
}

s16 font_slot_of(s32 font, s32 index) {
    const std::vector<s16>& map = slot_map[font];
    return index >= 0 && static_cast<size_t>(index) < map.size() ? map[index] : -1;
}

s32 font_glyph_load(s16 index, s32 font, const aram_font_desc* fd, u16) {
    std::vector<s16>& map = slot_map[font];
    if (index < 0 || static_cast<size_t>(index) >= map.size() || map[index] != -1) return 0;
    s32 slot = 0;
    while (slot < FONT_CACHE_SLOTS && font_slot_address[slot] != 0)
        ++slot;
    if (slot == FONT_CACHE_SLOTS) {
        if (dip_switch & DIP_DEBUG)
            OSReport("\n> %s\n  chara No.%d can't load.\n  ARAM FONT BUFFER OVER!!\n\n",
                     fd->file_name, index);
        return 0;
    }
    font_slot_address[slot] = AramEmuGetBase() + aram_font_base[font] + index * fd->glyph_size;
    map[index] = static_cast<s16>(slot);
    font_slot_metrics[slot] = fd->cell_width;
    return 1;
}

void font_load_all_glyphs(s32 font) {
    const aram_font_desc& fd = aram_fonts[font];
    for (s32 i = 0; i < font_code_count[font]; ++i)
        font_glyph_load(static_cast<s16>(i), font, &fd, fd.codes[i]);
}

void font_cache_reset() {
    for (s32 i = 0; i < FONT_CACHE_SLOTS; ++i) {
        font_slot_address[i] = 0;
        font_slot_metrics[i] = 0;
    }
    for (s32 f = 0; f < FONT_COUNT; ++f) {
        s32 count = 0;
        if (aram_fonts[f].codes)
            while (aram_fonts[f].codes[count])
                ++count;
        font_code_count[f] = count;
        slot_map[f].assign(static_cast<size_t>(count), -1);
    }
    font_load_all_glyphs(FONT_ASCII_24);
}

void font_files_close() {
    DVDEmuFileInfoReset(&font_file.info);
}
