// Running the built executable from the end-to-end tests.
#pragma once
#include <string>

namespace e2e {

struct run_result {
    int exit_code = -1; // -1 when it did not exit normally
    std::string output; // standard output and standard error together
};

// Runs "<kovir> <args>" through the shell, after shell_prefix (for example
// "ulimit -f 8;"), and waits for it.
run_result run_kovir(const std::string& args, const std::string& shell_prefix = "");

} // namespace e2e
