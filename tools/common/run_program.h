// Runs another program (found on PATH) with the given arguments, collecting
// what it prints, for the tools that hand work to system utilities.
#pragma once
#include <string>
#include <vector>

// True when it ran and exited with 0. output receives its standard output and
// error in any case; why says what went wrong otherwise.
bool run_program(const std::vector<std::string>& argv, std::string* output, std::string* why);

// True when PATH holds an executable of that name.
bool program_on_path(const std::string& name);
