#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The length of the whole UTF-8 character at s (1 to 4), or 0 when the
// bytes there are not one.
int utf8_length(const unsigned char* s, const unsigned char* end) {
    int n = 0;
    unsigned char c = s[0];
    if (c >= 0xc2 && c <= 0xdf)
        n = 2;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4;
    else
        return 0;
    if (end - s < n) return 0;
    for (int i = 1; i < n; ++i)
        if ((s[i] & 0xc0) != 0x80) return 0;
    return n;
}

// One line on standard error: the reporter's own head, the kind, then the
// message with bytes that are not text shown as \xNN.
void write_line(const char* head, const char* kind, std::string message) {
    // The report ends its own line.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    std::fflush(stdout);
    // Made whole first and written in one call: with standard output sent
    // to the same file, no line of it lands in the middle of this one.
    std::string line = head ? head : "";
    line += kind;
    line += ee_fatal_printable(message);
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

std::string ee_fatal_printable(std::string_view text) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        unsigned char c = *s;
        // Line feeds inside a reason stay: some reports span lines.
        if ((c >= 0x20 && c < 0x7f) || c == '\n') {
            out += char(c);
            ++s;
            continue;
        }
        int n = c >= 0x80 ? utf8_length(s, end) : 0;
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(s), size_t(n));
            s += n;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
        ++s;
    }
    return out;
}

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
