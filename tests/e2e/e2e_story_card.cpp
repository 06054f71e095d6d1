#include "e2e/e2e_story_card.h"

#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "memcard/memcard_story.h"
#include "save/mc_files.h"
#include "save/sysdata.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace e2e {

namespace {

// The writers gather the card from this process's game records (the
// story's progress, the settings, the system image) and put them back after:
// two threads writing cards at once mix their records, and the card then
// holds another's progress, or none, now and then. Tests write their cards
// on the test's own thread, before the runs they start beside it.
bool on_the_test_thread(std::string* why) {
    if (gettid() == getpid()) return true;
    *why = "a card is written from another thread than the test's: the writer uses the game's "
           "records of this process";
    ADD_FAILURE() << *why;
    return false;
}

} // namespace

std::vector<u8> card_system_file(const std::filesystem::path& cards) {
    const char* sys = mc_file_table[MC_KIND_SYSTEM].dir;
    std::ifstream in(cards / "card0" / sys / sys, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool load_card_rankings(const std::filesystem::path& cards) {
    const std::vector<u8> bytes = card_system_file(cards);
    if (bytes.size() != mc_card_size(SYSDATA_SIZE)) {
        ADD_FAILURE() << "the card's system file holds " << bytes.size() << " bytes";
        return false;
    }
    const s32 check =
        mc_file_check(bytes.data(), u32(bytes.size()), mc_file_table[MC_KIND_SYSTEM].version);
    if (check != 0) {
        ADD_FAILURE() << "the card's system file does not load: " << check;
        return false;
    }
    ranking_init();
    ranking_load_from(bytes.data() + MC_HEADER_SIZE);
    return true;
}

card_numbers card_numbers_on(const std::filesystem::path& cards) {
    const std::vector<u8> file = card_system_file(cards);
    card_numbers n;
    if (file.size() != mc_card_size(SYSDATA_SIZE)) {
        ADD_FAILURE() << "no system file on the card";
        return n;
    }
    otakara_record r{};
    std::memcpy(&r, file.data() + MC_HEADER_SIZE + OTAKARA_SAVE_OFFSET, sizeof r);
    n.points = r.points;
    n.last = r.last_points;
    n.courses = r.courses;
    std::memcpy(&n.games, file.data() + MC_HEADER_SIZE + OTAKARA_GAMES_OFFSET, sizeof n.games);
    return n;
}

bool write_system_card(const std::filesystem::path& cards, const std::function<void()>& change,
                       std::string* why) {
    if (!on_the_test_thread(why)) return false;
    return memcard_write_system_card((cards / "card0").string(), change, why);
}

bool write_story_card(const std::filesystem::path& cards, int worlds_done,
                      std::initializer_list<int> entries, std::string* why, int points) {
    if (!on_the_test_thread(why)) return false;
    return memcard_write_story_card((cards / "card0").string(), worlds_done,
                                    std::vector<int>(entries), why, points);
}

bool write_ultimate_card(const std::filesystem::path& cards, int bananas, std::string* why) {
    if (!on_the_test_thread(why)) return false;
    return memcard_write_ultimate_card((cards / "card0").string(), bananas, why);
}

} // namespace e2e
