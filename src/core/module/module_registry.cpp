/*
 * Keeps pointers to module records in registration order and finds them by a linear search over
 * exact names. Registration uses the same search, so no name is entered twice. Records are not
 * copied, so they must outlive their use here.
 */
#include "core/module/module_registry.h"

#include "core/os/os.h"

#include <cstring>

namespace {

const char* const source_name = "module_registry.cpp";

const module_desc* registry[MODULE_REGISTRY_SIZE];
s32 registry_count;

} // namespace

void module_register(const module_desc* module) {
    const module_desc* same = module_find(module->name);
    // Tested before the capacity check, so repeating a registration is harmless even in a full
    // registry.
    if (same == module) return;
    if (same) OSPanic(source_name, __LINE__, "two modules are named \"%s\"\n", module->name);
    if (registry_count == MODULE_REGISTRY_SIZE)
        OSPanic(source_name, __LINE__, "more than %d modules\n", MODULE_REGISTRY_SIZE);
    registry[registry_count++] = module;
}

const module_desc* module_find(const char* name) {
    for (s32 i = 0; i < registry_count; ++i)
        if (std::strcmp(registry[i]->name, name) == 0) return registry[i];
    return nullptr;
}

const rel_module* module_entry(const char* name) {
    const module_desc* module = module_find(name);
    if (!module) OSPanic(source_name, __LINE__, "there is no module \"%s\"\n", name);
    return &module->entry;
}

void module_unresolved() {
    OSPanic(source_name, __LINE__, "Error: a module was called while it was not linked.\n");
}
