#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void report(const char* format, va_list args) {
    std::fflush(stdout);
    std::fputs("kovir: fatal: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

void ee_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(format, args);
    va_end(args);
    ee_stop_program();
}

void ee_emulation_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(format, args);
    va_end(args);
    ee_stop_emulation();
}
