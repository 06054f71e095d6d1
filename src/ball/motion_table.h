// Named tables of clips or joint trees, shared by every pose built on them:
// their one-time relocation, the checks a table read from disc goes through
// first, and lookup of entries by name.
#pragma once
#include "ball/motion_format.h"

enum motion_table_kind : u8 {
    MOTION_TABLE_CLIPS,       // ".mta": every entry a clip
    MOTION_TABLE_JOINT_TREES, // "skel.ska": entry k the joint tree of ape kind k
};

// Relocates a checked image once: with bit 31 of the count word clear, adds
// the image's address to the names and entry offsets and sets the bit. An
// image already relocated is left alone, so several owners may fix it up.
void motion_table_fixup(motion_table* table);

// Checks a table read from the file `name` (size bytes at image): header,
// names, and every entry as a clip or a joint tree, all inside the image;
// then relocates it. Anything wrong stops the program naming the file.
motion_table* motion_table_load(const char* name, void* image, u32 size, motion_table_kind kind);

// The file a table of motion_table_load was read from (the last table
// loaded at that address), or null; for the messages of whoever asks a
// table for an entry it lacks.
const char* motion_table_file(const motion_table* table);
// Entry i of a relocated table, for what (a pose, "ape kind 3"): past the
// table's count (the file's count damaged), the program stops naming the
// table's file and the entry asked for.
u8* motion_table_entry_checked(const motion_table* table, u32 i, const char* kind);

// Checks a joint-tree file (".skl") against its size; stops naming the file.
void joint_tree_check(const char* name, const void* image, u32 size);

// Index of the first entry whose name equals name byte for byte, or -1.
s32 motion_find_by_name(const motion_table* table, const char* name);
// The name of entry i of a relocated table, or null when i is past the end.
const char* motion_table_name(const motion_table* table, u32 i);
// Entry i of a relocated table (i below the count).
inline u8* motion_table_entry(const motion_table* table, u32 i) {
    return motion_table_entries(table)[i].get();
}
