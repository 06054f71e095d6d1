// A command line's whole-number option, read by host_number_read's rule
// rather than CLI11's (which takes "010" as octal): the game's own command
// line and the writers' share it.
#pragma once
#include "platform/host/host_number.h"

#include <CLI/CLI.hpp>

#include <string>

// A whole number from min to max, given back as the plain decimal it reads
// as, which is all CLI11 then converts; else what is wrong with it.
inline CLI::Validator host_number_option(u64 min, u64 max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            u64 value = 0;
            std::string wrong = host_number_read(text, min, max, &value);
            if (wrong.empty()) text = std::to_string(value);
            return wrong;
        },
        "");
}
