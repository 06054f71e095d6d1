// Helpers shared by the test binaries.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

// A fresh, empty folder for one test, removed when the object goes.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The source tree, for goldens and inputs kept under tests/: the one built
// from, unless KOVIR_SOURCE_DIR in the environment names another.
std::filesystem::path source_dir();

// True when goldens should be rewritten instead of compared (KOVIR_UPDATE_GOLDENS=1).
bool update_goldens();
// Says on standard error that a golden was rewritten, so that every rewritten
// file is looked at before it is committed.
void golden_rewritten(const std::string& path);

} // namespace test_support
