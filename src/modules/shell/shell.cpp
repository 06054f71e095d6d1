#include "modules/shell/shell.h"

#include "core/mode/mode.h"
#include "frontend/mini_mode.h"
#include "frontend/sel_mode.h"

namespace {
void nothing() {}
} // namespace

s32 mode_shell_prolog() {
    rel_frame_hook = nothing;
    return 0;
}

void mode_shell_epilog() {
    rel_frame_hook = nullptr;
}

// A menu that is not written yet goes straight to its main step and waits
// there.
s32 sel_shell_prolog() {
    sel_set_hooks(nothing, nothing, nullptr, nullptr);
    if (sub_mode == SMD_SEL_STAGE_INIT)
        sub_mode_request = SMD_SEL_STAGE_MAIN;
    else if (sub_mode == SMD_SEL_NGC_INIT || sub_mode == SMD_SEL_NGC_REINIT)
        sub_mode_request = SMD_SEL_NGC_MAIN;
    return 0;
}

void sel_shell_epilog() {
    sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
}

// A party game that is not written yet goes on to its MAIN sub-mode (the one
// after its INIT) and waits there.
s32 party_shell_prolog() {
    mini_rel_set_hooks(nothing, nothing, nothing, nullptr, nullptr);
    if (main_mode == MD_MINI) sub_mode_request = sub_mode + 1;
    return 0;
}

void party_shell_epilog() {
    mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}
