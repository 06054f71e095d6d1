// Stops the program when the console layer meets something it cannot go on
// from (bad host state, an address that does not fit, a damaged file given to
// the platform). Game code has its own reporters (OSPanic, UtilFatal).
#pragma once
#include <cstdarg>
#include "platform/stop/ee_printable.h"

#include <cstddef>
#include <string>
#include <string_view>

[[noreturn]] void ee_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for the console emulation's own faults (VIF1, the vector unit,
// DMA): the message, then ee_stop_emulation.
[[noreturn]] void ee_emulation_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For the game's reporters when what stops them is damaged data: head, their
// own report (its source file and line, for whoever reads the code), then the
// "kovir: fatal: " line with the reason, which names the file and its fault.
[[noreturn]] void ee_fatal_after(const char* head, const std::string& reason);
// The same with the reason still to be formatted (a reporter's own arguments).
[[noreturn]] void ee_fatal_after_v(const char* head, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// A damaged file the program plays on without (a picture it leaves out):
// "kovir: warning: " and the reason, which names the file and what is left
// out, on a line of its own, its bytes shown as a fatal reason's are.
//
// A reason is one line: its text goes through ee_printable (a line feed in
// it is shown as "\x0a"), so a name quoted in it cannot forge a line.
void ee_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A value quoted in a message (a word of a file, an option's value): a text
// of more than keep bytes keeps its first and last keep / 2 bytes (whole
// characters) around "[... N bytes cut ...]", so that a huge value makes
// neither a huge line nor hides the reason after it; each kept piece is
// shown by show.
std::string ee_fatal_quoted(std::string_view text, size_t keep = 200,
                            std::string (*show)(std::string_view) = ee_printable);
