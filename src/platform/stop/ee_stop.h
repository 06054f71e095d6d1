// How the program ends once a fatal report is written (OSPanic, UtilFatal,
// ee_fatal): it exits with status 1. A fuzzing build (KOVIR_FUZZ) throws
// ee_program_stop instead, so that the fuzz driver counts the input as one
// the program refused and goes on with the next.
#pragma once

struct ee_program_stop {};

[[noreturn]] void ee_stop_program();
