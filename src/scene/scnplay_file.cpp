#include "scene/scnplay_file.h"

#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const scndat_file_table[SCNDAT_CATEGORIES] = {
    "scndat_SCENE1A.bin",  "scndat_SCENE1B.bin",  "scndat_SCENE2.bin",    "scndat_SCENE3.bin",
    "scndat_SCENE4.bin",   "scndat_SCENE5.bin",   "scndat_SCENE6.bin",    "scndat_SCENE7.bin",
    "scndat_SCENE8.bin",   "scndat_SCENE9.bin",   "scndat_SCENE10.bin",   "scndat_SCENELAST.bin",
    "scndat_ENDING1.bin",  "scndat_ENDING2.bin",  "scndat_ENDING3.bin",   "scndat_ENDING4.bin",
    "scndat_ENDING1.bin",  "scndat_ENDING2.bin",  "scndat_ENDING3.bin",   "scndat_ENDING4.bin",
    "scndat_ENDING4.bin",  "scndat_ENDING4.bin",
};

scn_entry* scndat_file;
s32 scndat_scene_count;
s32 scndat_category = SCNDAT_NO_CATEGORY;

namespace {

// The most a key's float may hold, by channel slot: far past any scene, and
// far enough inside what a float holds that no curve between two keys,
// whatever their tangents, leaves the numbers.
struct scn_key_limit {
    const char* name;
    f32 most;
    const char* unit;
};
constexpr scn_key_limit scn_key_limits[10] = {
    {"alpha", SCN_KEY_MOST_ALPHA, ""},
    {"position x", SCN_KEY_MOST_POSITION, " units"},
    {"position y", SCN_KEY_MOST_POSITION, " units"},
    {"position z", SCN_KEY_MOST_POSITION, " units"},
    {"rotation x", SCN_KEY_MOST_ROTATION, " radians"},
    {"rotation y", SCN_KEY_MOST_ROTATION, " radians"},
    {"rotation z", SCN_KEY_MOST_ROTATION, " radians"},
    {"scale x", SCN_KEY_MOST_SCALE, ""},
    {"scale y", SCN_KEY_MOST_SCALE, ""},
    {"scale z", SCN_KEY_MOST_SCALE, ""},
};

// What float f of a key of this kind is: kinds 1, 4 and 5 hold a value, 2 a
// tangent and a value, 3 an in-tangent, an out-tangent and a value.
const char* scn_key_float_role(u32 kind, u32 f) {
    if (kind == 2) return f == 0 ? "tangent" : "value";
    if (kind == 3) return f == 0 ? "in-tangent" : f == 1 ? "out-tangent" : "value";
    return "value";
}

// The checks run before anything is relocated, so that a damaged file is
// refused whole (the player then has no scenes) instead of stopping the
// program half relocated.
struct scn_check {
    const char* name;
    const u8* base;
    u32 size;
    std::vector<u8> claimed;   // per 4-byte word: part of a record already
    std::vector<u8> rewritten; // per 4-byte word: turned into an address by the relocation
    char why[320];

    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, sizeof why, format, args);
        va_end(args);
        return false;
    }
    bool span(u64 offset, u64 bytes, u32 align, const char* what) {
        if (offset > size || bytes > size - offset)
            return fail("%s at offset %llu (%llu bytes) lies outside the file", what,
                        (unsigned long long)offset, (unsigned long long)bytes);
        if (offset % align)
            return fail("%s at offset %llu is not aligned to %u bytes", what,
                        (unsigned long long)offset, align);
        return true;
    }
    u16 rd16(u64 at) const { return u16(base[at] | base[at + 1] << 8); }
    u32 rd32(u64 at) const { return u32(rd16(at)) | u32(rd16(at + 2)) << 16; }
    bool string(u32 offset, const char* what) {
        const void* end = offset < size ? std::memchr(base + offset, 0, size - offset) : nullptr;
        if (!end) return fail("%s at offset %u has no end inside the file", what, offset);
        return untouched(offset, u64(static_cast<const u8*>(end) - base) + 1 - offset, what);
    }
    // An array or string read after the relocation must not lie on a word it
    // rewrites: the check would have read the offset, the player an address.
    bool untouched(u64 offset, u64 bytes, const char* what) {
        for (u64 w = offset / 4; w < (offset + bytes + 3) / 4; ++w)
            if (rewritten[w])
                return fail("%s at offset %llu lies on an offset word that the load turns into "
                            "an address",
                            what, (unsigned long long)offset);
        return true;
    }
    void rewrites(u64 offset) { rewritten[offset / 4] = 1; }
    // What the binding and the evaluation read of an array: inside the file
    // and clear of the rewritten words.
    bool array(u64 offset, u64 bytes, u32 align, const char* what) {
        return span(offset, bytes, align, what) && untouched(offset, bytes, what);
    }
    // A record the relocation writes: no two may overlap.
    bool claim(u64 offset, u64 bytes, const char* what) {
        for (u64 w = offset / 4; w < (offset + bytes + 3) / 4; ++w) {
            if (claimed[w])
                return fail("%s at offset %llu overlaps another record (a node block or "
                            "object list used twice)",
                            what, (unsigned long long)offset);
            claimed[w] = 1;
        }
        return true;
    }

    bool node_block_claim(u32 at) {
        if (!span(at, 28, 4, "node block") || !claim(at, 28, "node block")) return false;
        for (u32 word = 8; word < 28; word += 4)
            rewrites(at + word);
        return true;
    }

    // Every float a bound channel's keys hold, value and tangents alike: the
    // curves mix them into the camera, the cast and the effects each tick.
    bool key_numbers(u64 values, u32 kinds_at, u32 keys, u32 slot, const char* where, u32 node) {
        const scn_key_limit& limit = scn_key_limits[slot];
        for (u32 k = 0; k < keys; ++k) {
            const u32 kind = base[kinds_at + k];
            const u32 floats = scn_key_floats(kind);
            for (u32 f = 0; f < floats; ++f, values += 4) {
                f32 v;
                std::memcpy(&v, base + values, 4);
                const char* role = scn_key_float_role(kind, f);
                if (!std::isfinite(v))
                    return fail("%s: node %u: %s key %u %s: %g at offset %llu where a number must "
                                "stand",
                                where, node, limit.name, k, role, double(v),
                                (unsigned long long)values);
                if (std::fabs(v) > limit.most)
                    return fail("%s: node %u: %s key %u %s: %g at offset %llu lies past %g%s, "
                                "more than any scene needs",
                                where, node, limit.name, k, role, double(v),
                                (unsigned long long)values, double(limit.most), limit.unit);
            }
        }
        return true;
    }

    bool node_block(u32 at, const char* where) {
        const u32 nodes = rd16(at + 4);
        u64 map = rd32(at + 8);
        u64 counts = rd32(at + 12);
        u64 times = rd32(at + 16);
        u64 kinds = rd32(at + 20);
        u64 values = rd32(at + 24);
        if (!span(map, 0, 2, "channel map") || !span(counts, 0, 2, "key counts") ||
            !span(times, 0, 2, "key times") || !span(kinds, 0, 1, "key kinds") ||
            !span(values, 0, 4, "key values"))
            return false;
        // The binding walks the nodes and the map in step.
        for (u32 n = 0; n < nodes; ++n) {
            if (!array(map, 4, 2, "channel map")) return false;
            if ((rd16(map) & 0xff) != (n & 0xff)) continue;
            const u16 mask = rd16(map + 2);
            map += 4;
            u32 slot = 0;
            for (u16 bit = 0x200; bit; bit >>= 1, ++slot) {
                if (!(mask & bit)) continue;
                if (!array(counts, 2, 2, "key counts")) return false;
                const u32 keys = rd16(counts);
                counts += 2;
                if (!array(times, u64(keys) * 2, 2, "key times") ||
                    !array(kinds, keys, 1, "key kinds"))
                    return false;
                u64 floats = 0;
                for (u32 k = 0; k < keys; ++k) floats += scn_key_floats(base[kinds + k]);
                // The evaluation reads every key's values; the binding moves
                // on by the count modulo 65536.
                if (!array(values, floats * 4, 4, "key values") ||
                    !key_numbers(values, u32(kinds), keys, slot, where, n))
                    return false;
                floats &= 0xffff;
                times += u64(keys) * 2;
                kinds += keys;
                values += u64(floats) * 4;
            }
        }
        return true;
    }

    // Every record first, with the words the relocation rewrites; then the
    // strings and arrays, which must keep clear of those words.
    bool file(s32* count) {
        claimed.assign(size / 4 + 2, 0);
        rewritten.assign(size / 4 + 2, 0);
        u32 at = 0;
        s32 scenes = 0;
        for (;; at += 20, ++scenes) {
            if (!span(at, 4, 4, "scene entry")) return fail("the scene list has no closing zero word");
            if (rd32(at) == 0) break;
            if (!span(at, 20, 4, "scene entry") || !claim(at, 20, "scene entry")) return false;
            rewrites(at);
            rewrites(at + 4);
        }
        for (s32 s = 0; s < scenes; ++s) {
            const u32 e = u32(s) * 20;
            const u32 objects = rd32(e);
            const u32 count = rd16(e + 8);
            if (!span(objects, u64(count) * 16, 4, "object records") ||
                !claim(objects, u64(count) * 16, "object records"))
                return false;
            for (u32 i = 0; i < count; ++i) {
                const u32 r = objects + i * 16;
                rewrites(r + 4);
                rewrites(r + 8);
                if (!node_block_claim(rd32(r + 4))) return false;
            }
        }
        for (s32 s = 0; s < scenes; ++s) {
            const u32 e = u32(s) * 20;
            const u32 objects = rd32(e);
            const u32 count = rd16(e + 8);
            if (!string(rd32(e + 4), "scene name")) return false;
            for (u32 i = 0; i < count; ++i) {
                const u32 r = objects + i * 16;
                if (!string(rd32(r + 8), "object name")) return false;
                char where[96];
                std::snprintf(where, sizeof where, "scene %d: object %u (\"%s\")", s + 1, i + 1,
                              ee_printable(reinterpret_cast<const char*>(base) + rd32(r + 8)).c_str());
                if (!node_block(rd32(r + 4), where)) return false;
            }
        }
        *count = scenes;
        return true;
    }
};

} // namespace

