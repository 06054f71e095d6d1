/*
 * Turns a dialog file into a table of lines that can be searched by key. dialog_tbl_load picks and
 * reads the file, dialog_tbl_load_image copies the bytes into a heap block, and
 * dialog_tbl_relocate checks the copy, then turns its offsets into addresses in place. A file that
 * is missing or refused gives an empty table rather than null, so lookups just find nothing. The
 * table pointer lies 32 bytes into its block; dialog_tbl_free and dialog_tbl_tell_missing step
 * back to that head cell, so they take only tables made here.
 */
#include "scene/dialog_tbl.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const dialog_base_table[DIALOG_CATEGORIES] = {
    "scnall",   "scn1a",    "scn1b",    "scn2",     "scn3",     "scn4",     "scn5",     "scn6",
    "scn7",     "scn8",     "scn9",     "scn10",    "scnlast",  "scnend1",  "scnend2",  "scnend3",
    "scnend4",  "scnend1u", "scnend2u", "scnend3u", "scnend4u", "scnend5u", "scnend6u",
};

const char* const dialog_language_suffix[DIALOG_LANGUAGES] = {"_e", "_g", "_f", "_s", "_i", ""};

namespace {

// The cell before a table: its heap (bytes 0-3), whether a missing line
// has been told (byte 4) and the file's name (from byte 5; empty for a
// table no file gave).
constexpr u32 HEAD_CELL = 32;
constexpr u32 HEAD_TOLD = 4, HEAD_NAME = 5;
constexpr u32 RECORD_SIZE = sizeof(dialog_record);

// The whole file is checked before anything is relocated, so that a damaged
// table is refused whole and the scene plays without its lines.
struct dialog_check {
    const u8* base;
    u32 size;
    char* why;
    u32 why_size;
    std::vector<u8> claimed; // per 4-byte word: written by the relocation

    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, why_size, format, args);
        va_end(args);
        return false;
    }
    // Assembles the word from its lowest byte up and checks no bounds, so a span must have covered
    // the place first.
    u32 rd32(u64 at) const {
        return u32(base[at]) | u32(base[at + 1]) << 8 | u32(base[at + 2]) << 16 | u32(base[at + 3]) << 24;
    }
    bool span(u64 offset, u64 bytes, const char* what) {
        // Subtracting after the first test keeps the sum from wrapping: in a file of 100 bytes,
        // offset 96 with 8 bytes fails because 8 exceeds the 4 left.
        if (offset > size || bytes > size - offset)
            return fail("%s at offset %llu (%llu bytes) lies outside the file", what,
                        (unsigned long long)offset, (unsigned long long)bytes);
        if (offset % 4)
            return fail("%s at offset %llu is not aligned to 4 bytes", what, (unsigned long long)offset);
        return true;
    }
    // Marks whole words, so offset and bytes must be multiples of 4 and already passed by span. A
    // record at 16 takes words 4 to 15; another at 40 starts on word 10 and is refused, as is the
    // same offset listed twice. Without this a word could be relocated twice.
    bool claim(u64 offset, u64 bytes, const char* what) {
        for (u64 w = offset / 4; w < (offset + bytes) / 4; ++w) {
            if (claimed[w])
                return fail("%s at offset %llu overlaps another record", what, (unsigned long long)offset);
            claimed[w] = 1;
        }
        return true;
    }
    bool string(u32 offset, const char* what, u32 record) {
        if (offset >= size || !std::memchr(base + offset, 0, size - offset))
            return fail("the %s of record %u (offset %u) has no end inside the file", what, record, offset);
        // A string over a word the relocation writes would change under it.
        const u32 end = u32(static_cast<const u8*>(std::memchr(base + offset, 0, size - offset)) - base);
        // The end mark's word counts too: a string from 62 to its zero at 65 tests words 15 and
        // 16. Strings claim nothing, so records may share one.
        for (u32 w = offset / 4; w <= end / 4; ++w) {
            if (claimed[w])
                return fail("the %s of record %u (offset %u) overlaps a record", what, record, offset);
        }
        return true;
    }
    bool file() {
        // The extra word covers a tail shorter than 4 bytes: with size 10, bytes 8 and 9 fall in
        // word 2.
        claimed.assign(size / 4 + 1, 0);
        if (!span(0, 8, "the table head") || !claim(0, 8, "the table head")) return false;
        const u32 count = rd32(0);
        const u32 table = rd32(4);
        // Multiplied in 64 bits, since a count of 0x40000000 would come to 0 bytes in 32.
        if (!span(table, u64(count) * 4, "the record-offset table") ||
            !claim(table, u64(count) * 4, "the record-offset table"))
            return false;
        for (u32 i = 0; i < count; ++i) {
            const u32 r = rd32(u64(table) + u64(i) * 4);
            if (!span(r, RECORD_SIZE, "a record") || !claim(r, RECORD_SIZE, "a record")) return false;
        }
        // A second pass, because a string can be tested only once the records later in the list
        // have claimed their words too.
        for (u32 i = 0; i < count; ++i) {
            const u32 r = rd32(u64(table) + u64(i) * 4);
            if (!string(rd32(r), "key", i) || !string(rd32(u64(r) + 44), "text", i)) return false;
            if (!number(u64(r) + offsetof(dialog_record, tail_reach), "tail reach", i) ||
                !number(u64(r) + offsetof(dialog_record, scale_x), "width scale", i) ||
                !number(u64(r) + offsetof(dialog_record, scale_y), "height scale", i))
                return false;
        }
        return true;
    }
    // The balloon's floats reach its drawing as they stand: a NaN (a damaged
    // word) would draw nothing, or everything, where the line should be.
    bool number(u64 at, const char* what, u32 record) {
        const u32 bits = rd32(at);
        f32 v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            return fail("the %s of record %u (offset %llu) is no number", what, record,
                        (unsigned long long)at);
        return true;
    }
};

