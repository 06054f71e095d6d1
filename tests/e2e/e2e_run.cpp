#include "e2e/e2e_run.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace e2e {

run_result run_kovir(const std::string& args, const std::string& shell_prefix) {
    run_result result;
    const std::string command =
        shell_prefix + " exec " + std::string(KOVIR_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return result;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p))
        result.output += buf.data();
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

} // namespace e2e