bool scnplay_relocate(const char* name, void* image, u32 size, s32* scene_count) {
    scn_check check{name, static_cast<const u8*>(image), size, {}, {}, {}};
    s32 scenes = 0;
    if (!check.file(&scenes)) {
        std::fprintf(stderr, "scnplay/%s: %s; the file is not used\n", ee_printable(name).c_str(),
                     ee_printable(check.why).c_str());
        return false;
    }
    scnplay_tell_damage(name, static_cast<const u8*>(image), size, scenes);
    // Checked above; the helper still guards every word it turns into a pointer.
    char label[96];
    std::snprintf(label, sizeof label, "scnplay/%s", name);
    reloc_image img;
    reloc_begin(&img, label, image, size);
    auto* entries = static_cast<scn_entry*>(image);
    for (s32 s = 0; s < scenes; ++s) {
        scn_entry& e = entries[s];
        reloc_context(&img, "scene %d", s + 1);
        reloc_pointer(&img, &e.name, 0, 0, "scene name");
        scn_object* objects =
            reloc_pointer(&img, &e.objects, 0, u64(e.object_count) * sizeof(scn_object), "objects");
        for (u32 i = 0; i < e.object_count; ++i) {
            scn_object& o = objects[i];
            reloc_pointer(&img, &o.name, 0, 0, "object name");
            scn_node_block* b = reloc_pointer(&img, &o.nodes, 0, sizeof(scn_node_block), "node block");
            reloc_pointer(&img, &b->channel_map, 0, 0, "channel map");
            reloc_pointer(&img, &b->key_counts, 0, 0, "key counts");
            reloc_pointer(&img, &b->key_times, 0, 0, "key times");
            reloc_pointer(&img, &b->key_kinds, 0, 0, "key kinds");
            reloc_pointer(&img, &b->key_values, 0, 0, "key values");
        }
    }
    *scene_count = scenes;
    return true;
}

