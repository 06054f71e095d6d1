// Stops the program when the console layer meets something it cannot go on
// from (bad host state, an address that does not fit, a damaged file given to
// the platform). Game code has its own reporters (OSPanic, UtilFatal).
#pragma once

[[noreturn]] void ee_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
