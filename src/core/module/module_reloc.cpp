/*
 * Links modules last in, first out: rel_link pushes the caller's record, and rel_dest accepts only
 * the one on top.
 */
#include "core/module/module_reloc.h"

#include "core/os/os.h"

namespace {
const char* const source_name = "relocation.cpp";
}

rel_module* rel_stack[REL_STACK_SIZE];
s32 rel_stack_depth;

s32 rel_link(const rel_module* row, rel_module* record) {
    if (rel_stack_depth == REL_STACK_SIZE) OSPanic(source_name, 76, "no more relocation module\n");
    // Pushed before the prolog runs, so a module linked by that prolog lands above this one and
    // must be unlinked first.
    rel_stack[rel_stack_depth++] = record;
    *record = *row;
    return record->prolog ? record->prolog() : 0;
}

void rel_dest(rel_module* record) {
    if (!record->epilog) return;
    if (rel_stack_depth == 0 || rel_stack[rel_stack_depth - 1] != record)
        OSPanic(source_name, 123, "rel_dest: illeagal purge order\n");
    rel_stack[--rel_stack_depth] = nullptr;
    record->epilog();
    *record = {};
}

void rel_dest_all() {
    for (s32 i = rel_stack_depth - 1; i >= 0; --i)
        rel_dest(rel_stack[i]);
}
