// The ultimate data target: a file of any length read into the card-size
// buffer as the kind-3 load does, through the load's CRC and version check;
// when accepted (and again with the check made to pass), its level word
// goes to the run record and every language's screens print its level, and
// the main game takes the record as a run to go on with or refuses it; a
// record it takes is written back as its numbers were held, and taken again
// unchanged.
#include "core/os/language.h"
#include "core/util/crc16.h"
#include "fuzz/fuzz_support.h"
#include "modules/maingame/maingame.h"
#include "save/mc_files.h"
#include "save/mc_messages.h"
#include "save/memcard_screen.h"
#include "stage/course.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile size_t ultimate_sink;

constexpr u16 MSG_ULTIMATE_LEVEL = 125;
constexpr u16 MSG_ULTIMATE_WORD = 70;

void ultimate_load(const std::vector<u8>& file) {
    const mc_file_entry& row = mc_file_table[MC_KIND_ULTIMATE];
    if (mc_file_check(file.data(), u32(file.size()), row.version) != 0) return;
    u8 record[52];
    std::memcpy(record, file.data() + MC_HEADER_SIZE, sizeof record);
    u32 level = 0;
    std::memcpy(&level, record, 4);
    ultimate_record.state = level;
    const s32 saved = language_index;
    for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) {
        language_index = l;
        char text[512];
        memcard_title_text(text, sizeof text, MSG_ULTIMATE_LEVEL, MSG_ULTIMATE_WORD, -1);
        ultimate_sink = ultimate_sink + std::strlen(text) + std::strlen(memcard_level_text(level));
    }
    language_index = saved;
    if (maingame_ultimate_unpack(record, sizeof record)) {
        // Its numbers held to their ranges, the record is written back as
        // taken, and that is taken again unchanged.
        u8 again[MAINGAME_ULTIMATE_BYTES], third[MAINGAME_ULTIMATE_BYTES];
        maingame_ultimate_pack(again);
        if (!maingame_ultimate_unpack(again, sizeof again)) std::abort();
        maingame_ultimate_pack(third);
        if (std::memcmp(again, third, sizeof again) != 0) std::abort();
    }
}

} // namespace

namespace fuzz {

void ultimate_target(const u8* data, size_t size) {
    const u32 card_size = mc_card_size(mc_file_table[MC_KIND_ULTIMATE].data_size);
    std::vector<u8> file(card_size, 0);
    std::memcpy(file.data(), data, size < card_size ? size : card_size);
    ultimate_load(file);
    file[3] = mc_file_table[MC_KIND_ULTIMATE].version;
    const u16 crc = crc16(s32(card_size) - 2, file.data() + 2);
    std::memcpy(file.data(), &crc, 2);
    ultimate_load(file);
}

} // namespace fuzz
