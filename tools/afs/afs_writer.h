// Writes AFS archives: "AFS\0", the entry count, a table of {offset, size}
// (little-endian u32), then each entry's bytes from a 2048-byte boundary,
// padded with zeros to the next one.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

constexpr u32 AFS_ALIGN = 2048;

std::vector<u8> afs_build(const std::vector<std::vector<u8>>& entries);

// False, with the reason naming the file, when it cannot be written.
bool afs_write_file(const std::string& path, const std::vector<std::vector<u8>>& entries,
                    std::string* why);
