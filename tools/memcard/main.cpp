// kovir-memcard: writes a memory card for a road that starts late: the
// folder given to the game's --card, its slot-1 card holding the game's
// system save with a story under way or play points earned, or with an
// Ultimate run saved on its way; or a card not formatted yet, or one smaller
// than a whole card, so that little room is left beside the save. It writes
// through the game's own card store, so it writes only where and what the
// game would.
#include "game/game_hooks.h"
#include "memcard/memcard_put.h"
#include "memcard/memcard_story.h"
#include "platform/host/host_card_files.h"
#include "platform/host/host_list_option.h"
#include "platform/host/host_number_option.h"
#include "platform/memcard/mc_store.h"
#include "platform/stop/ee_printable.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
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
    std::vector<std::string> entry_words;
    app.add_option("cards", cards, "the folder the game's --card takes (its card0 is written)")
        ->required();
    CLI::Option* story = app.add_option("--story", worlds, "the story's worlds complete (0-10)")
                             ->transform(host_number_option(0, 10));
    CLI::Option* entry_list =
        app.add_option("--entries", entry_words,
                       "the entries cleared of the next world (its first is 0), separated by "
                       "commas; an empty item (1,,2) is refused")
            ->type_name("N[,N...]")
            ->check(host_list_option(
                "names no entry: give entry numbers 0-19 separated by commas",
                [](const std::string& word) { return host_number_read(word, 0, 19); }));
    int points = 0;
    CLI::Option* points_option =
        app.add_option("--points", points, "the play points held (0-99999)")
            ->transform(host_number_option(0, 99999));
    std::vector<std::string> cleared_words;
    CLI::Option* cleared_list =
        app.add_option("--cleared", cleared_words,
                       "the courses cleared (beginner, advanced, expert), separated by commas, "
                       "each with its extra run opened; the three open the Ultimate course")
            ->type_name("COURSE[,COURSE...]")
            ->check(host_list_option("names no course: give beginner, advanced or expert "
                                     "separated by commas",
                                     [](const std::string& word) -> std::string {
                                         if (word == "beginner" || word == "advanced" ||
                                             word == "expert")
                                             return "";
                                         return word + " is no course: give beginner, advanced "
                                                       "or expert";
                                     }));
    bool all_bonuses = false;
    CLI::Option* bonuses_flag =
        app.add_flag("--all-bonuses", all_bonuses,
                     "every bonus won: 99 extra apes, the twelve movies, both staff-roll games");
    bool damaged = false;
    CLI::Option* damaged_flag =
        app.add_flag("--damaged", damaged,
                     "the game's save written damaged: one byte of its data changed after its "
                     "CRC, as a save cut off mid-write leaves it");
    int ultimate_bananas = -1;
    app.add_option("--ultimate-bananas", ultimate_bananas,
                   "instead of a story: the three courses cleared and an Ultimate run saved "
                   "after its first section, with this many bananas (0-99); it cannot be given "
                   "with --story, --entries or --points")
        ->transform(host_number_option(0, 99))
        ->excludes(story)
        ->excludes(entry_list)
        ->excludes(points_option)
        ->excludes(cleared_list)
        ->excludes(bonuses_flag)
        ->excludes(damaged_flag);
    u32 clusters = 0;
    app.add_option("--clusters", clusters,
                   "the size of a card written new, in 1-KB clusters (a smaller card has less "
                   "room left; 8192 without it): refused when the save does not fit, naming "
                   "the size it takes, or when it would change the size of a card holding saves")
        ->transform(host_number_option(1, MC_STORE_CLUSTERS));
    bool unformatted = false;
    app.add_flag("--unformatted", unformatted,
                 "instead of a save: a card not formatted yet, with nothing on it")
        ->excludes("--story")
        ->excludes("--entries")
        ->excludes("--points")
        ->excludes("--cleared")
        ->excludes("--all-bonuses")
        ->excludes("--damaged")
        ->excludes("--ultimate-bananas");
    bool replace = false;
    app.add_flag("--replace", replace,
                 "write over a save of the same folder on the card; without it such a card is "
                 "refused, naming the save, so that a player's own game is never lost");
    app.footer(
        "It writes as the game does, through the game's own card store: a card0 holding other "
        "files is not a memory card and is refused, naming them; a damaged card (a marker "
        "that is not a plain file, a symbolic link among them) is refused; no symbolic link "
        "is followed out of the card (one where a replaced save's file goes is moved into "
        ".kovir-kept and named). Exit code 0 when the card is written, 1 with one line naming "
        "the path and the reason when it is refused or cannot be written, 100 and up for a "
        "wrong command line.");
    CLI11_PARSE(app, argc, argv);
    // A write past a file size limit (ulimit -f) fails, and is said as a
    // full disk's is, rather than killing the writer with no word.
    std::signal(SIGXFSZ, SIG_IGN);

    // The save images are gathered from the records as the game gathers them.
    game_hooks_install();
    memcard_put_request request;
    request.clusters = clusters;
    request.unformatted = unformatted;
    request.replace = replace;
    if (!unformatted) {
        std::vector<int> entries;
        for (const std::string& words : entry_words)
            for (const std::string& word : host_list_items(words)) {
                u64 entry = 0;
                host_number_read(word, 0, 19, &entry);
                entries.push_back(int(entry));
            }
        memcard_unlocks unlocks;
        unlocks.all_bonuses = all_bonuses;
        for (const std::string& words : cleared_words)
            for (const std::string& word : host_list_items(words))
                unlocks.courses_cleared.push_back(word == "beginner" ? 0 : word == "advanced" ? 1 : 2);
        request.saves = ultimate_bananas >= 0
                            ? memcard_ultimate_saves(ultimate_bananas)
                            : std::vector<memcard_save>{
                                  memcard_story_save(worlds, entries, points, unlocks)};
        if (damaged) request.saves.front().damage = MEMCARD_BAD_CRC;
    }
    const std::string card = (std::filesystem::path(cards) / "card0").string();
    const std::string wrong = memcard_put_wrong(card, request);
    if (!wrong.empty()) return refuse(wrong);

    // The card folder is made as the game makes it, and held by the lock a
    // running game holds on it: a game playing on the card keeps its own
    // picture of it and its next save would undo what is written here.
    std::error_code made;
    std::filesystem::create_directories(cards, made);
    std::error_code looked;
    if (!std::filesystem::is_directory(cards, looked))
        return refuse(host_card_exists(cards)
                          ? cards + " is " + host_card_what(cards) + ", not a folder"
                          : "cannot make " + cards + ": " + made.message());
    std::vector<std::string> notes;
    std::string why;
    const bool written = memcard_put(card, request, &notes, &why);
    for (const std::string& note : notes)
        std::fprintf(stderr, "kovir-memcard: %s\n", ee_printable(note).c_str());
    return written ? 0 : refuse(why);
}
