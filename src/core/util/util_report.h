// The port layer's precondition reporter. Failures name the source file and
// line that the port layer has always reported ("Utility.cpp", 99), not the
// host file, so that messages stay the same wherever the code lives.
#pragma once

// Formats into a 512-byte buffer (truncating) and returns it. The console
// build printed nothing; callers decide whether the text goes to the log.
const char* UtilPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Fatal Error [ File:%s, Line:%d ]\n", written to the log, then the program stops.
[[noreturn]] void UtilFatal(const char* file, int line);

// The fatal report, then "kovir: fatal: " and the reason (naming the file or
// path at fault and what is wrong with it): for checks of names and data
// that come from the disc, where file and line alone would not tell a user
// what is wrong.
[[noreturn]] void UtilFatalReason(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A file the disc lacks, or holds as something that is no file (a FIFO, a
// folder, a link leading nowhere): a fault of the user's disc, not of the
// program, so only the "kovir: fatal: " line naming the file and what is
// wrong with it, without a report's source file and line; then the program
// stops.
[[noreturn]] void UtilDiscFileFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "Warning [ File:%s, Line:%d ] %s\n", written to the log, the message shown
// by ee_printable (one line); the program goes on.
void UtilWarning(const char* file, int line, const char* message);

#define UTIL_REQUIRE(cond, file, line)                                                             \
    do {                                                                                           \
        if (!(cond)) UtilFatal(file, line);                                                        \
    } while (0)
