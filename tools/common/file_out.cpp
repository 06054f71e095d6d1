/*
 * Both overloads pass their pointer and byte count to one static helper, which replaces the whole
 * file in binary mode, so line ends stay as given.
 */
#include "common/file_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

static bool write_bytes(const std::string& path, const void* data, size_t size, std::string* why) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        *why = "cannot create the folder of " + path + ": " + ec.message();
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // An empty vector or view may hand over a null pointer, so size 0 skips fwrite and still
    // leaves an empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    int saved = errno;
    // Buffered bytes may fail only here, so closing counts as part of the write; an earlier error
    // keeps its own errno.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) *why = "cannot write " + path + ": " + std::strerror(saved);
    return ok;
}

bool file_out_write(const std::string& path, const std::vector<u8>& bytes, std::string* why) {
    return write_bytes(path, bytes.data(), bytes.size(), why);
}

bool file_out_write(const std::string& path, std::string_view text, std::string* why) {
    return write_bytes(path, text.data(), text.size(), why);
}
