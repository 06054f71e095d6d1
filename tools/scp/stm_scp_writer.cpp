/*
 * Sorts the files by name, has scp_build check the names, and writes one "#Stm" line with a 1 or 0
 * loop flag for each.
 */
#include "scp/stm_scp_writer.h"

#include "scp/scp_writer.h"

#include <algorithm>

bool stm_scp_build(const std::string& origin, std::vector<stm_scp_file> files, std::string* text,
                   std::string* why) {
    // files is a copy, so the caller's order stays; sorting also brings repeated names together,
    // where scp_build refuses them.
    std::sort(files.begin(), files.end(),
              [](const stm_scp_file& a, const stm_scp_file& b) { return a.name < b.name; });
    std::vector<std::string> names;
    for (const stm_scp_file& f : files)
        names.push_back(f.name);
    // The same rules as the pack's own list, so that the two always agree.
    std::string list;
    if (!scp_build(origin, names, &list, why)) return false;
    std::string out = "#FileNum " + std::to_string(files.size()) + "\n";
    for (const stm_scp_file& f : files)
        out += std::string("#Stm ") + (f.loops ? "1 " : "0 ") + f.name + "\n";
    *text = out;
    return true;
}
