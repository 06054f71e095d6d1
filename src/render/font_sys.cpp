/*
 * Keeps glyph records in emulated ARAM and hands them out through a shared table of slots. The
 * start-up read, or font_aram_place for other fonts, says where a font's records lie;
 * font_cache_reset then counts the codes, empties the slots and loads the resident font. Loading
 * ties a code's index to a slot through the font's slot_map, and that map and the slot arrays must
 * change together. Metrics are fixed at load time from the global text state, so the bulk loaders
 * set that state and restore it afterwards.
 */
#include "render/font_sys.h"

#include "core/debug/debug_mode.h"
#include "core/disc/file.h"
#include "core/memory/ar.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "render/gs_tex_cache.h"

#include <cstdio>

namespace {

constexpr u32 ALIGN_32 = 31;

file_handle font_file;
// Fonts whose file is in ARAM: only their glyphs can be handed out.
bool font_in_aram[FONT_COUNT];
// Slots whose texture object holds a cache entry.
bool slot_texture_live[FONT_CACHE_SLOTS];

// The texture is released before its cache id is overwritten. An address of 0 is what marks the
// slot free; the font's slot_map is left to the caller.
void slot_free(s32 slot) {
    if (slot_texture_live[slot]) GsTexFree(&font_slot_texture[slot]);
    slot_texture_live[slot] = false;
    font_slot_texture[slot].cache_id = TEX_CACHE_NONE;
    font_slot_address[slot] = 0;
    font_slot_metrics[slot] = 0;
}

} // namespace

u32 aram_font_base[FONT_COUNT];
u32 aram_font_next_offset;
u32 font_slot_address[FONT_CACHE_SLOTS];
texture_object font_slot_texture[FONT_CACHE_SLOTS];
u16 font_slot_metrics[FONT_CACHE_SLOTS];
s32 font_code_count[FONT_COUNT];

void ARAMFont_DVDRead() {
    // The start-up read: no font is in ARAM before it.
    for (bool& in : font_in_aram)
        in = false;
    const font_desc& fd = font_descs[FONT_ASCII_24];
    if (fd.glyph_size == 0) return;
    char path[64];
    std::snprintf(path, sizeof path, "font/fnt_%s.bin", fd.file_name);
    if (!file_open(path, &font_file))
        UtilDiscFileFatal("Can not find %s: %s", path, DVDEmuWhyNotOpened(path));
    // Glyph slots point at record i of the file for code i: a file shorter
    // than its records would hand out slots past what was read.
    const s32 file_bytes = file_length(&font_file);
    u32 codes = 0;
    while (fd.codes[codes])
        ++codes;
    // Worked out in 64 bits so that the product cannot wrap; 334 codes of 592 bytes need 197728.
    const u64 needed = u64(codes) * fd.glyph_size;
    // The sign is tested first, since a negative length cast to u64 would look like a huge file.
    if (file_bytes < 0 || u64(file_bytes) < needed) {
        file_close(&font_file);
        OSPanicReason("font_sys.cpp", __LINE__,
                      "%s: %d bytes, too short for its %u glyphs of %u bytes (%llu bytes)", path,
                      file_bytes, codes, fd.glyph_size, static_cast<unsigned long long>(needed));
    }
    // Rounds up to a multiple of 32: 100 bytes become 128.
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
    // Stored as an offset; font_glyph_load adds the ARAM base when it makes an address.
    aram_font_base[FONT_ASCII_24] = aram_font_next_offset;
    aram_font_next_offset += length;
    // Set only once the records are in place, because font_glyph_load trusts this flag.
    font_in_aram[FONT_ASCII_24] = true;
}

void font_aram_place(s32 font, u32 offset) {
    if (font < 0 || font >= FONT_COUNT) return;
    aram_font_base[font] = offset;
    font_in_aram[font] = true;
}

// A binary search, so the codes must ascend, apart from the one handled at the end. A font without
// a cached count, as before font_cache_reset, has its list counted up to the zero that ends it.
s32 glyph_find(s32 font, u16 code, const u16* codes) {
    s32 count = font >= 0 && font < FONT_COUNT ? font_code_count[font] : 0;
    if (count == 0)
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
        // Since low moves to mid and not past it, a range of one entry would repeat the same mid
        // for ever; an unchanged mid therefore ends the search.
        const s32 next = (low + high) / 2;
        if (next == mid) break;
        mid = next;
    }
    // The bound keeps an empty list from matching code 0 against its own end mark.
    if (mid < count && codes[mid] == code) return mid;
    // The one code kept out of order at the end of font 3's list.
    return code == 0x8441 ? FONT_ASCII_24_CODES - 1 : -1;
}

s16 font_slot_of(s32 font, s32 index) {
    if (font < 0 || font >= FONT_COUNT || !font_descs[font].slot_map) return -1;
    return index >= 0 && index < font_code_count[font] ? font_descs[font].slot_map[index] : -1;
}

u16 font_glyph_metrics(s32 font, u16 code) {
    const font_desc& fd = font_descs[font];
    if (!(text.flags & TEXT_PROPORTIONAL) || fd.texture != -1 || !fd.proportional)
        return fd.cell_width;
    // The table ends at a null character or at a zero width.
    for (const font_prop_entry* e = fd.proportional; e->character && e->width_minus_2; ++e) {
        const u8 b0 = static_cast<u8>(e->character[0]);
        // A two-byte string is joined into one code, and a single byte stands for itself.
        const u16 c = b0 && e->character[1] ? u16(b0 << 8 | static_cast<u8>(e->character[1])) : b0;
        if (c != code) continue;
        s32 width = e->width_minus_2 + 2;
        if (width > fd.cell_width) width = fd.cell_width;
        if (width < 0) width = 0;
        const s32 offset = e->offset_plus_1 - 1;
        // Stored values of 10 and 4 mean width 12 and offset 3, packed as 0x030C when the cell is
        // at least 12 wide. Offsets below 1 are dropped.
        return offset >= 1 ? u16(offset << 8 | width) : u16(width);
    }
    return fd.cell_width;
}