namespace {

// The loaded file's name, and whether a scene it lacks has been told of.
char loaded_name[48];
bool missing_scene_told;

} // namespace

u32 scnplay_load_image(s32 category, const char* name, const void* bytes, u32 size) {
    if (scndat_file) return 0;
    const u32 padded = (size + 31) & ~31u;
    auto* block = static_cast<u8*>(heap_alloc_or_panic(OSGetCurrentHeap(), padded ? padded : 32,
                                                       "scnplay", 1984));
    std::memset(block, 0, padded ? padded : 32);
    std::memcpy(block, bytes, size);
    s32 scenes = 0;
    if (!scnplay_relocate(name, block, size, &scenes)) {
        OSFreeToHeap(OSGetCurrentHeap(), block);
        return 0;
    }
    scndat_file = reinterpret_cast<scn_entry*>(block);
    scndat_scene_count = scenes;
    scndat_category = category;
    std::snprintf(loaded_name, sizeof loaded_name, "%s", name ? name : "");
    missing_scene_told = false;
    OSReport("%s Loaded     : 0x%08x\n", name, addr32(block));
    return padded;
}

u32 scnplay_load(s32 category) {
    if (category < 0 || category >= SCNDAT_CATEGORIES) {
        OSReport("Scene Category Error\n");
        return 0;
    }
    if (scndat_file) return 0;
    const char* name = scndat_file_table[category];
    file_handle fh;
    if (!file_open(name, &fh)) return 0;
    const s32 length = file_length(&fh);
    const u32 size = length > 0 ? u32(length) : 0;
    std::vector<u8> bytes(size);
    if (size) file_read(&fh, bytes.data(), s32(size), 0);
    file_close(&fh);
    return scnplay_load_image(category, name, bytes.data(), size);
}

