// Linking of loadable modules: a module is entered through three entry points
// and, while linked, sits on a stack of at most ten records. Whoever links a
// module keeps the live record and unlinks it, always from the top.
#pragma once
#include "platform/types.h"

typedef s32 (*rel_prolog_fn)();
typedef void (*rel_entry_fn)();

struct rel_module {
    rel_prolog_fn prolog;
    rel_entry_fn epilog;
    rel_entry_fn unresolved; // reports a call into a module that is not linked
};

constexpr s32 REL_STACK_SIZE = 10;

extern rel_module* rel_stack[REL_STACK_SIZE];
extern s32 rel_stack_depth;

// Pushes record, copies row's entry points into it and returns what the
// prolog returns (0 when the row has none).
s32 rel_link(const rel_module* row, rel_module* record);
// Pops record, calls its epilog and clears it. A record without an epilog
// (never linked, or already unlinked) is left as it is.
void rel_dest(rel_module* record);
// rel_dest of every record on the stack, top first.
void rel_dest_all();
