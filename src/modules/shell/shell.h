// Entry points for the modules whose own code is not written yet. While
// linked they hand the resident program empty per-tick and draw hooks; when
// unlinked they take every hook back.
#pragma once
#include "platform/types.h"

// The test mode and the option screens: the mode machine's per-tick hook.
s32 mode_shell_prolog();
void mode_shell_epilog();

// The selection menus: the selection mode's hooks.
s32 sel_shell_prolog();
void sel_shell_epilog();

// The party games: the launcher's hooks.
s32 party_shell_prolog();
void party_shell_epilog();
