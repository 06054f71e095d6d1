// Damage a scene file can carry and still play: the check has passed, so
// every record lies inside the file; what is left are words that name
// nothing. The scenes play on as the player takes such words, and the first
// of each sort is said with its offset, so that a damaged disc is not taken
// without a word.
#include "scene/scnplay_file.h"

#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

u32 rd16(const u8* b, u64 at) {
    return u32(b[at] | b[at + 1] << 8);
}
u32 rd32(const u8* b, u64 at) {
    return rd16(b, at) | rd16(b, at + 2) << 16;
}

// The first offending word of one sort, and how many more there are.
struct scn_first {
    s32 scene = -1, object = -1;
    u32 value = 0, offset = 0;
    s32 others = 0;

    void add(s32 s, s32 o, u32 v, u32 at) {
        if (scene >= 0) {
            ++others;
            return;
        }
        scene = s;
        object = o;
        value = v;
        offset = at;
    }
    std::string more(const char* what) const {
        if (!others) return "";
        char text[64];
        std::snprintf(text, sizeof text, " (and %d more %s%s)", others, what,
                      others == 1 ? "" : "s");
        return text;
    }
};

} // namespace

void scnplay_tell_damage(const char* name, const u8* image, u32 size, s32 scenes) {
    const std::string file = ee_printable(name);
    scn_first kind, object_kind;
    u32 first_record = size;
    for (s32 s = 0; s < scenes; ++s) {
        const u32 e = u32(s) * 20;
        const u32 objects = rd32(image, e);
        const u32 count = rd16(image, e + 8);
        first_record = std::min({first_record, objects, rd32(image, e + 4)});
        // The chapter whose motions the scene's characters use: a set past
        // the motion table falls back to the last ending's, as the ape's
        // lookup does for any.
        if (rd32(image, e + 16) >= u32(SCNDAT_CATEGORIES))
            kind.add(s, -1, rd32(image, e + 16), e + 16);
        for (u32 i = 0; i < count; ++i)
            if (rd16(image, objects + i * 16) >= SCN_OBJECT_KINDS)
                object_kind.add(s, s32(i), rd16(image, objects + i * 16), objects + i * 16);
    }
    if (kind.scene >= 0)
        ee_warning("scnplay/%s: scene %d: kind %u at offset %u names no chapter (0-%d)%s; its "
                   "characters take the last ending's motions",
                   file.c_str(), kind.scene + 1, kind.value, kind.offset, SCNDAT_CATEGORIES - 1,
                   kind.more("scene").c_str());
    if (object_kind.scene >= 0)
        ee_warning("scnplay/%s: scene %d: object %d: kind %u at offset %u is none of the %u "
                   "object kinds%s; the object is left out",
                   file.c_str(), object_kind.scene + 1, object_kind.object + 1, object_kind.value,
                   object_kind.offset, SCN_OBJECT_KINDS, object_kind.more("object").c_str());
    // The list ends at a zero first word; the writer zeroes the whole entry.
    // Its other words, up to the first record, hold a scene that lost its
    // first word, which ends the list early.
    const u32 end = u32(scenes) * 20;
    const u32 last = std::min({end + 20, size, std::max(first_record, end + 4)});
    for (u32 at = end + 4; at < last; ++at) {
        if (!image[at]) continue;
        ee_warning("scnplay/%s: the entry closing the scene list at offset %u is not all zeros "
                   "(a non-zero word at offset %u): a scene may have lost its first word, and "
                   "the list ends after %d scene%s",
                   file.c_str(), end, at & ~3u, scenes, scenes == 1 ? "" : "s");
        break;
    }
}