void scnplay_file_free() {
    if (!scndat_file) return;
    OSFreeToHeap(OSGetCurrentHeap(), scndat_file);
    OSReport("scndat Free !!    : 0x%08x\n", addr32(scndat_file));
    scndat_file = nullptr;
    scndat_category = SCNDAT_NO_CATEGORY;
    scndat_scene_count = 0;
}

void scnplay_tell_missing(s32 n) {
    // A file of a few scenes answers the steps past them with nothing, as
    // the demo disc's short chapters do; one of none has lost its first word.
    const s32 i = s32(u16(n));
    if (!scndat_file || i == 0 || scndat_scene_count > 0 || missing_scene_told) return;
    missing_scene_told = true;
    ee_warning("scnplay/%s: no scene %d among its %d; the scene is skipped", loaded_name, i,
               scndat_scene_count);
}

const scn_entry* scnplay_entry(s32 n) {
    const s32 i = s32(u16(n));
    if (!scndat_file || i == 0 || i > scndat_scene_count) return nullptr;
    return &scndat_file[i - 1];
}

const char* scnplay_get_name(s32 n) {
    const scn_entry* e = scnplay_entry(n);
    return e ? e->name.get() : "SN_NULL";
}
s32 scnplay_get_kind(s32 n) {
    const scn_entry* e = scnplay_entry(n);
    return e ? s32(e->kind) : -1;
}
s32 scnplay_get_stage(s32 n) {
    const scn_entry* e = scnplay_entry(n);
    return e ? s32(e->stage) : -1;
}
