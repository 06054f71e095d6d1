#include "ball/motion_table.h"

#include "core/os/os.h"
#include "core/util/image_reloc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The files of the tables loaded, by address: a fixed ring, a table loaded
// again at the same address taking its old record.
struct table_file {
    const motion_table* table;
    char name[40];
};
constexpr u32 TABLE_FILES = 64;
table_file table_files[TABLE_FILES];
u32 next_table_file;

void remember_file(const motion_table* table, const char* name) {
    table_file* slot = nullptr;
    for (table_file& f : table_files)
        if (f.table == table) slot = &f;
    if (!slot) slot = &table_files[next_table_file++ % TABLE_FILES];
    slot->table = table;
    std::snprintf(slot->name, sizeof slot->name, "%s", name);
}

// The bind rotations become the joint's matrices and the offset its bone:
// every one a number, and each rotation a unit quaternion (a rotation of any
// other length scales and shears the limb it turns).
void check_joint_numbers(const reloc_image* img, const joint_record* rec, u32 j, const char* name) {
    const f32* rotations[] = {rec->bind_a, rec->bind_b};
    char what[96];
    for (u32 r = 0; r < 2; ++r) {
        std::snprintf(what, sizeof what, "joint %u (\"%s\") bind rotation %c", j, name, 'a' + r);
        reloc_numbers(img, rotations[r], 4, what);
        const f32* q = rotations[r];
        f32 length2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        // The tolerance takes the rounding of a rotation written with few digits.
        if (std::fabs(length2 - 1.0f) > 0.01f) {
            reloc_fail(img, "%s at offset %llu has length %g, not a unit quaternion", what,
                       static_cast<unsigned long long>(reloc_offset_of(img, q)),
                       double(std::sqrt(length2)));
        }
    }
    std::snprintf(what, sizeof what, "joint %u (\"%s\") offset", j, name);
    reloc_numbers(img, rec->offset, 3, what);
}

// Returns the offset just past the tree.
u64 check_joint_tree(reloc_image* img, u64 at) {
    auto* head = reinterpret_cast<joint_tree_header*>(
        reloc_span(img, at, sizeof(joint_tree_header), 4, "joint tree header"));
    u32 count = head->joint_count;
    at += sizeof(joint_tree_header);
    for (u32 j = 0; j < count; ++j) {
        auto* rec = reloc_array<joint_record>(img, at, 1, "joint record");
        const char* name = reloc_string(img, at + sizeof(joint_record), "joint name");
        u32 size = joint_record_size(u32(std::strlen(name)));
        reloc_span(img, at, size, 4, "joint record with its name");
        if (rec->parent != JOINT_NO_PARENT && rec->parent >= count) {
            reloc_fail(img, "joint %u (\"%s\") names parent %u of %u joints", j, name, rec->parent,
                       count);
        }
        // A pose places its joints in order, each from its parent's place.
        if (rec->parent != JOINT_NO_PARENT && rec->parent >= j) {
            reloc_fail(img, "joint %u (\"%s\") names parent %u, not a joint before it", j, name,
                       rec->parent);
        }
        if (rec->flags & ~JOINT_FLAGS) {
            reloc_fail(img, "joint %u (\"%s\") has flags 0x%x, beyond the joint flags 0x%x", j,
                       name, rec->flags, JOINT_FLAGS);
        }
        check_joint_numbers(img, rec, j, name);
        at += size;
    }
    return at;
}

