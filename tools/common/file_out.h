// Writing the files the tools make: folders are created as needed and a
// failure names the file.
#pragma once
#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

bool file_out_write(const std::string& path, const std::vector<u8>& bytes, std::string* why);
bool file_out_write(const std::string& path, std::string_view text, std::string* why);
