// The ape kinds, levels of detail, skin variants and motion sets.
#include "ball/ape.h"

// Holds the names that ape data goes by, in arrays indexed by kind, level of detail, skin variant
// or motion set. Other code tests kinds by bare number, such as 13 for the eye cycle, so the
// entries cannot be reordered. The accessors return the text "null" for an index out of range, so
// a caller can print the result without testing it.
const ape_kind_info ape_kind_table[APE_KINDS] = {
    {"kolo", "APE"},   {"nuunuu", "GAL"}, {"vevi", "KID"},   {"rakrak", "GOR"}, {"madh", "MAD"},
    {"kobun", "KOB"},  {"male", "YGM"},   {"female", "YGW"}, {"jiji", "ODM"},   {"baba", "ODW"},
    {"madspa", "MAD"}, {"madfrg", "MAD"}, {"madnkd", "MAD"}, {"rob", "APE"},    {"whale", "APE"},
    {"madcrs", "MAD"}, {"kobspa", "KOB"}};

const char* const ape_lod_names[APE_LODS] = {"high", "middle", "low", "lowest"};
const char* const ape_skin_names[APE_SKINS] = {"skinning", "stitching"};
const char* const ape_lod_suffix[APE_SKINS][APE_LODS] = {{"h", "m", "l", "l"},
                                                         {"sh", "sm", "sl", "sl"}};

const char* const ape_motion_set_table[APE_MOTION_SETS] = {
    "common",   "main",    "dummy1",  "dummy2",    "dummy3",  "dummy4",  "dummy5",
    "dummy6",   "dummy7",  "dummy8",  "dummy9",    "dummy10", "race",    "fgt",
    "pilot",    "golf",    "bowl",    "bill",      "boat",    "dogf",    "tennis",
    "futsal",   "bball",   "guns",    "adv",       "sel",     "commend", "scene1-A",
    "scene1-B", "scene2",  "scene3",  "scene4",    "scene5",  "scene6",  "scene7",
    "scene8",   "scene9",  "scene10", "lastscene", "ending1", "ending2", "ending3",
    "ending4",  "ending1", "ending2", "ending3",   "ending4", "ending4", "ending4"};

// Folds a motion set onto the one that stands for it: 2 to 11, 13 and 24 go to set 1, and 43 to 48
// go back to sets 39 to 42. Set 44 becomes 40, which has the same name.
const s32 ape_motion_set_map[APE_MOTION_SETS] = {0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  12,
                                                 1,  14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 1,  25,
                                                 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                                 39, 40, 41, 42, 39, 40, 41, 42, 42, 42};

const char* ape_kind_name(s32 kind) {
    return kind >= 0 && kind < APE_KINDS ? ape_kind_table[kind].name : "null";
}
const char* ape_lod_name(s32 lod) {
    return lod >= 0 && lod < APE_LODS ? ape_lod_names[lod] : "null";
}
const char* ape_skin_name(s32 skin) {
    return skin >= 0 && skin < APE_SKINS ? ape_skin_names[skin] : "null";
}
