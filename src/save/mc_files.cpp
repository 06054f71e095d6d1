/*
 * Builds and checks, in the caller's memory, the byte images and names that a save needs; no card
 * access happens here. A data file starts as a zeroed buffer of mc_card_size bytes: the data goes
 * behind the header, then the comment is written, and mc_file_header_fill comes last because its
 * CRC covers both. On loading, mc_file_check tests the same bytes. For icon.sys, icon_sys_init
 * must run first, as it clears the buffer, and the texts follow in ascending field order.
 */
#include "save/mc_files.h"

#include "core/disc/file_request.h"
#include "core/os/os.h"
#include "core/util/crc16.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "platform/disc/disc_path.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The rows stand in kind order because the kind is the index. The sizes leave out the header:
// 11468 data bytes take 16384 on the card, while 6128 and 52 take 8192 each.
const mc_file_entry mc_file_table[MC_KIND_COUNT] = {
    {"KOVIR-000000QKSYSTEM", MC_KIND_SYSTEM, "gamedata.ico", 4, 67, 11468},
    {"KOVIR-000000DEBUG", MC_KIND_DEBUG, "gamedata.ico", 0, 68, 6128},
    {"KOVIR-000000", MC_KIND_REPLAY, "replay.ico", 1, 69, 0},
    {"KOVIR-000000ULTIMATE", MC_KIND_ULTIMATE, "ultimate.ico", 0, 70, 52},
};

namespace {

// Copies a text into a field of size bytes, cut so that it ends inside it.
void copy_field(char* field, size_t size, const char* text) {
    // One byte is kept for the terminator, so size must be at least 1. A null text gives an empty
    // field, and bytes behind the terminator stay as they were.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text, n);
    field[n] = 0;
}

void put_u32(u8* at, u32 v) {
    std::memcpy(at, &v, 4);
}

void put_f32(u8* at, f32 v) {
    std::memcpy(at, &v, 4);
}

// Copies a zero-terminated text from offset at up to next (a full field is
// allowed) and forces a zero at next, the start of the following field.
void icon_sys_set(u8* buffer, u32 at, u32 next, const char* text) {
    // A text that fills the field has no terminator of its own and ends at the zero put at next.
    // That zero is the first byte of the following field, so setting the title after the list icon
    // name would blank that name.
    const size_t n = text ? strnlen(text, next - at) : 0;
    std::memcpy(buffer + at, text, n);
    if (at + n < next) buffer[at + n] = 0;
    buffer[next] = 0;
}

// The titles' first line in English and Japanese: 16 full-width characters.
constexpr const char* title_en = game_text<"　ｋｏｖｉｒ　　　　　　　　　　">;
constexpr const char* title_ja = game_text<"ｋｏｖｉｒ　　　　　　　　　　　">;

// The English and Japanese first lines are 16 characters long to match the line break that
// icon_sys_init sets.
const char* const icon_titles[MC_KIND_COUNT][6] = {
    {game_text<"　ｋｏｖｉｒ　　　　　　　　　　ＧａｍｅＤａｔａ">, game_text<"ＧＲＥ">,
     game_text<"ＦＲＡ">, game_text<"ＳＰＡ">, game_text<"ＩＴＡ">,
     game_text<"ｋｏｖｉｒ　　　　　　　　　　　ゲームデータ">},
    {"", "", "", "", "", ""},
    {game_text<"　ｋｏｖｉｒ　　　　　　　　　　Ｒｅｐｌａｙ">, game_text<"ＧＲＥ">,
     game_text<"ＦＲＡ">, game_text<"ＳＰＡ">, game_text<"ＩＴＡ">,
     game_text<"ｋｏｖｉｒ　　　　　　　　　　　リプレイ">},
    {game_text<"　ｋｏｖｉｒ　　　　　　　　　　ＵｌｔｉｍａｔｅＤａｔａ">, game_text<"ＧＲＥ">,
     game_text<"ＦＲＡ">, game_text<"ＳＰＡ">, game_text<"ＩＴＡ">,
     game_text<"ｋｏｖｉｒ　　　　　　　　　　　てつじんデータ">},
};

const char* const kind_names[MC_KIND_COUNT][6] = {
    {"Game", "Spiel", "Jeu", "Juego", "Gioco", game_text<"ゲーム">},
    {"Debug", "Debug", game_text<"Débogage">, game_text<"Depuración">, "Debug",
     game_text<"デバッグ">},
    {"Replay", "Wiederholung", "Rediffusion", game_text<"Repetición">, "Replay",
     game_text<"リプレイ">},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, // the run's own name
};

const char* const data_words[6] = {"Data",  "Daten", game_text<"données">,
                                   "datos", "dati",  game_text<"データ">};

s32 language_index() {
    // An unexpected language number becomes 0, English, which keeps the index inside the six-entry
    // tables.
    const s32 l = OSGetLanguage();
    return l >= 0 && l < 6 ? l : 0;
}

} // namespace

u32 mc_card_size(u32 data_size) {
    // Adding 8191 and clearing the low 13 bits rounds up: 8092 data bytes plus the header fill
    // 8192 exactly, 8093 take 16384, and no data still takes 8192.
    return (data_size + MC_HEADER_SIZE + 8191) & ~8191u;
}

void mc_file_header_fill(u8* file, u32 card_size, u8 kind, u8 version) {
    file[2] = kind;
    file[3] = version;
    std::memset(file + 4, 0, 32);
    std::memcpy(file + 4, MC_FILE_TITLE, sizeof MC_FILE_TITLE - 1);
    // The CRC starts at byte 2 so that it does not cover itself. Changing the comment, the data or
    // the padding after this point makes the stored value stale.
    const u16 crc = crc16(s32(card_size) - 2, file + 2);
    std::memcpy(file, &crc, 2);
}

