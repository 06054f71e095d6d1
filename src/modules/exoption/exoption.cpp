// The extra options: a loadable module. Its own code is not written yet: it
// runs on the mode-module shell's entry points and keeps no data.
#include "modules/module_list.h"
#include "modules/shell/shell.h"

const module_desc exoption_module = {
    "exoption", nullptr, 0, nullptr, 0, {mode_shell_prolog, mode_shell_epilog, module_unresolved}};
