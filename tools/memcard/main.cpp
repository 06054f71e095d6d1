// kovir-memcard: writes a memory card for a road that starts late: the
// folder given to the game's --card, its slot-1 card holding the game's
// system save with a story under way or play points earned, or with an
// Ultimate run saved on its way; or a card not formatted yet, or one smaller
// than a whole card, so that little room is left beside the save.
#include "game/game_hooks.h"
#include "memcard/memcard_story.h"
#include "platform/host/host_card_files.h"
#include "platform/host/host_number_option.h"
#include "platform/stop/ee_printable.h"
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_store.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "kovir-memcard: %s\n", ee_printable(why).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes a kovir memory card holding the game's save with a story under way."};
    std::string cards;
    int worlds = 0;
    std::vector<int> entries;
    app.add_option("cards", cards, "the folder the game's --card takes (its card0 is written)")
        ->required();
    CLI::Option* story = app.add_option("--story", worlds, "the story's worlds complete (0-10)")
                             ->transform(host_number_option(0, 10));
    CLI::Option* entry_list =
        app.add_option("--entries", entries,
                       "the entries cleared of the next world (its first is 0)")
            ->delimiter(',')
            ->transform(host_number_option(0, 19));
    int points = 0;
    CLI::Option* points_option =
        app.add_option("--points", points, "the play points held (0-99999)")
            ->transform(host_number_option(0, 99999));
    int ultimate_bananas = -1;
    app.add_option("--ultimate-bananas", ultimate_bananas,
                   "instead of a story: the three courses cleared and an Ultimate run saved "
                   "after its first section, with this many bananas (0-99); it cannot be given "
                   "with --story, --entries or --points")
        ->transform(host_number_option(0, 99))
        ->excludes(story)
        ->excludes(entry_list)
        ->excludes(points_option);
    u32 clusters = MC_STORE_CLUSTERS;
    app.add_option("--clusters", clusters,
                   "the card's size in 1-KB clusters (a smaller card has less room left)")
        ->transform(host_number_option(1, MC_STORE_CLUSTERS));
    bool unformatted = false;
    app.add_flag("--unformatted", unformatted,
                 "instead of a save: a card not formatted yet, with nothing on it")
        ->excludes("--story")
        ->excludes("--entries")
        ->excludes("--points")
        ->excludes("--ultimate-bananas");
    CLI11_PARSE(app, argc, argv);
    // A write past a file size limit (ulimit -f) fails, and is said as a
    // full disk's is, rather than killing the writer with no word.
    std::signal(SIGXFSZ, SIG_IGN);

    // The card folder is made as the game makes it, and held by the lock a
    // running game holds on it: a game playing on the card keeps its own
    // picture of it and its next save would undo what is written here.
    const std::string card = (std::filesystem::path(cards) / "card0").string();
    std::error_code made;
    std::filesystem::create_directories(cards, made);
    std::error_code looked;
    if (!std::filesystem::is_directory(cards, looked))
        return refuse(host_card_exists(cards)
                          ? cards + " is " + host_card_what(cards) + ", not a folder"
                          : "cannot make " + cards + ": " + made.message());
    if (int e = host_card_mkdir(card)) {
        if (e == ENOTDIR && host_card_exists(card))
            return refuse(card + " is " + host_card_what(card) + ", not a plain folder");
        return refuse("cannot make " + card + ": " + std::strerror(e));
    }
    const int lock = host_card_lock(card);
    if (lock < 0) {
        if (errno == EWOULDBLOCK)
            return refuse(card + " is in use by a running kovir, whose next save would undo what "
                                 "is written; nothing is written: close the game first");
        return refuse("cannot lock " + card + ": " + std::strerror(errno));
    }

    // The save image is gathered from the records as the game gathers it.
    game_hooks_install();
    std::string why;
    const bool written =
        unformatted ? memcard_write_card(card, clusters, false, &why)
        : (ultimate_bananas >= 0 ? memcard_write_ultimate_card(card, ultimate_bananas, &why)
                                 : memcard_write_story_card(card, worlds, entries, &why, points)) &&
              // The marker written again with the card's size.
              (clusters == MC_STORE_CLUSTERS || memcard_write_card(card, clusters, true, &why));
    host_card_unlock(lock);
    return written ? 0 : refuse(why);
}