// Returns the offset just past the clip.
u64 check_clip(reloc_image* img, u64 at) {
    // Records hold floats: everything lies on 4-byte boundaries.
    auto* head =
        reinterpret_cast<clip_header*>(reloc_span(img, at, sizeof(clip_header), 4, "clip header"));
    u32 joints = head->joint_count;
    at += sizeof(clip_header);
    for (u32 j = 0; j < joints; ++j) {
        auto* block = reinterpret_cast<clip_block_header*>(
            reloc_span(img, at, sizeof(clip_block_header), 4, "joint block"));
        if (block->mask & ~CLIP_CHANNEL_MASK) {
            reloc_fail(img, "joint %u has channel mask 0x%x, beyond the nine channels", j,
                       block->mask);
        }
        at += sizeof(clip_block_header);
        for (u32 c = 0; c < CLIP_CHANNELS; ++c) {
            if (!(block->mask & (1u << c))) continue;
            auto* curve = reloc_array<curve_header>(img, at, 1, "curve header");
            at += sizeof(curve_header);
            auto* keys = reloc_array<curve_key>(img, at, curve->key_count, "curve keys");
            // Values and tangents go into the joints' matrices as they stand.
            for (u32 k = 0; k < curve->key_count; ++k) {
                const curve_key& key = keys[k];
                if (key.flags > CURVE_STEP) {
                    reloc_fail(img, "joint %u channel %u key %u has flags 0x%x, no interpolation",
                               j, c, k, key.flags);
                }
                // Evaluation searches the keys by frame.
                if (k && key.frame < keys[k - 1].frame) {
                    reloc_fail(img, "joint %u channel %u key %u at frame %u comes after frame %u",
                               j, c, k, key.frame, keys[k - 1].frame);
                }
                if (std::isfinite(key.value) && std::isfinite(key.in_tangent) &&
                    std::isfinite(key.out_tangent)) {
                    continue;
                }
                char what[64];
                std::snprintf(what, sizeof what, "joint %u channel %u key %u", j, c, k);
                reloc_numbers(img, &key.value, 3, what);
            }
            at += u64(curve->key_count) * sizeof(curve_key);
        }
    }
    return at;
}

// What follows an entry up to the next part (or the file's end) is padding:
// zeros. An entry whose counts, masks or names lost part of it ends early,
// before bytes that are not padding; one whose counts grew runs into the
// next part.
struct table_part {
    u64 start, end;
    u32 entry;        // NAMES_PART for the names
    const char* name; // the entry's
};
constexpr u32 NAMES_PART = 0xffffffffu;

void part_context(reloc_image* img, const table_part& p) {
    if (p.entry == NAMES_PART) {
        reloc_context(img, "table");
    } else {
        reloc_context(img, "entry %u (\"%s\")", p.entry, p.name);
    }
}

void check_padding(const reloc_image* img, const char* what, u64 end, u64 next) {
    for (u64 at = end; at < next; ++at) {
        if (img->base[at] != 0) {
            reloc_fail(img,
                       "%s end at offset %llu, but byte %llu after them is not padding: a count "
                       "or a name's end is damaged",
                       what, static_cast<unsigned long long>(end),
                       static_cast<unsigned long long>(at));
        }
    }
}

void check_parts(reloc_image* img, std::vector<table_part>& parts) {
    std::sort(parts.begin(), parts.end(),
              [](const table_part& a, const table_part& b) { return a.start < b.start; });
    for (size_t i = 0; i < parts.size();) {
        const table_part& p = parts[i];
        // Entries holding equal bytes are stored once, under one offset.
        size_t n = i + 1;
        while (n < parts.size() && parts[n].start == p.start)
            ++n;
        const u64 next = n < parts.size() ? parts[n].start : img->size;
        const char* what = p.entry == NAMES_PART ? "the names" : "its records";
        part_context(img, p);
        if (p.end > next) {
            if (parts[n].entry == NAMES_PART) {
                reloc_fail(img, "%s end at offset %llu, inside the names at offset %llu", what,
                           static_cast<unsigned long long>(p.end),
                           static_cast<unsigned long long>(next));
            }
            reloc_fail(img, "%s end at offset %llu, inside entry %u at offset %llu", what,
                       static_cast<unsigned long long>(p.end), parts[n].entry,
                       static_cast<unsigned long long>(next));
        }
        check_padding(img, what, p.end, next);
        i = n;
    }
}

