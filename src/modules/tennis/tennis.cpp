// The tennis party game: a loadable module. Its own code is not written yet:
// its game is over as soon as its prolog starts, and it keeps no data.
#include "modules/module_list.h"
#include "modules/shell/shell.h"

const module_desc tennis_module = {
    "tennis", nullptr, 0, nullptr, 0, {party_whole_game_prolog, party_shell_epilog, module_unresolved}};
