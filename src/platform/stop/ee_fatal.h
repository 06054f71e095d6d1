// Stops the program when the console layer meets something it cannot go on
// from (bad host state, an address that does not fit, a damaged file given to
// the platform). Game code has its own reporters (OSPanic, UtilFatal).
#pragma once

[[noreturn]] void ee_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for the console emulation's own faults (VIF1, the vector unit,
// DMA): the message, then ee_stop_emulation.
[[noreturn]] void ee_emulation_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
