/*
 * Finds the program's folder through the /proc/self/exe link, whatever the working directory is.
 */
#include "platform/host/host_paths.h"

#include <filesystem>
#include <system_error>

std::string host_executable_dir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}
