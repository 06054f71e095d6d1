/*
 * Both stops end in exit, which runs atexit handlers and static destructors; a KOVIR_FUZZ build
 * throws before any hook runs.
 */
#include "platform/stop/ee_stop.h"

#include <cstdlib>

void ee_stop_program() {
#ifdef KOVIR_FUZZ
    throw ee_program_stop{};
#else
    std::exit(1);
#endif
}

void (*ee_emulation_stop_hook)();

void ee_stop_emulation() {
#ifdef KOVIR_FUZZ
    throw ee_emulation_stop{};
#else
    if (ee_emulation_stop_hook) ee_emulation_stop_hook();
    std::exit(1);
#endif
}