void mc_file_header_set_comment(u8* file, const char* comment) {
    // The whole zero-padded field is copied, so a short comment leaves nothing of an earlier
    // longer one.
    char field[64] = {};
    copy_field(field, sizeof field, comment);
    std::memcpy(file + 36, field, sizeof field);
}

s32 mc_file_check(const u8* file, u32 card_size, u8 version) {
    if (!file || card_size < MC_HEADER_SIZE) return MC_DAMAGED;
    u16 stored;
    std::memcpy(&stored, file, 2);
    if (stored != crc16(s32(card_size) - 2, file + 2)) return MC_DAMAGED;
    // The kind byte is covered by the CRC but not compared with an expected kind.
    return file[3] == version ? 0 : MC_DAMAGED;
}

void icon_sys_init(u8* b) {
    std::memset(b, 0, ICON_SYS_SIZE);
    std::memcpy(b, ICON_SYS_MAGIC, 4);
    icon_sys_set_line_break(b, 16);
    put_u32(b + 12, 128);
    const u32 corners[4][4] = {
        {128, 0, 0, 128}, {0, 128, 0, 128}, {0, 0, 128, 128}, {128, 128, 128, 128}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            put_u32(b + 16 + 16 * c + 4 * i, corners[c][i]);
    // Three equal components of 1/sqrt(3) make a vector of length 1.
    const f32 unit = 1.0f / std::sqrt(3.0f);
    for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < 3; ++i)
            put_f32(b + 80 + 16 * l + 4 * i, unit);
        put_f32(b + 80 + 16 * l + 12, 0.0f);
        for (int i = 0; i < 3; ++i)
            put_f32(b + 128 + 16 * l + 4 * i, 0.5f);
        put_f32(b + 128 + 16 * l + 12, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
        put_f32(b + 176 + 4 * i, 0.3f);
    put_f32(b + 188, 1.0f);
}

void icon_sys_set_title(u8* b, const char* text) {
    icon_sys_set(b, 192, 260, text);
}

void icon_sys_set_list_icon(u8* b, const char* name) {
    icon_sys_set(b, 260, 324, name);
}

void icon_sys_set_copy_icon(u8* b, const char* name) {
    icon_sys_set(b, 324, 388, name);
}

void icon_sys_set_delete_icon(u8* b, const char* name) {
    icon_sys_set(b, 388, 452, name);
}

void icon_sys_set_line_break(u8* b, s32 n) {
    if (n < 1 || n > 16) n = 16;
    // The offset counts bytes, two for each full-width character, so 16 characters give 32.
    const u16 offset = u16(2 * n);
    std::memcpy(b + 6, &offset, 2);
}

const char* mc_icon_title(s32 kind, s32 language) {
    if (kind < 0 || kind >= MC_KIND_COUNT) return "";
    if (language < 0 || language >= 6) language = 0;
    return icon_titles[kind][language];
}

void mc_rep_build(u8 out[MC_REP_SIZE], const char key[28]) {
    // The key is taken as 28 raw bytes and needs no terminator; the CRC follows directly at byte
    // 28.
    std::memcpy(out, key, 28);
    const u16 crc = crc16(28, out);
    std::memcpy(out + 28, &crc, 2);
}

bool mc_rep_check(const u8 rep[MC_REP_SIZE]) {
    u16 stored;
    std::memcpy(&stored, rep + 28, 2);
    return stored == crc16(28, rep);
}

void mc_replay_dir_name(u8 stamp[14], char out[32]) {
    u32 value;
    if (stamp[6] != 0) {
        // Only the upper 16 bits of the tick are kept, so such a name has at least four zeros
        // after the prefix. The status byte lies in the cleared range, so the 5 must be written
        // after the memset.
        value = u32(OSGetTick()) >> 16;
        std::memset(stamp + 6, 0, 8);
        stamp[6] = 5;
    } else {
        // The fields are ORed unmasked: a wide one spills into the next.
        value = u32(stamp[13]) | u32(stamp[12]) << 6 | u32(stamp[11]) << 10 | u32(stamp[9]) << 15 |
                u32(stamp[8]) << 20 | u32(stamp[7]) << 26;
    }
    std::snprintf(out, 32, "%s%08X", MC_DIR_PREFIX, value);
}

const char* memcard_kind_name(s32 kind, s32 language) {
    if (kind < 0 || kind >= MC_KIND_COUNT) kind = 0;
    if (language < 0 || language >= 6) language = 0;
    // This must come before the lookup, as the table row of this kind holds null pointers.
    if (kind == MC_KIND_ULTIMATE) return game_run_name(GAME_RUN_ULTIMATE, language);
    return kind_names[kind][language];
}

void memcard_file_title(s32 kind, char out[32]) {
    const s32 language = language_index();
    std::snprintf(out, 32, "%s %s", memcard_kind_name(kind, language), data_words[language]);
}

void memcard_icon_path(s32 kind, char out[64]) {
    if (kind < 0 || kind >= MC_KIND_COUNT) kind = 0;
    std::snprintf(out, 64, "KOVIR\\data\\memcard\\%s", mc_file_table[kind].icon);
}

void memcard_icon_preload(s32 kind) {
    // The replay row has size 0 and is skipped. A kind out of range is dropped here, whereas
    // memcard_icon_path would turn it into kind 0.
    if (kind < 0 || kind >= MC_KIND_COUNT || mc_file_table[kind].data_size == 0) return;
    char path[64];
    memcard_icon_path(kind, path);
    OSReport("memcard icon read ahead: %s\n", disc_path_shown(path).c_str());
    file_request_by_path(path);
}
