// The card folder's hidden places (what the store keeps beside the saves,
// under names the card never shows) and what the game may remove from each.
// The store removes nothing there that it cannot show it wrote: the rest is
// another program's or the user's, and is moved whole into the kept folder
// (".kovir-kept"), named once, and never read, written or removed again.
//
// | place                      | what it is                      | what the game removes     |
// |----------------------------|---------------------------------|---------------------------|
// | .kovir-card.tmp            | the marker being written        | it, when it is the marker |
// |                            |                                 | written, whole or cut short|
// | .kovir-journal             | the swap a save was making      | it, when it names a save  |
// |                            |                                 | or its copy (once followed)|
// | .kovir-stage/NAME          | the copy a save was writing, or | its record and its files  |
// |                            | the former folder it swapped out|                           |
// | .kovir-stage/NAME.old      | a save moved aside for its swap | its record and its files  |
// | .kovir-trash/NAME[.n]      | a save being deleted            | its record and its files  |
// | .kovir-kept, .kovir-kept.n | what the game keeps             | nothing                   |
// | anything else in the stage or the trash (a file, a link, a FIFO, a folder of
// |   a name no save has, a folder the host will not list) |  | nothing                   |
//
// "Its files": the plain files its folder record names (a copy is written
// after its record, and a removal takes the record last, so that one cut
// short by a kill still names what the game wrote there), and those that
// are the very files of the save folder NAME (linked along into it). So a
// user's file in any of them, even of a name the card could hold, stays:
// one the host would not link into the new save waits in the former folder
// until it is moved after the swap. A copy the journal names that the host
// would not put in place is a finished save, never a leftover: it is moved
// whole into the kept folder, or left whole with its journal, until the
// player deletes that save (its journal goes first, and the copy with it).
#pragma once
#include "platform/types.h"

#include <string>

enum mc_hidden_owns : u8 {
    MC_HIDDEN_OWNS_NOTHING,  // moved aside whole
    MC_HIDDEN_OWNS_RECORDED, // its record and the plain files it names
};

struct mc_hidden_place {
    const char* root;   // the hidden folder of the card folder
    const char* suffix; // how the name of a folder in it ends ("": any card name)
    const char* what;   // for messages
    mc_hidden_owns owns;
    bool twins; // a file that is the live save's own (the same file) is the save's
};

constexpr const char* MC_HIDDEN_STAGE = ".kovir-stage";
constexpr const char* MC_HIDDEN_TRASH = ".kovir-trash";
constexpr const char* MC_HIDDEN_KEPT = ".kovir-kept";
// Kept folders tried after ".kovir-kept" (".kovir-kept.1", ...) when what
// stands there is no folder the game can move into.
constexpr int MC_HIDDEN_KEPT_PLACES = 10;

// Which place an entry of the hidden folder root is: *save gets the save
// folder's name it was made for. A plain file, a link, a FIFO or a folder
// of a name no save has is the "nothing" place.
const mc_hidden_place& mc_hidden_place_of(const std::string& root, const std::string& name,
                                          bool is_dir, std::string* save);

// The kept folder of that number (0: ".kovir-kept").
std::string mc_hidden_kept_name(int n);
