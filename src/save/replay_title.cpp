// The replay save's buffer, comment and stamp. The comment is a course word
// and the floor in the game font's encoding, digits and signs full-width so
// the card browser shows them as the words around them.
#include "save/replay_title.h"

#include "core/os/os.h"
#include "core/util/game_text.h"
#include "platform/ee/ee_rtc.h"
#include "save/creplay.h"
#include "save/mc_files.h"
#include "save/replay_block.h"
#include "save/replay_info.h"

#include <cstdio>
#include <cstring>

namespace {

const char TITLE_SOURCE[] = "memcard_vrk2";

u8* title_buffer;
// The heap the buffer came from, kept because the current heap may have changed by the time the
// buffer is freed; -1 while there is no buffer.
s32 title_heap = -1;

// Course words by language: English, German, French, Spanish, Italian,
// Japanese. The placeholders stand where a language has no word.
struct replay_title_word_tables {
    // The inner index is the language. The extra and course tables take the course first, so
    // course[1][2] is the second course's French word.
    const char* story[6];
    const char* master_extra[6];
    const char* master[6];
    const char* extra[3][6];
    const char* course[3][6];
};
const replay_title_word_tables replay_title_tables = {
    {game_text<"Ｗ．">, "--", "--", "--", "--", game_text<"Ｗ．">},
    {game_text<"Ｍ．Ｅｘ．">, "---", "---", "---", "---", game_text<"たつ.Ｅｘ">},
    {game_text<"　ＭＡ">, "---", "---", "---", "---", game_text<"　たつ">},
    {
        {game_text<"Ｂ．Ｅｘ．">, "---", "---", "---", "---", game_text<"やさ．Ｅｘ">},
        {game_text<"Ａ．Ｅｘ．">, "---.", "---", "---", "---", game_text<"ふつ.Ｅｘ">},
        {game_text<"Ｅ．Ｅｘ．">, "---", "---", "---", "---", game_text<"むず.Ｅｘ">},
    },
    {
        {game_text<"　ＢＥ">, "---", "---", "---", "---", game_text<"　やさ">},
        {game_text<"　ＡＤ">, "FO.", "CO.", "AV.", "Av.", game_text<"　ふつ">},
        {game_text<"　ＥＸ">, "EX.", "EX.", "EX.", "Es.", game_text<"　むず">},
    },
};

// Full-width replacements of "0"-"9", "/" and "-" (two bytes each).
void title_widen(const char* in, char* out, u32 size) {
    // Widening doubles a character's length, so each branch checks its room first and leaves one
    // byte for the closing zero. With a size of 64 the text stops at 63 bytes at the latest, and a
    // two-byte character is never cut in half. The size must be at least 1, since the zero is
    // written in any case.
    u32 n = 0;
    for (const char* p = in; *p; ++p) {
        const u8 c = u8(*p);
        u16 wide = 0;
        // The ten digits are consecutive in this encoding, so "7" becomes 0x824F + 7 = 0x8256.
        if (c >= '0' && c <= '9') wide = u16(0x824F + (c - '0'));
        if (c == '/') wide = 0x815E;
        if (c == '-') wide = 0x817C;
        // A two-byte character of the text itself passes whole.
        const bool lead = c >= 0x81 && c <= 0x9F;
        if (wide) {
            if (n + 2 >= size) break;
            out[n++] = char(wide >> 8);
            out[n++] = char(wide & 0xff);
        } else if (lead && p[1]) {
            // The second byte is taken together with the first. Looked at alone, one in the range
            // 0x81-0x9F would pass for the start of another character and shift the pairing of
            // what follows. A lead byte at the very end goes through the single-byte branch, so
            // the walk cannot step over the closing zero.
            if (n + 2 >= size) break;
            out[n++] = char(c);
            out[n++] = *++p;
        } else {
            if (n + 1 >= size) break;
            out[n++] = char(c);
        }
    }
    out[n] = 0;
}

// Turns a packed decimal byte into its value: 0x59 gives 5 * 10 + 9 = 59.
u8 title_bcd(u8 v) {
    return u8((v >> 4) * 10 + (v & 15));
}

} // namespace

void replay_title_comment(u16 flags, u8 course, u8 floor, s32 language, char* out, u32 size) {
    // A language outside the six columns falls back to English.
    const s32 l = language >= 0 && language < 6 ? language : 0;
    char plain[96];
    if (flags & REPLAY_FLAG_STORY) {
        // World and floor count from 0 in a story replay: course 0, floor 4 reads "1-5" behind the
        // word. The other modes print the floor as it is stored.
        std::snprintf(plain, sizeof plain, "%s%d-%d", replay_title_tables.story[l], course + 1, floor + 1);
    } else {
        const char* word = "";
        // The order decides when several flags are set: the most specific word is tried first, and
        // the plain course word is used only when none of the three is set. A course past the
        // tables gives the bare floor number.
        if (flags & REPLAY_FLAG_MASTER_EXTRA)
            word = replay_title_tables.master_extra[l];
        else if (flags & REPLAY_FLAG_MASTER)
            word = replay_title_tables.master[l];
        else if (flags & REPLAY_FLAG_EXTRA)
            word = course < 3 ? replay_title_tables.extra[course][l] : "";
        else
            word = course < 3 ? replay_title_tables.course[course][l] : "";
        std::snprintf(plain, sizeof plain, "%s%d", word, floor);
    }
    title_widen(plain, out, size);
}

