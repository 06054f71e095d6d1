// The save files' formats: header and CRC, card sizes, icon.sys, REP, replay
// folder names and the system data's comment.
#include "core/os/os.h"
#include "core/util/crc16.h"
#include "platform/ee/ee_config.h"
#include "save/mc_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copying the bytes out avoids an unaligned or aliased read, since the buffers are plain u8
// arrays. The result is in the host's byte order, so the expected values hold on a little-endian
// machine.
u32 u32_at(const u8* b, u32 at) {
    u32 v;
    std::memcpy(&v, b + at, 4);
    return v;
}

f32 f32_at(const u8* b, u32 at) {
    f32 v;
    std::memcpy(&v, b + at, 4);
    return v;
}

TEST(CardFormats, CrcOfTheHeaderCoversThePadding) {
    // 0xD64E is the standard check value of the CRC with polynomial 0x1021 that starts at 0xFFFF
    // and is inverted at the end. That inversion is also why an empty run gives 0.
    EXPECT_EQ(crc16(9, reinterpret_cast<const u8*>("123456789")), 0xD64E);
    EXPECT_EQ(crc16(0, nullptr), 0);
    const u32 size = mc_card_size(11468);
    std::vector<u8> file(size, 0);
    mc_file_header_fill(file.data(), size, 0, 4);
    // The CRC runs from byte 2 to the end of the card-sized file, so everything the header fill
    // wrote there is cleared to get a pure run of zeros.
    file[2] = 0; // bytes 2 onwards all zero
    file[3] = 0;
    std::memset(file.data() + 4, 0, 32);
    const u16 zeros = crc16(s32(size) - 2, file.data() + 2);
    EXPECT_NE(zeros, 0);
    EXPECT_NE(zeros, 0xFFFF);
    // The last byte lies far beyond header and data (100 + 11468 = 11568 of 16384), so a changed
    // sum proves the padding is covered too.
    file[size - 1] = 1;
    EXPECT_NE(crc16(s32(size) - 2, file.data() + 2), zeros);
}

TEST(CardFormats, TheLoadCheckWantsTheCrcAndTheVersion) {
    const u32 size = mc_card_size(mc_file_table[0].data_size);
    std::vector<u8> file(size, 0);
    mc_file_header_set_comment(file.data(), "Game Data");
    file[MC_HEADER_SIZE + 10] = 0x5A;
    mc_file_header_fill(file.data(), size, 0, mc_file_table[0].version);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 4)), "kovir");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 36)), "Game Data");
    EXPECT_EQ(mc_file_check(file.data(), size, 4), 0);
    // The CRC is right here; the version alone refuses the file. Raising a version in the table
    // therefore turns away the saves already written.
    EXPECT_EQ(mc_file_check(file.data(), size, 3), MC_DAMAGED);
    // Version 3 with a right CRC is still damaged.
    mc_file_header_fill(file.data(), size, 0, 3);
    EXPECT_EQ(mc_file_check(file.data(), size, 4), MC_DAMAGED);
    mc_file_header_fill(file.data(), size, 0, 4);
    file[size - 1] ^= 1;
    EXPECT_EQ(mc_file_check(file.data(), size, 4), MC_DAMAGED);
    EXPECT_EQ(mc_file_check(file.data(), 50, 4), MC_DAMAGED);
}

TEST(CardFormats, CardSizesRoundHeaderAndDataUpTo8K) {
    const struct {
        // The header takes 100 bytes: 16284 + 100 fills two 8192-byte blocks exactly and one byte
        // more needs a third. With no data the header still takes a whole block.
        u32 data, card;
    } table[] = {{11468, 16384}, {6128, 8192},   {52, 8192},
                 {16284, 16384}, {16285, 24576}, {0, 8192}};
    for (const auto& row : table)
        EXPECT_EQ(mc_card_size(row.data), row.card) << row.data;
}

