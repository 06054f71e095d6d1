// The extra options: a loadable module that stays a shell. Nothing in the
// game asks for its mode, and what its sub-modes name (a replay loaded from
// the card and shown) is the options' replay menu, kept in one place. It
// runs on the mode-module shell's entry points and keeps no data.
#include "modules/module_list.h"
#include "modules/shell/shell.h"

const module_desc exoption_module = {
    "exoption", nullptr, 0, nullptr, 0, {mode_shell_prolog, mode_shell_epilog, module_unresolved}};
