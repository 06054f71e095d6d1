// kovir-fuzzseed OUT: writes the fuzz targets' seed inputs as
// OUT/<target>/seed-<n>.
#include "fuzzseed/fuzz_seeds.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kovir-fuzzseed OUT\n");
        return 2;
    }
    // The map is keyed by target, so each key becomes one directory and a file's position in its
    // list, from 0, becomes its seed number.
    for (const auto& [target, files] : fuzz_seeds_build()) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
        // Creates OUT too when it is missing, and accepts a directory left by an earlier run,
        // whose seeds of the same number are then overwritten.
        std::filesystem::create_directories(dir);
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string path = (dir / ("seed-" + std::to_string(i))).string();
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(files[i].data(), 1, files[i].size(), f) != files[i].size()) {
                std::fprintf(stderr, "kovir-fuzzseed: cannot write %s\n", path.c_str());
                return 1;
            }
            std::fclose(f);
        }
    }
    return 0;
}