u8* replay_title_build(u8** out_buffer, u32* out_size) {
    // Any pointer from an earlier build is dead from here on, even when this call ends up
    // returning null.
    memcard_rep_buffer_free();
    replay_info head;
    replay_get_info(REPLAY_SLOT_COMPACT, &head);
    // The flag speaks for the head, the pointer for the block whose score is read further down;
    // both must hold before anything is packed.
    if ((head.flags & REPLAY_FLAG_EMPTY) || !creplay_current) {
        if (out_buffer) *out_buffer = nullptr;
        if (out_size) *out_size = 0;
        return nullptr;
    }
    // This size counts the head and the packed replay but not the card header: 1000 packed bytes
    // give 1024, lying at 100-1123 of the buffer. Callers must not take it for the buffer's
    // length.
    const u32 p = creplay_packed_size() + REPLAY_SAVE_HEAD_SIZE;
    const u32 alloc = mc_card_size(p);
    title_heap = OSGetCurrentHeap();
    title_buffer = static_cast<u8*>(OSAllocFromHeap(title_heap, alloc));
    if (!title_buffer) OSPanic(TITLE_SOURCE, __LINE__, "cannot allocate memory\n");
    // Nothing of the heap's old bytes may reach the card.
    std::memset(title_buffer, 0, alloc);
    creplay_pack(title_buffer + MC_HEADER_SIZE + REPLAY_SAVE_HEAD_SIZE);
    // Zero initialisation keeps the reserved fields of the saved head at 0.
    replay_save_head h{};
    h.flags = head.flags;
    h.stage_id = u16(head.stage_id);
    h.course = head.course;
    h.floor = head.floor;
    h.character = head.character;
    // The score gain is not a named field of replay_info, so it comes from the compact replay
    // itself.
    h.score_gain = creplay_current->score_gain;
    std::memcpy(title_buffer + MC_HEADER_SIZE, &h, sizeof h);
    char comment[64];
    replay_title_comment(head.flags, head.course, head.floor, OSGetLanguage(), comment, sizeof comment);
    mc_file_header_set_comment(title_buffer, comment);
    // The buffer stays owned here: callers borrow it until the next build or
    // memcard_rep_buffer_free.
    if (out_buffer) *out_buffer = title_buffer;
    if (out_size) *out_size = p;
    return title_buffer;
}

// Clearing the pointer makes a repeated call harmless, which lets the build call this
// unconditionally.
void memcard_rep_buffer_free() {
    if (title_buffer) OSFreeToHeap(title_heap, title_buffer);
    title_buffer = nullptr;
    title_heap = -1;
}

void mc_date_stamp(u8 stamp[REPLAY_STAMP_SIZE]) {
    std::memset(stamp, 0, REPLAY_STAMP_SIZE);
    const creplay_block* b = creplay_current;
    if (!b) return;
    // The bits add up, so a replay flagged both extra and master gets 2 + 4 = 6.
    if (b->flags & REPLAY_FLAG_STORY) stamp[0] |= 1;
    if (b->flags & REPLAY_FLAG_EXTRA) stamp[0] |= 2;
    if (b->flags & REPLAY_FLAG_MASTER) stamp[0] |= 4;
    if (b->flags & REPLAY_FLAG_MASTER_EXTRA) stamp[0] |= 8;
    stamp[1] = b->course;
    stamp[2] = b->floor;
    stamp[3] = b->character;
    std::memcpy(stamp + 4, &b->stage_id, 2);
    ee_rtc_record clock{};
    ee_rtc_read(&clock);
    stamp[6] = clock.status;
    // The clock's packed decimal becomes a plain number, which the key then prints in hexadecimal:
    // second 0x59 is stored as 59 and shows as "3B". The status and pad bytes are copied
    // unconverted.
    stamp[7] = title_bcd(clock.second);
    stamp[8] = title_bcd(clock.minute);
    stamp[9] = title_bcd(clock.hour);
    stamp[10] = clock.pad;
    stamp[11] = title_bcd(clock.day);
    stamp[12] = title_bcd(clock.month);
    stamp[13] = title_bcd(clock.year);
}

char* replay_key_hex(const u8 stamp[REPLAY_STAMP_SIZE], char text[29]) {
    // Each print writes two digits and a zero that the next pair overwrites, so the text needs all
    // 29 bytes.
    for (u32 i = 0; i < REPLAY_STAMP_SIZE; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", stamp[i]);
    text[28] = 0;
    return text;
}