TEST(CardFormats, TheFileTableNamesOurFolders) {
    // The table is indexed by save kind, so the order of its rows matters as much as the names; a
    // renamed folder would leave existing saves unfound.
    EXPECT_STREQ(mc_file_table[0].dir, "KOVIR-000000QKSYSTEM");
    EXPECT_STREQ(mc_file_table[1].dir, "KOVIR-000000DEBUG");
    EXPECT_STREQ(mc_file_table[2].dir, "KOVIR-000000");
    EXPECT_STREQ(mc_file_table[3].dir, "KOVIR-000000ULTIMATE");
    EXPECT_STREQ(mc_file_table[2].icon, "replay.ico");
    EXPECT_EQ(mc_file_table[0].version, 4);
    EXPECT_EQ(mc_file_table[2].version, 1);
}

TEST(CardFormats, IconSysAsWrittenByHand) {
    u8 b[ICON_SYS_SIZE];
    // The non-zero fill shows that the init writes its zeros itself and does not rely on a cleared
    // buffer.
    std::memset(b, 0xEE, sizeof b);
    icon_sys_init(b);
    EXPECT_EQ(std::memcmp(b, "KVIC", 4), 0);
    EXPECT_EQ(b[4] | b[5] << 8, 0);
    EXPECT_EQ(b[6] | b[7] << 8, 32);
    EXPECT_EQ(u32_at(b, 8), 0u);
    EXPECT_EQ(u32_at(b, 12), 128u);
    const u32 corners[16] = {128, 0, 0, 128, 0, 128, 0, 128, 0, 0, 128, 128, 128, 128, 128, 128};
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(u32_at(b, 16 + 4 * i), corners[i]) << i;
    for (u32 l = 0; l < 3; ++l) {
        for (u32 i = 0; i < 3; ++i) {
            // Three lights of four floats each: directions from 80, colours from 128. 0.57735026
            // is 1/√3, which gives a direction with three equal parts unit length.
            EXPECT_FLOAT_EQ(f32_at(b, 80 + 16 * l + 4 * i), 0.57735026f);
            EXPECT_FLOAT_EQ(f32_at(b, 128 + 16 * l + 4 * i), 0.5f);
        }
        EXPECT_EQ(f32_at(b, 80 + 16 * l + 12), 0.0f);
        EXPECT_EQ(f32_at(b, 128 + 16 * l + 12), 1.0f);
    }
    EXPECT_FLOAT_EQ(f32_at(b, 176), 0.3f);
    EXPECT_EQ(f32_at(b, 188), 1.0f);
    for (u32 i = 192; i < ICON_SYS_SIZE; ++i)
        ASSERT_EQ(b[i], 0) << i;
    icon_sys_set_list_icon(b, "gamedata.ico");
    EXPECT_STREQ(reinterpret_cast<char*>(b + 260), "gamedata.ico");
}

TEST(CardFormats, LineBreakSetter) {
    // The stored value is a byte offset, two bytes per full-width character: 8 gives 16. Outside 1
    // to 16 the setter falls back to 32 instead of clamping, so 0 gives 32, not 2.
    const struct {
        s32 n;
        u16 stored;
    } table[] = {{0, 32}, {-1, 32}, {17, 32}, {1, 2}, {16, 32}, {8, 16}};
    u8 b[ICON_SYS_SIZE];
    icon_sys_init(b);
    for (const auto& row : table) {
        icon_sys_set_line_break(b, row.n);
        EXPECT_EQ(b[6] | b[7] << 8, row.stored) << row.n;
    }
}

TEST(CardFormats, AFullTitleIsStillTerminatedAndALongerOneIsCut) {
    u8 b[ICON_SYS_SIZE];
    icon_sys_init(b);
    icon_sys_set_list_icon(b, "replay.ico");
    const std::string full(68, 'T');
    // The title starts at 192, so 68 characters put the terminator on byte 260, the first of the
    // list icon's name. The icon must be set after such a title or its name is lost.
    icon_sys_set_title(b, full.c_str());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 192)), full); // ends at 260
    EXPECT_EQ(b[260], 0);
    icon_sys_set_list_icon(b, std::string(80, 'L').c_str());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 260)).size(), 64u);
    EXPECT_EQ(b[324], 0);
    // The same rule at the next field: the name starts at 388, and 64 characters put the
    // terminator at 452.
    icon_sys_set_delete_icon(b, std::string(80, 'D').c_str());
    EXPECT_EQ(b[452], 0);
}

