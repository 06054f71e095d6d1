/*
 * Formats the port layer's warnings and fatal reports and sends them to stderr, the fatal ones
 * ending in a call that stops the program.
 */
#include "core/util/util_report.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Shared by the callers of UtilPrintf: a returned text lasts only until the next call.
char util_print_buffer[512];
}

const char* UtilPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(util_print_buffer, sizeof util_print_buffer, format, args);
    va_end(args);
    return util_print_buffer;
}

void UtilFatal(const char* file, int line) {
    // Pushes out buffered normal output first, so that it precedes the report.
    std::fflush(stdout);
    std::fputs(UtilPrintf("Fatal Error [ File:%s, Line:%d ]\n", file, line), stderr);
    std::fflush(stderr);
    ee_stop_program();
}

void UtilFatalReason(const char* file, int line, const char* format, ...) {
    char head[128];
    // Built in a local buffer, which leaves util_print_buffer untouched for arguments that may
    // point into it.
    std::snprintf(head, sizeof head, "Fatal Error [ File:%s, Line:%d ]\n", file, line);
    va_list args;
    va_start(args, format);
    ee_fatal_after_v(head, format, args);
}

void UtilDiscFileFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The null head leaves out the source file and line.
    ee_fatal_after_v(nullptr, format, args);
}

// The message names disc files (and quotes what the disc said of them): it
// is shown printable, on the warning's one line.
void UtilWarning(const char* file, int line, const char* message) {
    std::fputs(
        UtilPrintf("Warning [ File:%s, Line:%d ] %s\n", file, line, ee_printable(message).c_str()),
        stderr);
}
