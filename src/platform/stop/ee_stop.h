// How the program ends once a fatal report is written (OSPanic, UtilFatal,
// ee_fatal): it exits with status 1. A fuzzing build (KOVIR_FUZZ) throws
// ee_program_stop instead, so that the fuzz driver counts the input as one
// the program refused and goes on with the next.
#pragma once

struct ee_program_stop {};

[[noreturn]] void ee_stop_program();

// How the program ends when the console emulation itself meets what it
// cannot carry out (a VIF code, a DMA tag, a vector-unit start): a fault of
// whatever let the data through, never a refusal of an input. It exits with
// status 1 as any stop does, after ee_emulation_stop_hook when one is set; a
// fuzzing build throws ee_emulation_stop, which the fuzz driver does not
// catch, so that the input is reported as a crash.
struct ee_emulation_stop {};
extern void (*ee_emulation_stop_hook)();
[[noreturn]] void ee_stop_emulation();