s32 font_glyph_load(s16 index, s32 font, const font_desc* fd, u16 code) {
    if (font < 0 || font >= FONT_COUNT || !fd->slot_map) return 0;
    // A map entry other than -1 means the glyph already has a slot; loading it again would take a
    // second one and lose track of the first.
    if (index < 0 || index >= font_code_count[font] || fd->slot_map[index] != -1) return 0;
    // A font whose file was not read has no glyphs in ARAM: its slots would
    // show another font's records.
    if (!font_in_aram[font]) {
        if (dip_switch & DIP_DEBUG)
            OSReport("\n> %s\n  chara No.%d has no font data in ARAM.\n\n", font_names[font],
                     index);
        return 0;
    }
    s32 slot = 0;
    while (slot < FONT_CACHE_SLOTS && font_slot_address[slot] != 0)
        ++slot;
    if (slot == FONT_CACHE_SLOTS) {
        if (dip_switch & DIP_DEBUG)
            OSReport("\n> %s\n  chara No.%d can't load.\n  ARAM FONT BUFFER OVER!!\n\n",
                     font_names[font], index);
        return 0;
    }
    // Records follow the order of the code list, so with 592-byte records index 2 starts 1184
    // bytes into the font.
    const u32 address = AramEmuGetBase() + aram_font_base[font] + u32(index) * fd->glyph_size;
    font_slot_address[slot] = address;
    // The record holds the palette, then the pixels, then the key: the
    // texture object takes it as resident textures are laid out.
    texture_object& tex = font_slot_texture[slot];
    tex.cache_id = TEX_CACHE_NONE;
    GsTexObjInit(&tex, reinterpret_cast<void*>(static_cast<uintptr_t>(address)), 32, 32,
                 TEX_FORMAT_C4);
    slot_texture_live[slot] = true;
    fd->slot_map[index] = static_cast<s16>(slot);
    // Read with the text flags of this moment and not updated later: without TEXT_PROPORTIONAL the
    // slot keeps the full cell width.
    font_slot_metrics[slot] = font_glyph_metrics(font, code);
    return 1;
}

void font_load_all_glyphs(s32 font) {
    const text_state saved = text;
    text.font = static_cast<s16>(font);
    text.flags |= TEXT_PROPORTIONAL;
    const font_desc& fd = font_descs[font];
    for (s32 i = 0; i < font_code_count[font]; ++i)
        font_glyph_load(static_cast<s16>(i), font, &fd, fd.codes[i]);
    text = saved;
}

// Gives back the slots of one font only. Each map entry returns to -1, so the glyphs can be loaded
// again.
void font_cache_release(s32 font) {
    const font_desc& fd = font_descs[font];
    if (fd.texture != -1 || !fd.slot_map) return;
    for (s32 i = 0; i < font_code_count[font]; ++i) {
        const s16 slot = fd.slot_map[i];
        if (slot >= 0 && slot < FONT_CACHE_SLOTS) slot_free(slot);
        fd.slot_map[i] = -1;
    }
}

void font_cache_reset() {
    for (s32 i = 0; i < FONT_CACHE_SLOTS; ++i)
        slot_free(i);
    for (s32 f = 0; f < FONT_COUNT; ++f) {
        const font_desc& fd = font_descs[f];
        s32 count = 0;
        if (fd.codes)
            while (fd.codes[count])
                ++count;
        // Has to be set before any loading, since font_glyph_load refuses indexes at or above this
        // count.
        font_code_count[f] = count;
        if (fd.slot_map)
            for (s32 i = 0; i < count; ++i)
                fd.slot_map[i] = -1;
    }
    // Loads nothing unless the font's records are already in ARAM, so the start-up read must come
    // first.
    font_load_all_glyphs(FONT_ASCII_24);
}

void font_cache_preload(s32 font, const char* s) {
    const font_desc& fd = font_descs[font];
    if (fd.texture != -1 || !fd.codes || !s) return;
    const text_state saved = text;
    text.font = static_cast<s16>(font);
    text.flags |= TEXT_PROPORTIONAL;
    while (*s) {
        text_char ch;
        s += text_next_char(s, 0x88, &ch);
        if (ch.colour_escape) continue;
        // An accented letter needs two glyphs, base and mark. For 0x8200 the mark takes the first
        // place and the second stays 0.
        const u16 both[2] = {ch.code == 0x8200 ? ch.mark : ch.code,
                             ch.code == 0x8200 ? u16(0) : ch.mark};
        for (u16 code : both) {
            // Skips the absent mark as well as single bytes such as space and newline.
            if (code < 0x100) continue;
            const s32 index = glyph_find(font, code, fd.codes);
            // Repeated characters do no harm, as a glyph that is already loaded is refused.
            if (index >= 0) font_glyph_load(static_cast<s16>(index), font, &fd, code);
        }
    }
    text = saved;
}

void font_files_close() {
    DVDEmuFileInfoReset(&font_file.info);
}
