/*
 * Owns scratch folders and reads the environment switches for tests.
 */
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace test_support {

temp_dir::temp_dir() {
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kovir-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path source_dir() {
    if (const char* s = std::getenv("KOVIR_SOURCE_DIR")) return s;
    return KOVIR_SOURCE_DIR;
}

bool update_goldens() {
    const char* s = std::getenv("KOVIR_UPDATE_GOLDENS");
    // Unset, empty or starting with 0 all mean no.
    return s && *s && *s != '0';
}

void golden_rewritten(const std::string& path) {
    std::fprintf(stderr, "golden rewritten: %s\n", path.c_str());
}

} // namespace test_support
