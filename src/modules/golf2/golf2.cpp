// The golf party game: a loadable module. Its own code is not written yet: it
// runs on the party-game shell's entry points and keeps no data.
#include "modules/module_list.h"
#include "modules/shell/shell.h"

const module_desc golf2_module = {
    "golf2", nullptr, 0, nullptr, 0, {party_shell_prolog, party_shell_epilog, module_unresolved}};
