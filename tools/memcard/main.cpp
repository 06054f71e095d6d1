// kovir-memcard: writes a memory card for a road that starts late: the
// folder given to the game's --card, its slot-1 card holding the game's
// system save with a story under way or play points earned, or with an
// Ultimate run saved on its way; or a card not formatted yet, or one smaller
// than a whole card, so that little room is left beside the save.
#include "game/game_hooks.h"
#include "memcard/memcard_story.h"
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_store.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    CLI::App app{"Writes a kovir memory card holding the game's save with a story under way."};
    std::string cards;
    int worlds = 0;
    std::vector<int> entries;
    app.add_option("cards", cards, "the folder the game's --card takes (its card0 is written)")
        ->required();
    app.add_option("--story", worlds, "the story's worlds complete (0-10)")
        ->check(CLI::Range(0, 10));
    app.add_option("--entries", entries, "the entries cleared of the next world (its first is 0)")
        ->delimiter(',')
        ->check(CLI::Range(0, 19));
    int points = 0;
    app.add_option("--points", points, "the play points held (0-99999)")
        ->check(CLI::Range(0, 99999));
    int ultimate_bananas = -1;
    app.add_option("--ultimate-bananas", ultimate_bananas,
                   "instead of a story: the three courses cleared and an Ultimate run saved "
                   "after its first section, with this many bananas (0-99)")
        ->check(CLI::Range(0, 99));
    u32 clusters = MC_STORE_CLUSTERS;
    app.add_option("--clusters", clusters,
                   "the card's size in 1-KB clusters (a smaller card has less room left)")
        ->check(CLI::Range(u32(1), MC_STORE_CLUSTERS));
    bool unformatted = false;
    app.add_flag("--unformatted", unformatted,
                 "instead of a save: a card not formatted yet, with nothing on it")
        ->excludes("--story")
        ->excludes("--entries")
        ->excludes("--points")
        ->excludes("--ultimate-bananas");
    CLI11_PARSE(app, argc, argv);

    // The save image is gathered from the records as the game gathers it.
    game_hooks_install();
    std::string why;
    const std::string card = (std::filesystem::path(cards) / "card0").string();
    const bool written =
        unformatted ? memcard_write_card(card, clusters, false, &why)
        : (ultimate_bananas >= 0 ? memcard_write_ultimate_card(card, ultimate_bananas, &why)
                                 : memcard_write_story_card(card, worlds, entries, &why, points)) &&
              // The marker written again with the card's size.
              (clusters == MC_STORE_CLUSTERS || memcard_write_card(card, clusters, true, &why));
    if (!written) {
        std::fprintf(stderr, "kovir-memcard: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
