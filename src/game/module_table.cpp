/*
 * Gathers the descriptors of the loadable modules in one table and passes them to the module
 * registry in table order. The count follows from the table's size, so a new module needs only its
 * entry.
 */
#include "core/module/module_registry.h"

#include "modules/module_list.h"

// Naming every module here makes the linker keep each of them.
const module_desc* const game_modules[] = {
    &maingame_module, &testmode_module, &option_module, &exoption_module, &sel_stg_module,
    &sel_ngc_module,  &bowling_module,  &bill_module,   &shooting_module, &race2_module,
    &golf2_module,    &fight2_module,   &pilot2_module, &futsal_module,   &boat_module,
    &dogfight_module, &baseball_module, &tennis_module,
};
const s32 game_module_count = sizeof game_modules / sizeof game_modules[0];

void modules_register_all() {
    for (const module_desc* module : game_modules)
        module_register(module);
}
