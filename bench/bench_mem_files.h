// Files the benchmarks hand the model and texture loaders from memory: a
// table of names to bytes behind the loaders' file hooks.
#pragma once
#include "gma/gma_effect_models.h"
#include "render/qeload.h"
#include "stage/stage_load.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

inline std::map<std::string, std::vector<u8>>& bench_mem_files() {
    static std::map<std::string, std::vector<u8>> files;
    return files;
}

inline const qe_file_hooks& bench_mem_file_hooks() {
    static const qe_file_hooks hooks = {
        [](const char* name) -> void* {
            auto it = bench_mem_files().find(name);
            return it == bench_mem_files().end() ? nullptr : &it->second;
        },
        [](const char*, void* r) -> s32 { return r != nullptr; },
        [](void* r) -> s32 { return s32(static_cast<std::vector<u8>*>(r)->size()); },
        [](void* r, void* buffer, s32 n, s32 offset) -> s32 {
            std::memcpy(buffer, static_cast<std::vector<u8>*>(r)->data() + offset, size_t(n));
            return n;
        },
        [](void*) -> s32 { return 1; },
        [](void*) {},
    };
    return hooks;
}

// The common effect model set, written by the disc's own writer, loaded from
// memory as the game loads it from the disc.
inline void bench_load_effect_models() {
    qeSetFileHooks(&bench_mem_file_hooks());
    bench_mem_files()["efcmdl.gma"] = gma_make_effect_models();
    bench_mem_files()["efcmdl.tpl"] = gma_make_effect_textures();
    efcmdl_tpl = qeLoadTexture("efcmdl.tpl");
    efcmdl_gma = qeLoadModel("efcmdl.gma", efcmdl_tpl);
}
