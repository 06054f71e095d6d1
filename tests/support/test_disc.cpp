/*
 * Puts generated files on the host's disk and ties the mounted disc to an object's life, recording
 * failures without stopping the test.
 */
#include "support/test_disc.h"

#include "platform/disc/disc.h"
#include "platform/sound/adxf/adxf.h"

#include <fstream>
#include <gtest/gtest.h>

namespace test_support {

// With seed 0 the second 2048-byte sector begins with 2048 % 251 = 40, not 0.
std::vector<u8> pattern_bytes(size_t size, u8 seed) {
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<u8>((i + seed) % 251);
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream keeps its failed state, so this one check covers both the open and the write.
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// Handles and partitions of the archive access point into the disc, so they
// go with it.
mounted_disc::mounted_disc(const std::filesystem::path& path) {
    adxf_reset();
    std::string why;
    mounted_ = disc_mount(path.string(), &why);
    if (!mounted_) ADD_FAILURE() << "cannot mount " << path << ": " << why;
}

mounted_disc::~mounted_disc() {
    adxf_reset();
    disc_unmount();
}

} // namespace test_support
