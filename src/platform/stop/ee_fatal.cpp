#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void ee_fatal(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("kovir: fatal: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    ee_stop_program();
}