TEST(CardFormats, ReplayFolderNameFromTheStamp) {
    u8 stamp[14] = {};
    stamp[7] = 10; // second
    stamp[8] = 9;
    stamp[9] = 8;
    stamp[11] = 7; // day
    stamp[12] = 6;
    stamp[13] = 5;
    char name[32];
    mc_replay_dir_name(stamp, name);
    // The eight hex digits pack second, minute, hour, day, month and year from the top, shifted by
    // 26, 20, 15, 10, 6 and 0. Here 10<<26 is 0x28000000, 9<<20 is 0x900000, 8<<15 is 0x40000,
    // 7<<10 is 0x1C00, 6<<6 is 0x180, and the year adds 5.
    EXPECT_STREQ(name, "KOVIR-00000028941D85");
    // The year has six bits, up to 63; 99 is 0x63, whose bit 6 lands in the month: 0x180 with 0x63
    // gives 0x1E3.
    stamp[13] = 99; // spills into the month's lowest bit
    mc_replay_dir_name(stamp, name);
    EXPECT_STREQ(name, "KOVIR-00000028941DE3");
    // A failed clock read: named from the timer, the clock bytes cleared.
    stamp[6] = 1;
    mc_replay_dir_name(stamp, name);
    EXPECT_EQ(std::string(name).substr(0, 12), "KOVIR-000000");
    EXPECT_EQ(std::strlen(name), 20u);
    // The call rewrites the caller's stamp, so a key made from it afterwards differs from one made
    // before.
    EXPECT_EQ(stamp[6], 5);
    for (int i = 7; i < 14; ++i)
        EXPECT_EQ(stamp[i], 0) << i;
}

TEST(CardFormats, RepHoldsTheKeyAndItsCrc) {
    const char key[] = "0000000000000A0B0C0D0E0F1011";
    u8 rep[MC_REP_SIZE];
    mc_rep_build(rep, key);
    EXPECT_EQ(std::memcmp(rep, key, 28), 0);
    EXPECT_EQ(rep[28] | rep[29] << 8, crc16(28, reinterpret_cast<const u8*>(key)));
    EXPECT_TRUE(mc_rep_check(rep));
    // One flipped bit in the key without a new CRC must fail the check.
    rep[5] ^= 1;
    EXPECT_FALSE(mc_rep_check(rep));
}

TEST(CardFormats, TheSystemDataCommentInEachLanguage) {
    // The French literal is split because the "e" after \xE9 is a hex digit and would be read as
    // part of the escape.
    const char* want[6] = {"Game Data",
                           "Spiel Daten",
                           ("Jeu donn\xE9"
                            "es"),
                           "Juego datos",
                           "Gioco dati",
                           "\x83\x51\x81\x5B\x83\x80 \x83\x66\x81\x5B\x83\x5E"};
    for (int l = 0; l < 6; ++l) {
        ee_config_set_language(l);
        char out[32];
        memcard_file_title(0, out);
        EXPECT_STREQ(out, want[l]) << l;
    }
    // The language setting outlives the loop, so it is put back before the replay title is
    // compared in English.
    ee_config_set_language(0);
    char out[32];
    memcard_file_title(2, out);
    EXPECT_STREQ(out, "Replay Data");
}

TEST(CardFormats, IconTitlesPutTheKindTextOnTheSecondLine) {
    const std::string en = mc_icon_title(MC_KIND_SYSTEM, 0);
    // The first line is filled up to 32 bytes, the default line break of icon.sys, so the kind
    // text starts the second line.
    EXPECT_EQ(en.size(), 32u + 16u);
    EXPECT_EQ(en.substr(0, 2), "\x81\x40");          // a full-width space first
    EXPECT_EQ(en.substr(32, 4), "\x82\x66\x82\x81"); // "Ｇａ"
    EXPECT_EQ(std::string(mc_icon_title(MC_KIND_REPLAY, 0)).size(), 44u); // the number at 44
    EXPECT_EQ(std::string(mc_icon_title(MC_KIND_REPLAY, 1)), "\x82\x66\x82\x71\x82\x64");
    EXPECT_STREQ(mc_icon_title(MC_KIND_DEBUG, 0), "");
}

} // namespace
