#include "e2e/e2e_story_card.h"

#include "memcard/memcard_story.h"

namespace e2e {

bool write_system_card(const std::filesystem::path& cards, const std::function<void()>& change,
                       std::string* why) {
    return memcard_write_system_card((cards / "card0").string(), change, why);
}

bool write_story_card(const std::filesystem::path& cards, int worlds_done,
                      std::initializer_list<int> entries, std::string* why) {
    return memcard_write_story_card((cards / "card0").string(), worlds_done,
                                    std::vector<int>(entries), why);
}

} // namespace e2e
