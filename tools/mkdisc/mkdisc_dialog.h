// The dialog tables of the demo disc: the pack "dlg", every text checked
// against font 3 before it is written.
#pragma once
#include "mkdisc/mkdisc.h"

#include <string>

void mkdisc_add_dialog_content(mkdisc_desc* desc);
// The first character of text that font 3 cannot draw, as "'x'" or
// "0xHHHH"; empty when it draws them all. Escapes and newlines take no
// glyph.
std::string mkdisc_dialog_missing_char(const char* text);
