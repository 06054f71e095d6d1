// Reports and panics. The debug print goes nowhere in the game; tests and
// debugging sessions may hand it a receiver.
#include "core/os/os.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
os_report_hook report_hook;
}

// Returns the receiver being replaced, so a caller can put it back afterwards; passing null
// silences OSReport again.
os_report_hook OSSetReportHook(os_report_hook hook) {
    os_report_hook previous = report_hook;
    report_hook = hook;
    return previous;
}

void OSReport(const char* format, ...) {
    if (!report_hook) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The receiver gets a pointer into this stack buffer, good only until it returns; text beyond
    // 1023 characters is cut off.
    report_hook(text);
}

void OSPanic(const char* file, int line, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Flushed first so that earlier buffered output comes out ahead of the panic message.
    std::fflush(stdout);
    // An empty message is caught by the zero test before message[n - 1] is read; it gets a newline
    // too.
    const size_t n = std::strlen(message);
    std::fprintf(stderr, "Panic in file %s , LINE %d:\n%s%s", file, line, message,
                 n == 0 || message[n - 1] != '\n' ? "\n" : "");
    std::fflush(stderr);
    ee_stop_program();
}

void OSPanicReason(const char* file, int line, const char* format, ...) {
    char head[128];
    std::snprintf(head, sizeof head, "Panic in file %s , LINE %d:\n", file, line);
    va_list args;
    va_start(args, format);
    ee_fatal_after_v(head, format, args);
}