// The header, the name block and the entry offsets; returns the count.
u32 check_table(reloc_image* img, motion_table_kind kind) {
    reloc_context(img, "table");
    auto* t = reloc_array<motion_table>(img, 0, 1, "header");
    if (t->count_word & MOTION_TABLE_RELOCATED) {
        reloc_fail(img, "count word 0x%08x is marked as relocated", t->count_word);
    }
    u32 count = motion_table_count(t);
    const ptr32<u8>* entries = reloc_array<ptr32<u8>>(img, sizeof(motion_table), count, "entries");
    // Relocation rewrites the header and entry words: a name or an entry
    // lying over them would change after it was checked.
    const u64 table_end = sizeof(motion_table) + u64(count) * sizeof(ptr32<u8>);
    u64 name_at = t->names.addr;
    if (count && name_at < table_end) {
        reloc_fail(img, "names at offset %llu lie inside the table's %llu bytes of header",
                   static_cast<unsigned long long>(name_at),
                   static_cast<unsigned long long>(table_end));
    }
    std::vector<table_part> parts;
    parts.reserve(count + 1);
    for (u32 i = 0; i < count; ++i) {
        reloc_context(img, "entry %u", i);
        const char* name = reloc_string(img, name_at, "name");
        name_at += std::strlen(name) + 1;
        reloc_context(img, "entry %u (\"%s\")", i, name);
        u64 at = entries[i].addr;
        if (at < table_end) {
            reloc_fail(img, "entry at offset %llu lies inside the table's %llu bytes of header",
                       static_cast<unsigned long long>(at),
                       static_cast<unsigned long long>(table_end));
        }
        u64 end = kind == MOTION_TABLE_CLIPS ? check_clip(img, at) : check_joint_tree(img, at);
        parts.push_back({at, end, i, name});
    }
    if (count) parts.push_back({t->names.addr, name_at, NAMES_PART, nullptr});
    check_parts(img, parts);
    return count;
}

} // namespace

void motion_table_fixup(motion_table* table) {
    if (table->count_word & MOTION_TABLE_RELOCATED) return;
    u32 base = addr32(table);
    u32 count = motion_table_count(table);
    table->names.addr += base;
    ptr32<u8>* entries = motion_table_entries(table);
    for (u32 i = 0; i < count; ++i)
        entries[i].addr += base;
    table->count_word |= MOTION_TABLE_RELOCATED;
}

motion_table* motion_table_load(const char* name, void* image, u32 size, motion_table_kind kind) {
    reloc_image img;
    reloc_begin(&img, name, image, size);
    check_table(&img, kind);
    auto* t = static_cast<motion_table*>(image);
    motion_table_fixup(t);
    remember_file(t, name);
    return t;
}

const char* motion_table_file(const motion_table* table) {
    for (const table_file& f : table_files)
        if (table && f.table == table) return f.name;
    return nullptr;
}

u8* motion_table_entry_checked(const motion_table* table, u32 i, const char* kind) {
    const u32 count = table ? motion_table_count(table) : 0;
    if (i >= count) {
        const char* file = motion_table_file(table);
        OSPanicReason("motion_table.cpp", __LINE__, "%s: %s %u asked of a table of %u %ss",
                      file ? file : "a motion table", kind, i, count, kind);
    }
    return motion_table_entry(table, i);
}

void joint_tree_check(const char* name, const void* image, u32 size) {
    reloc_image img;
    reloc_begin(&img, name, const_cast<void*>(image), size);
    reloc_context(&img, "joint tree");
    check_padding(&img, "its records", check_joint_tree(&img, 0), size);
}

s32 motion_find_by_name(const motion_table* table, const char* name) {
    u32 count = motion_table_count(table);
    const char* s = table->names.get();
    for (u32 i = 0; i < count; ++i) {
        if (std::strcmp(s, name) == 0) return s32(i);
        s += std::strlen(s) + 1;
    }
    return -1;
}

const char* motion_table_name(const motion_table* table, u32 i) {
    if (i >= motion_table_count(table)) return nullptr;
    const char* s = table->names.get();
    while (i--)
        s += std::strlen(s) + 1;
    return s;
}
