// The four letter sets of the name entry. Every set runs end, space, A-Z,
// its own letters, the ten digits, six signs and delete; the letters the
// sets share keep one stage model index in all of them.
#include "frontend/name_entry_wheel.h"

#include <array>

namespace {

// Builds the name entry's letter sets at compile time and hands them out by language number. The
// shared head, a language's own letters and the shared tail are joined in that order and split
// into three parallel arrays, so one index names the same letter's model, code and stage model.
// view() wraps the arrays as plain pointers for name_entry_letter_sets, from which
// name_entry_letter_set_of() picks.
struct letter {
    const char* model;
    u8 code;
    s16 stage_model;
};

constexpr letter head[] = {
    {"NAME_END", NAME_ENTRY_CODE_END, 17}, {"NAME_SPACE", ' ', -1},
    {"NAME_A", 'A', 1},   {"NAME_B", 'B', 8},   {"NAME_C", 'C', 9},   {"NAME_D", 'D', 11},
    {"NAME_E", 'E', 13},  {"NAME_F", 'F', 19},  {"NAME_G", 'G', 22},  {"NAME_H", 'H', 23},
    {"NAME_I", 'I', 25},  {"NAME_J", 'J', 27},  {"NAME_K", 'K', 28},  {"NAME_L", 'L', 29},
    {"NAME_M", 'M', 30},  {"NAME_N", 'N', 32},  {"NAME_O", 'O', 36},  {"NAME_P", 'P', 41},
    {"NAME_Q", 'Q', 43},  {"NAME_R", 'R', 45},  {"NAME_S", 'S', 46},  {"NAME_T", 'T', 49},
    {"NAME_U", 'U', 53},  {"NAME_V", 'V', 55},  {"NAME_W", 'W', 56},  {"NAME_X", 'X', 57},
    {"NAME_Y", 'Y', 58},  {"NAME_Z", 'Z', 59},
};

constexpr letter tail[] = {
    {"NAME0", '0', 60},         {"NAME1", '1', 39},      {"NAME2", '2', 51},
    {"NAME3", '3', 50},         {"NAME4", '4', 21},      {"NAME5", '5', 20},
    {"NAME6", '6', 48},         {"NAME7", '7', 47},      {"NAME8", '8', 16},
    {"NAME9", '9', 33},         {"NAME_BIKKURI", '!', 18}, {"NAME_AND", '&', 3},
    {"NAME_MINUS", '-', 31},    {"NAME_DOT", '.', 42},   {"NAME_HATENA", '?', 44},
    {"NAME_ATMARK", '@', 6},    {"NAME_BACKSPACE", NAME_ENTRY_CODE_DELETE, 8},
};

constexpr letter german[] = {
    {"NAME_Auml", 196, 7}, {"NAME_Ouml", 214, 40}, {"NAME_Uuml", 220, 54},
};
// Codes are single Windows-1252 bytes: 140, the OE ligature, has no place in Latin-1, while the
// other accented codes agree in both.
constexpr letter french[] = {
    {"NAME_Acirc", 194, 2},   {"NAME_Icirc", 206, 26},  {"NAME_OElig", 140, 38},
    {"NAME_Ecirc", 202, 14},  {"NAME_Egrave", 200, 15}, {"NAME_Eacute", 201, 12},
    {"NAME_Iacute", 205, 24}, {"NAME_Ccedil", 199, 10},
};
constexpr letter spanish[] = {
    {"NAME_Aacute", 193, 0},  {"NAME_Eacute", 201, 12}, {"NAME_Iacute", 205, 24},
    {"NAME_Ocirc", 212, 37},  {"NAME_Uacute", 218, 52}, {"NAME_Uuml", 220, 54},
    {"NAME_Ntilde", 209, 34},
};

constexpr s32 HEAD = sizeof head / sizeof head[0];
constexpr s32 TAIL = sizeof tail / sizeof tail[0];

// One set's three parallel tables.
template <s32 OWN> struct set_tables {
    static constexpr s32 N = HEAD + OWN + TAIL;
    std::array<const char*, N> models{};
    std::array<u8, N> codes{};
    std::array<s16, N> stage_models{};
};

// OWN is deduced from the array's length, so a letter added to a language resizes its tables; the
// counts asserted below must then change too.
template <s32 OWN> constexpr set_tables<OWN> build(const letter (&own)[OWN]) {
    set_tables<OWN> t;
    s32 i = 0;
    auto put = [&](const letter& l) {
        t.models[i] = l.model;
        t.codes[i] = l.code;
        t.stage_models[i] = l.stage_model;
        ++i;
    };
    for (const letter& l : head)
        put(l);
    for (const letter& l : own)
        put(l);
    for (const letter& l : tail)
        put(l);
    return t;
}

// English adds no letters, and C++ has no zero-length array to pass to build(), so head and tail
// are joined directly here.
constexpr set_tables<0> build_english() {
    set_tables<0> t;
    s32 i = 0;
    for (const letter& l : head) {
        t.models[i] = l.model;
        t.codes[i] = l.code;
        t.stage_models[i++] = l.stage_model;
    }
    for (const letter& l : tail) {
        t.models[i] = l.model;
        t.codes[i] = l.code;
        t.stage_models[i++] = l.stage_model;
    }
    return t;
}

constexpr auto english_set = build_english();
constexpr auto german_set = build(german);
constexpr auto french_set = build(french);
constexpr auto spanish_set = build(spanish);

// 28 head and 17 tail letters make 45; German adds 3, French 8 and Spanish 7.
static_assert(english_set.N == 45 && german_set.N == 48 && french_set.N == 53 &&
              spanish_set.N == 52);
// French is the longest set, so its check covers the others.
static_assert(french_set.N <= NAME_ENTRY_LETTERS_MAX);

// The result points into t, so t must outlive it; the constexpr sets above last for the whole
// program.
template <class T> constexpr name_entry_letter_set view(const T& t) {
    return {T::N, t.models.data(), t.codes.data(), t.stage_models.data()};
}

} // namespace

const name_entry_letter_set name_entry_letter_sets[4] = {
    view(english_set), view(german_set), view(french_set), view(spanish_set),
};

// Numbers outside 1 to 3, negative ones included, get the English set, so the array is never
// indexed out of range.
const name_entry_letter_set& name_entry_letter_set_of(s32 language) {
    switch (language) {
    case 1:
        return name_entry_letter_sets[1];
    case 2:
        return name_entry_letter_sets[2];
    case 3:
        return name_entry_letter_sets[3];
    default:
        return name_entry_letter_sets[0];
    }
}