// Rounds the size up to 32 and puts the head cell in front: 100 bytes become 128 + 32. The zeroed
// cell means no name and nothing told. The heap is written down because another may be current
// when the table is freed.
dialog_table* dialog_tbl_alloc(u32 size) {
    const u32 padded = (size + 31) & ~31u;
    const s32 heap = OSGetCurrentHeap();
    auto* cell = static_cast<u8*>(heap_alloc_or_panic(heap, padded + HEAD_CELL, "dialog", 94));
    std::memset(cell, 0, padded + HEAD_CELL);
    std::memcpy(cell, &heap, sizeof heap);
    return reinterpret_cast<dialog_table*>(cell + HEAD_CELL);
}

// Count 0 and a record table right behind the head: finds nothing, frees
// like any other.
dialog_table* dialog_tbl_empty() {
    dialog_table* t = dialog_tbl_alloc(8);
    t->count = 0;
    t->records = reinterpret_cast<ptr32<dialog_record>*>(reinterpret_cast<u8*>(t) + 8);
    return t;
}

} // namespace

// Nothing is written until the whole check has passed, so a refused image is unchanged. Afterwards
// the words hold addresses: the image must not move or be relocated a second time.
bool dialog_tbl_relocate(void* image, u32 size, char* why, u32 why_size) {
    dialog_check check{static_cast<const u8*>(image), size, why, why_size, {}};
    if (!check.file()) return false;
    auto* base = static_cast<u8*>(image);
    auto* t = static_cast<dialog_table*>(image);
    t->records.addr = addr32(base + t->records.addr);
    // Each pointer is relocated before it is followed: the list, then the slot, then the record's
    // key and text.
    for (u32 i = 0; i < t->count; ++i) {
        ptr32<dialog_record>& slot = t->records.get()[i];
        slot.addr = addr32(base + slot.addr);
        dialog_record* r = slot.get();
        r->key.addr = addr32(base + r->key.addr);
        r->text.addr = addr32(base + r->text.addr);
    }
    return true;
}

dialog_table* dialog_tbl_load_image(const char* name, const void* bytes, u32 size) {
    dialog_table* t = dialog_tbl_alloc(size);
    // An empty vector's data may be null, which memcpy must not get even for 0 bytes. A size of 0
    // then fails the check of the table head.
    if (size) std::memcpy(t, bytes, size);
    char why[200];
    if (!dialog_tbl_relocate(t, size, why, sizeof why)) {
        std::fprintf(stderr, "dlg/%s: %s; the scene runs without its lines\n",
                     ee_printable(name).c_str(), ee_printable(why).c_str());
        dialog_tbl_free(t);
        return dialog_tbl_empty();
    }
    char* cell = reinterpret_cast<char*>(t) - HEAD_CELL;
    // Named only after the check, which lets dialog_tbl_tell_missing speak for this table; a name
    // longer than 26 characters is cut.
    std::snprintf(cell + HEAD_NAME, HEAD_CELL - HEAD_NAME, "%s", name ? name : "");
    return t;
}

