// A folder as the host has it, for tests that check what a run changed in a
// card folder: each entry's kind, a plain file's size and (when small) bytes,
// a link's target. No link is followed and no sparse giant is read.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace test_support {

inline void file_tree_add(const std::filesystem::path& root, const std::filesystem::path& dir,
                          std::map<std::string, std::string>& tree) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(root).string();
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st)) {
            tree[name] = "link " + fs::read_symlink(e.path()).string();
        } else if (fs::is_regular_file(st)) {
            const std::uintmax_t size = fs::file_size(e.path());
            std::string text = "file " + std::to_string(size);
            if (size <= (1u << 20)) {
                std::ifstream in(e.path(), std::ios::binary);
                text += " " + std::string(std::istreambuf_iterator<char>(in), {});
            }
            tree[name] = text;
        } else {
            tree[name] = "kind " + std::to_string(int(st.type()));
            if (fs::is_directory(st)) file_tree_add(root, e.path(), tree);
        }
    }
}

// Entry path (relative to root) -> what it is.
inline std::map<std::string, std::string> file_tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    file_tree_add(root, root, tree);
    return tree;
}

} // namespace test_support
