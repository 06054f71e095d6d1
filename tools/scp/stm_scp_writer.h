// Writes a stream pack's stream script: the loop flag of each file of the
// pack, in pack order (ascending byte order of the names, as the pack's list
// holds them),
//     #FileNum <count>
//     #Stm <flag> <name>
#pragma once
#include <string>
#include <vector>

struct stm_scp_file {
    std::string name; // as in the pack
    bool loops = false;
};

// False, with the reason, for what the pack's list would refuse (scp_build)
// or a name the script reader cannot take as one word. Files are written in
// pack order whatever order they are given in.
bool stm_scp_build(const std::string& origin, std::vector<stm_scp_file> files, std::string* text,
                   std::string* why);