void dialog_tbl_tell_missing(const dialog_table* table, const char* key) {
    if (!table || !key) return;
    auto* cell = reinterpret_cast<char*>(const_cast<dialog_table*>(table)) - HEAD_CELL;
    // Every line a scene of the disc asks for is in its table: one missing
    // is a damaged key (or a count zeroed), and the scene would speak
    // without that balloon and without a word. The stand-in table of a
    // refused or missing file was named when it was made.
    if (!cell[HEAD_NAME] || cell[HEAD_TOLD]) return;
    cell[HEAD_TOLD] = 1;
    ee_warning("dlg/%s: no line %s among its %u; the scene runs without it", cell + HEAD_NAME, key,
               table->count);
}

dialog_table* dialog_tbl_load(s32 category) {
    if (category < 0 || category >= DIALOG_CATEGORIES) {
        OSReport("dialog_tbl: no category %d\n", category);
        return dialog_tbl_empty();
    }
    const u8 language = OSGetLanguage();
    // An unknown language takes entry 0, the English suffix. Category 1 gives scn1a_f.bin in
    // language 2 and plain scn1a.bin in language 5.
    const char* suffix = dialog_language_suffix[language < DIALOG_LANGUAGES ? language : 0];
    char name[32], english[32];
    std::snprintf(name, sizeof name, "%s%s.bin", dialog_base_table[category], suffix);
    std::snprintf(english, sizeof english, "%s_e.bin", dialog_base_table[category]);
    // Both ways out below go back to the root directory, so later opens do not start in dlg.
    DVDEmuChangeDir("dlg");
    file_handle fh;
    const char* opened = name;
    s32 ok = file_open(name, &fh);
    if (!ok) {
        opened = english;
        ok = file_open(english, &fh);
    }
    if (!ok) {
        DVDEmuChangeDir("/");
        if (std::strcmp(name, english) == 0)
            std::fprintf(stderr, "dlg/%s: the file does not open; the scene runs without its lines\n",
                         ee_printable(name).c_str());
        else
            std::fprintf(stderr, "dlg/%s and dlg/%s: neither file opens; the scene runs without its lines\n",
                         ee_printable(name).c_str(), ee_printable(english).c_str());
        return dialog_tbl_empty();
    }
    const s32 length = file_length(&fh);
    // A length of zero or less becomes an empty image, which dialog_tbl_load_image refuses.
    const u32 size = length > 0 ? u32(length) : 0;
    std::vector<u8> bytes(size);
    if (size) file_read(&fh, bytes.data(), s32(size), 0);
    file_close(&fh);
    DVDEmuChangeDir("/");
    return dialog_tbl_load_image(opened, bytes.data(), size);
}

// Walks the records in file order, so of two with the same key the first wins. The record belongs
// to the table and dies with it; a key not found gives null.
const dialog_record* dialog_tbl_find(const dialog_table* table, const char* key) {
    if (!table || !key) return nullptr;
    for (u32 i = 0; i < table->count; ++i) {
        const dialog_record* r = table->records.get()[i].get();
        if (std::strcmp(r->key.get(), key) == 0) return r;
    }
    return nullptr;
}

const dialog_record* dialog_tbl_get(const dialog_table* table, s32 index) {
    if (!table || index < 0 || u32(index) >= table->count) return nullptr;
    return table->records.get()[index].get();
}

// Frees from the block's true start, the head cell, and to the heap written there by
// dialog_tbl_alloc. Null is allowed.
void dialog_tbl_free(dialog_table* table) {
    if (!table) return;
    u8* cell = reinterpret_cast<u8*>(table) - HEAD_CELL;
    s32 heap;
    std::memcpy(&heap, cell, sizeof heap);
    OSFreeToHeap(heap, cell);
}
