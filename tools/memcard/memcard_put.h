// kovir-memcard's writing: saves put on a card folder through the game's own
// card store (mc_store.h), so that the tool writes where and what the game
// would, and refuses what the game refuses: a folder that is not a card, a
// card that is damaged or in use, a card too small for what is asked, and a
// save already there unless it is to be replaced.
#pragma once
#include "memcard/memcard_writer.h"

#include <string>
#include <vector>

struct memcard_put_request {
    std::vector<memcard_save> saves; // none: an empty card
    u32 clusters = 0;                // the card's size (0: a new card's, or the card's as it is)
    bool unformatted = false;        // the card left unformatted (saves must be none)
    bool replace = false;            // a save of the same folder on the card is written over
};

// The clusters the saves take on a card holding nothing else.
u32 memcard_put_clusters(const std::vector<memcard_save>& saves);

// Why the request cannot be met on any card ("" when it may be): saves that
// take more than the clusters asked. Looked at before anything is made.
std::string memcard_put_wrong(const std::string& card_dir, const memcard_put_request& request);

// Mounts card_dir as the game does (an absent or empty folder becomes a
// formatted empty card), checks the request against what the card holds and
// writes it, each save as one change of the card. False, with why (naming
// what is in the way), when it is refused or the host fails; a refusal
// changes nothing on the card. What the card's mount and saves said the user
// should hear of (a link moved out of a save's way, a file the card does not
// show) is added to notes.
bool memcard_put(const std::string& card_dir, const memcard_put_request& request,
                 std::vector<std::string>* notes, std::string* why);
