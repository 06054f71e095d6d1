// The message table is written as UTF-8 data files, one per language, and
// turned into the font's byte encoding once: the files stay readable and
// editable while the screens get the bytes the font draws.
#include "save/mc_messages.h"

#include "core/util/game_names.h"

#include <cstring>

// Entries are null until mc_messages_build has run, so code that reads the table directly must
// call it first. Afterwards an entry points into the arena or at a run name, and is null only
// where the English text is missing too.
const char* mc_message_table[MC_MESSAGE_COUNT * MC_LANGUAGE_COUNT];

namespace {

// LANGUAGE is expanded where a row is used, not here, so each data file gets the number defined
// just before its include.
#define MC_TEXT(id, text) {id, LANGUAGE, text},
constexpr mc_message_source sources[] = {
#define LANGUAGE 0
#include "save/data/messages/english.inc"
#undef LANGUAGE
#define LANGUAGE 1
#include "save/data/messages/german.inc"
#undef LANGUAGE
#define LANGUAGE 2
#include "save/data/messages/french.inc"
#undef LANGUAGE
#define LANGUAGE 3
#include "save/data/messages/spanish.inc"
#undef LANGUAGE
#define LANGUAGE 4
#include "save/data/messages/italian.inc"
#undef LANGUAGE
#define LANGUAGE 5
#include "save/data/messages/japanese.inc"
#undef LANGUAGE
};
#undef MC_TEXT

// Room for every converted text (the English table alone is about 11 KB).
char arena[96 * 1024];
u32 arena_used;
bool built;
// An index into sources, not a message id.
s32 unconverted_index = -1;
u32 unconverted_char;

// Decodes one UTF-8 character; a broken sequence gives U+FFFD.
u32 next_char(const char*& s) {
    const u8 c = u8(*s++);
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow: E3 81 82 has two and gives U+3042. A stray
    // continuation byte is consumed alone as a broken sequence.
    s32 more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    u32 cp = c & (0x3F >> more);
    for (; more > 0; --more) {
        const u8 n = u8(*s);
        // The unfitting byte is not consumed, since it may begin the next character or be the
        // terminator, which must not be stepped over.
        if ((n & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (n & 0x3F);
        ++s;
    }
    return cp;
}

// Gives -1 for anything but a hexadecimal digit, the terminator included, so the {XXXX} test stops
// before it could read past the end of a text.
s32 hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The two-byte code of a character, 0 when it has none.
u16 wide_code(u32 cp) {
    // Consecutive characters map by their distance from the first: U+3042 gives 82A0. The codes
    // returned here begin with 81, 82 or 83, which keeps them apart from the single Latin-1 bytes
    // A0 to FF.
    if (cp >= 0x3041 && cp <= 0x3093) return u16(0x829F + (cp - 0x3041));
    if (cp >= 0x30A1 && cp <= 0x30F6) {
        // Shift-JIS skips the second byte 7F, so codes from there on move up by one: U+30DF gives
        // 837E, but U+30E0 gives 8380.
        const u32 code = 0x8340 + (cp - 0x30A1);
        return u16(code >= 0x837F ? code + 1 : code);
    }
    if (cp >= 0xFF10 && cp <= 0xFF19) return u16(0x824F + (cp - 0xFF10));
    if (cp >= 0xFF21 && cp <= 0xFF3A) return u16(0x8260 + (cp - 0xFF21));
    if (cp >= 0xFF41 && cp <= 0xFF5A) return u16(0x8281 + (cp - 0xFF41));
    switch (cp) {
    case 0x3000:
        return 0x8140;
    case 0x3001:
        return 0x8141;
    case 0x3002:
        return 0x8142;
    case 0x30FB:
        return 0x8145;
    case 0x30FC:
        return 0x815B;
    case 0x301C:
        return 0x8160;
    case 0xFF01:
        return 0x8149;
    case 0xFF08:
        return 0x8169;
    case 0xFF09:
        return 0x816A;
    case 0xFF1A:
        return 0x8146;
    case 0xFF1F:
        return 0x8148;
    default:
        return 0;
    }
}

// The order of the passes matters: the files' texts first, then the Ultimate name over whatever
// they held, and last the English text into the gaps, which needs the English column finished.
void build() {
    built = true;
    arena_used = 0;
    unconverted_index = -1;
    for (const char*& t : mc_message_table)
        t = nullptr;
    s32 index = 0;
    for (const mc_message_source& m : sources) {
        char* out = arena + arena_used;
        u32 bad = 0;
        if (!mc_text_encode(m.utf8, out, sizeof arena - arena_used, &bad) &&
            unconverted_index < 0) {
            // Only the first incomplete text is remembered; later ones are still converted and
            // entered.
            unconverted_index = index;
            unconverted_char = bad;
        }
        arena_used += u32(std::strlen(out)) + 1;
        // A row outside the table is converted and counted but gets no entry. Of two rows with the
        // same id and language, the later one wins.
        if (m.id >= 0 && m.id < MC_MESSAGE_COUNT && m.language >= 0 &&
            m.language < MC_LANGUAGE_COUNT)
            mc_message_table[m.id * MC_LANGUAGE_COUNT + m.language] = out;
        ++index;
    }
    // The Ultimate course's name is the game's one name of it.
    for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l)
        mc_message_table[MC_MSG_ULTIMATE_NAME * MC_LANGUAGE_COUNT + l] =
            game_run_name(GAME_RUN_ULTIMATE, l);
    // A row a language has not translated shows the English text.
    for (s32 id = 0; id < MC_MESSAGE_COUNT; ++id)
        for (s32 l = 1; l < MC_LANGUAGE_COUNT; ++l)
            if (!mc_message_table[id * MC_LANGUAGE_COUNT + l])
                mc_message_table[id * MC_LANGUAGE_COUNT + l] = mc_message_table[id * MC_LANGUAGE_COUNT];
}

// The Ultimate course's levels by their bit in the record's state word,
// named as the menus name the runs.
struct level_row {
    // Compared as a whole, so 3 names no level although 1 and 2 each do.
    u32 word;
    s32 run;
};
constexpr level_row levels[] = {
    {0, GAME_RUN_BEGINNER},       {1, GAME_RUN_BEGINNER_EXTRA}, {2, GAME_RUN_ADVANCED},
    {4, GAME_RUN_ADVANCED_EXTRA}, {8, GAME_RUN_EXPERT},         {16, GAME_RUN_EXPERT_EXTRA},
    {32, GAME_RUN_MASTER},        {64, GAME_RUN_MASTER_EXTRA},
};

} // namespace

// A character without a code is dropped and the conversion goes on, while lack of room ends the
// text there; both return false. bad_char is written only for a character without a code, so the
// caller should set it beforehand.
bool mc_text_encode(const char* s, char* out, u32 out_size, u32* bad_char) {
    if (out_size == 0) return false;
    u32 n = 0;
    bool whole = true;
    const auto put = [&](u32 byte) {
        if (n + 1 >= out_size) {
            whole = false;
            return false;
        }
        out[n++] = char(byte);
        return true;
    };
    while (*s) {
        if (s[0] == '{' && hex(s[1]) >= 0 && hex(s[2]) >= 0 && hex(s[3]) >= 0 && hex(s[4]) >= 0 &&
            s[5] == '}') {
            // A pair needs two bytes plus the terminator, so it is never split: with out_size 4 it
            // fits at n = 1 but not at n = 2.
            if (n + 2 >= out_size) {
                whole = false;
                break;
            }
            // The code goes out unchecked, high byte first: {8140} gives the bytes 81 and 40.
            put(u32(hex(s[1]) << 4 | hex(s[2])));
            put(u32(hex(s[3]) << 4 | hex(s[4])));
            s += 6;
            continue;
        }
        const u32 cp = next_char(s);
        if (cp < 0x80) {
            if (!put(cp)) break;
        } else if (cp >= 0xA0 && cp <= 0xFF) {
            // Latin-1 characters keep their code point as a single byte, so U+00E9 becomes E9.
            if (!put(cp)) break;
        } else if (const u16 code = wide_code(cp)) {
            if (n + 2 >= out_size) {
                whole = false;
                break;
            }
            put(code >> 8);
            put(code & 0xFF);
        } else {
            // whole is still true only at the first failure, so later characters do not overwrite
            // the reported one.
            if (whole && bad_char) *bad_char = cp;
            whole = false;
        }
    }
    out[n] = 0;
    return whole;
}

void mc_messages_build() {
    if (!built) build();
}

const char* mc_message(s32 id, s32 language) {
    mc_messages_build();
    if (id < 0 || id >= MC_MESSAGE_COUNT) return "";
    if (language < 0 || language >= MC_LANGUAGE_COUNT) language = 0;
    const char* t = mc_message_table[id * MC_LANGUAGE_COUNT + language];
    // The caller gets an empty text instead of null, unlike with mc_level_name.
    return t ? t : "";
}

const char* mc_level_name(u32 word, s32 language) {
    for (const level_row& level : levels)
        if (level.word == word) return game_run_name(level.run, language);
    return nullptr;
}

const mc_message_source* mc_message_sources(s32* count) {
    *count = s32(sizeof sources / sizeof sources[0]);
    return sources;
}

s32 mc_messages_unconverted(u32* bad_char) {
    // Without the build, the initial -1 would look like a complete conversion.
    mc_messages_build();
    if (bad_char) *bad_char = unconverted_char;
    return unconverted_index;
}
