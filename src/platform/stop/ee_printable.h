// Text the program prints that it did not write itself: a name from the
// memory card, the disc or the command line, a damaged file's bytes, a
// reason a library gave. Every message that quotes such text shows it
// through ee_printable, so that no name can end a line, forge one of the
// program's own lines after it, or move and clear the terminal.
#pragma once
#include <string>
#include <string_view>

// text as a message may show it: printable ASCII and whole UTF-8 characters
// as they are; a control byte (a line feed and a tab among them, escape,
// delete), a C1 control character, a character that steers the direction
// of the text around it (U+202E and its kin) and a byte that is no part of
// a whole UTF-8 character as "\xNN", byte by byte.
std::string ee_printable(std::string_view text);
