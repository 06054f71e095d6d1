/*
 * Builds a little-endian table in one byte vector: the record count, the offset table's position,
 * the record offsets, the fixed-size records, then the strings. All offsets count from the start
 * of the vector. The put helpers overwrite bytes that must already exist; only put_string grows
 * the vector.
 */
#include "dialog/dialog_writer.h"

#include "scene/dialog_tbl.h"

#include <cstring>

namespace {

void put16(std::vector<u8>& out, size_t at, u16 v) {
    out[at] = u8(v);
    out[at + 1] = u8(v >> 8);
}
void put32(std::vector<u8>& out, size_t at, u32 v) {
    put16(out, at, u16(v));
    put16(out, at + 2, u16(v >> 16));
}
void putf(std::vector<u8>& out, size_t at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(out, at, bits);
}
// Returns where the string starts. The zero padding keeps the next one on a 4-byte boundary:
// "kovir" takes 6 bytes with its terminator, then 2 more.
u32 put_string(std::vector<u8>& out, const std::string& s) {
    const u32 at = u32(out.size());
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    while (out.size() % 4) out.push_back(0);
    return at;
}

} // namespace

std::vector<u8> dialog_table_write(const std::vector<dialog_record_desc>& records) {
    const u32 count = u32(records.size());
    const u32 table = 8;
    const u32 first = table + 4 * count;
    // Zero-filled, so record bytes not set below stay 0. With 2 records, the first starts at 16.
    std::vector<u8> out(first + sizeof(dialog_record) * count, 0);
    put32(out, 0, count);
    put32(out, 4, table);
    for (u32 i = 0; i < count; ++i) {
        const dialog_record_desc& d = records[i];
        const size_t r = first + sizeof(dialog_record) * i;
        put32(out, table + 4 * i, u32(r));
        put16(out, r + 6, d.frame);
        put16(out, r + 8, d.position_mode);
        // The cast keeps a negative coordinate's bits: -110 is stored as 0xFF92.
        put16(out, r + 10, u16(d.x));
        put16(out, r + 12, u16(d.y));
        put16(out, r + 14, u16(d.depth_step));
        put16(out, r + 16, d.tail);
        putf(out, r + 20, d.tail_reach);
        put16(out, r + 24, d.size_mode);
        put16(out, r + 26, d.close_mode);
        put16(out, r + 28, d.swing);
        put16(out, r + 30, d.width);
        put16(out, r + 32, d.lines);
        putf(out, r + 36, d.scale_x);
        putf(out, r + 40, d.scale_y);
    }
    // Strings go in after all the records, and their offsets are patched back.
    for (u32 i = 0; i < count; ++i) {
        const size_t r = first + sizeof(dialog_record) * i;
        const u32 key = put_string(out, records[i].key);
        const u32 text = put_string(out, records[i].text);
        put32(out, r, key);
        put32(out, r + 44, text);
    }
    return out;
}

std::string dialog_file_name(const char* base, s32 language) {
    const s32 l = language >= 0 && language < DIALOG_LANGUAGES ? language : 0;
    return std::string(base) + dialog_language_suffix[l] + ".bin";
}
