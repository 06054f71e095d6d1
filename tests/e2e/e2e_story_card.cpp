#include "e2e/e2e_story_card.h"

#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "memcard/memcard_writer.h"
#include "save/sysdata.h"
#include "stage/course.h"

#include <vector>

namespace e2e {

bool write_system_card(const std::filesystem::path& cards, const std::function<void()>& change,
                       std::string* why) {
    // The records a booted game starts from, gathered as the title's first
    // save gathers them.
    ranking_reset_scores();
    ranking_init();
    course_played_clear();
    story_progress_clear();
    otakara_init();
    settings_init();
    change();
    sysdata_gather();
    const std::vector<u8> image(sysdata, sysdata + SYSDATA_SIZE);
    // The records this process holds go back to a booted game's.
    story_progress_clear();
    settings_init();
    otakara_init();
    const std::string card = (cards / "card0").string();
    memcard_save save;
    save.kind = 0;
    save.data = image;
    return memcard_write_card(card, 8192, true, why) && memcard_write_save(card, save, nullptr, why);
}

bool write_story_card(const std::filesystem::path& cards, int worlds_done,
                      std::initializer_list<int> entries, std::string* why) {
    return write_system_card(
        cards,
        [&] {
            for (int w = 0; w < worlds_done && w < STORY_WORLDS; ++w)
                for (int e = 0; e < STORY_WORLD_ENTRIES; ++e) {
                    const int bit = w * STORY_WORLD_ENTRIES + e;
                    story_progress[bit / 8] |= u8(1u << (bit % 8));
                }
            for (int e : entries) {
                const int bit = worlds_done * STORY_WORLD_ENTRIES + e;
                story_progress[bit / 8] |= u8(1u << (bit % 8));
            }
        },
        why);
}

} // namespace e2e
