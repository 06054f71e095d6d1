// The demo disc's dialog tables: the lines of the first chapter's two
// scene files, of the second and third chapters' closes and of the first
// ending, and the credits, in the six languages. Between them they use
// every escape, both position modes, the tail with a reach, the swing, both
// size and close modes, a fixed width and width 0, and 2, 3 and 4 visible
// lines.
#pragma once
#include "dialog/dialog_writer.h"

#include <string>
#include <utility>
#include <vector>

// The records of a category's table in a language (0-5); empty for
// categories the demo disc has no lines for.
std::vector<dialog_record_desc> dialog_demo_records(s32 category, s32 language);
// {"<base><suffix>.bin", bytes} of every table of the pack "dlg".
std::vector<std::pair<std::string, std::vector<u8>>> dialog_demo_files();
// The key of the first credits line in category 0.
constexpr const char* DIALOG_CREDITS_FIRST_KEY = "900";
