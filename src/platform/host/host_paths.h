// Where things are on the PC.
#pragma once
#include <string>

// The folder holding the running executable ("" when the system cannot say).
std::string host_executable_dir();
