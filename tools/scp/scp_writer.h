// Writes a file pack's list of files: a text script that names the archive's
// entries by index,
//     #FileNum <count>
//     #define <symbol> <index> <name>
// one "#define" per entry. The game finds names by binary search, so the list
// must be in ascending byte order, each name once.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A name fills a 32-byte field with its terminator.
constexpr size_t SCP_NAME_MAX = 31;
// The boot reads every list in whole 2048-byte sectors into a 112640-byte
// buffer that must keep 128 bytes of head room beside them.
constexpr size_t SCP_LIST_MAX_BYTES = (112640 - 128) / 2048 * 2048;
// Entry numbers keep the file index in 16 bits.
constexpr size_t SCP_FILES_MAX = 65535;

// False, with the reason, for an empty or too long list, a name that is
// empty, too long or holds a character the script reader splits at, or names
// out of order or repeated. origin names the list in messages.
bool scp_build(const std::string& origin, const std::vector<std::string>& names, std::string* text,
               std::string* why);

bool scp_write_file(const std::string& path, const std::vector<std::string>& names,
                    std::string* why);
