// Whole numbers of the command line (an option's value, or an environment
// variable that stands in for one), read by one rule everywhere: decimal
// digits, a leading "+" or zeros allowed and read as decimal ("010" is ten),
// nothing else. C's and CLI11's own readers take "010" as octal and "0x10"
// as hexadecimal, so no number of ours goes through them.
#pragma once
#include "platform/types.h"

#include <string>

// "" when text is a whole number from min to max, its value then in *value
// (when given); else what is wrong with it, for a line "<option>: <reason>".
std::string host_number_read(const std::string& text, u64 min, u64 max, u64* value = nullptr);
