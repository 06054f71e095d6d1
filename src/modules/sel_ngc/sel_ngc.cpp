// The selection menu: a loadable module. Its own code is not written yet: it
// runs on the selection-module shell's entry points and keeps no data.
#include "modules/module_list.h"
#include "modules/shell/shell.h"

const module_desc sel_ngc_module = {
    "sel_ngc", nullptr, 0, nullptr, 0, {sel_shell_prolog, sel_shell_epilog, module_unresolved}};
