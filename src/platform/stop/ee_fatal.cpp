#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// One line on standard error: the reporter's own head, the kind, then the
// message on the same line, shown by ee_printable.
void write_line(const char* head, const char* kind, std::string message) {
    // The report ends its own line.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    std::fflush(stdout);
    // Made whole first and written in one call: with standard output sent
    // to the same file, no line of it lands in the middle of this one.
    std::string line = head ? head : "";
    line += kind;
    line += ee_printable(message);
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void write_report(const char* head, std::string message) {
    write_line(head, "kovir: fatal: ", std::move(message));
}

std::string format_message(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message(n > 0 ? size_t(n) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    return message;
}

void report(const char* format, va_list args) {
    write_report(nullptr, format_message(format, args));
}

} // namespace

std::string ee_fatal_quoted(std::string_view text, size_t keep,
                            std::string (*show)(std::string_view)) {
    if (text.size() <= keep) return show(text);
    // The cuts move back to the start of a character, so that one cut in
    // two is not shown as bytes that are not text.
    auto character_start = [&](size_t at) {
        for (int back = 0; back < 3 && at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80; ++back) --at;
        return at;
    };
    const size_t head = character_start(keep / 2);
    const size_t tail = character_start(text.size() - keep / 2);
    return show(text.substr(0, head)) + "[... " + std::to_string(tail - head) + " bytes cut ...]" +
           show(text.substr(tail));
}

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

void ee_fatal_after(const char* head, const std::string& reason) {
    write_report(head, reason);
    ee_stop_program();
}

void ee_fatal_after_v(const char* head, const char* format, va_list args) {
    char reason[1024];
    std::vsnprintf(reason, sizeof reason, format, args);
    ee_fatal_after(head, reason);
}

void ee_warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = format_message(format, args);
    va_end(args);
    write_line(nullptr, "kovir: warning: ", std::move(message));
}
