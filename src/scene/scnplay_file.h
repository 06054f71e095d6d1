// Scene data files: every scripted cut scene of one story category, read
// whole into the current heap and relocated in place. The player builds its
// objects from the records and the key curves read the key arrays directly.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct scn_node_block {
    u32 unused0;
    u16 node_count;
    u16 unused6;
    ptr32<u16> channel_map; // {node, mask} pairs
    ptr32<u16> key_counts;
    ptr32<u16> key_times;
    ptr32<u8> key_kinds;
    ptr32<f32> key_values;
};
static_assert(sizeof(scn_node_block) == 28);

// Object kinds 0-17; the player builds no object of another.
constexpr u32 SCN_OBJECT_KINDS = 18;

struct scn_object {
    u16 kind;
    u16 unused2;
    ptr32<scn_node_block> nodes;
    ptr32<const char> name;
    u16 param;
    u16 link;
};
static_assert(sizeof(scn_object) == 16);

struct scn_entry {
    ptr32<scn_object> objects;
    ptr32<const char> name;
    u16 object_count;
    u16 length; // 60-Hz ticks
    u32 stage;
    u32 kind;
};
static_assert(sizeof(scn_entry) == 20);

constexpr s32 SCNDAT_CATEGORIES = 22;
constexpr s32 SCNDAT_NO_CATEGORY = 22;
extern const char* const scndat_file_table[SCNDAT_CATEGORIES];

// The loaded file (null when none), its scene count and category.
extern scn_entry* scndat_file;
extern s32 scndat_scene_count;
extern s32 scndat_category;

// Floats a key of kind k holds.
inline u32 scn_key_floats(u32 kind) {
    constexpr u8 floats[6] = {0, 1, 2, 3, 1, 1};
    return kind < 6 ? floats[kind] : 0;
}

// The most a key's float may hold, by what its channel is: a position in
// world units, a rotation in radians, a scale or an alpha. Our scenes stay
// within a few thousand units, a few turns and small scales; a file past
// these is refused.
constexpr f32 SCN_KEY_MOST_POSITION = 100000.0f;
constexpr f32 SCN_KEY_MOST_ROTATION = 1000.0f;
constexpr f32 SCN_KEY_MOST_SCALE = 1000.0f;
constexpr f32 SCN_KEY_MOST_ALPHA = 1000.0f;

// Loads the category's file from the current disc directory; the padded
// block size, or 0 (category out of range, no such file, a file already
// loaded, or a file refused as damaged).
u32 scnplay_load(s32 category);
// The same for bytes already read: copies them into a fresh block of the
// current heap. name is the file name for messages.
u32 scnplay_load_image(s32 category, const char* name, const void* bytes, u32 size);
// Checks a file image and relocates it in place: false (message printed,
// naming "scnplay/<name>") when any record, array or string lies outside
// it, an array or string lies on an offset word the relocation rewrites,
// the entry list has no end, two objects share a node block, or a key's
// float (value or tangent) is no number or lies past its channel's most
// (SCN_KEY_MOST_*), named by scene, object, node, channel, key and offset:
// a scene never films or moves its cast by such a word. What the player can
// still take is warned of (scnplay_tell_damage).
bool scnplay_relocate(const char* name, void* image, u32 size, s32* scene_count);
// Words of a checked file, before its relocation, that the player can take
// but that look damaged: a scene kind naming no chapter (its characters take
// the last ending's motions), an object kind none of the 18 (the object is
// left out), and an entry closing the list that is not all zeros (a scene
// that lost its first word ends the list early). Each is warned of once,
// naming the file and the first word's offset; the file is kept.
void scnplay_tell_damage(const char* name, const u8* image, u32 size, s32 scenes);
// Frees the loaded file to the current heap.
void scnplay_file_free();

const char* scnplay_get_name(s32 n);
s32 scnplay_get_kind(s32 n);
s32 scnplay_get_stage(s32 n);
// The entry of scene n (1-based), null outside the file.
const scn_entry* scnplay_entry(s32 n);
// Scene n asked of a loaded file that holds no scene at all (its first word
// zeroed): a warning naming the file, once a load. Past the last scene of a
// file that holds some, a step plays nothing, as short chapters do.
void scnplay_tell_missing(s32 n);
