// Discs for tests: files written into a temporary folder, mounted as the
// current disc for the life of one object.
#pragma once
#include "platform/types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Bytes 0, 1, 2, ... wrapping at 251 (a prime, so no two sectors of a file look alike).
std::vector<u8> pattern_bytes(size_t size, u8 seed = 0);

// Writes bytes at path, making its folders; fails the test when it cannot.
void write_file(const std::filesystem::path& path, const std::vector<u8>& bytes);

// Mounts a folder or image as the current disc and unmounts it on destruction.
// A disc that does not mount fails the test (mounted() then says false).
class mounted_disc {
  public:
    explicit mounted_disc(const std::filesystem::path& path);
    ~mounted_disc();
    mounted_disc(const mounted_disc&) = delete;
    mounted_disc& operator=(const mounted_disc&) = delete;
    bool mounted() const { return mounted_; }

  private:
    bool mounted_ = false;
};

} // namespace test_support
