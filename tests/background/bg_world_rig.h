// A loaded background for tests: a model set of named models, a stage of
// named background objects and the type's zeroed work area, all cut from
// the OS arena (the 32-bit address words must reach them).
#pragma once
#include "background/background.h"
#include "core/os/os.h"
#include "render/qeload_format.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

inline u8* bg_rig_block(u32 bytes) {
    auto* block = static_cast<u8*>(OSGetArenaLo());
    bytes = (bytes + 63) & ~63u;
    OSSetArenaLo(block + bytes);
    std::memset(block, 0, bytes);
    return block;
}

inline char* bg_rig_text(const std::string& s) {
    char* t = reinterpret_cast<char*>(bg_rig_block(u32(s.size() + 1)));
    std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

// A loaded background of one type: a model set of named models (radius 4,
// centre given), a stage whose background objects use the first model of
// their own name (or a plain one), and the type's zeroed work area.
struct world_rig {
    struct obj {
        std::string name;
        vec3 pos = {0, 0, 0};
        f32 scale = 1.0f;
        u32 flags = 0x1f;
    };
    gma_model_set* set = nullptr;
    stagedef* def = nullptr;
    bg_object* objects = nullptr;
    gcmf_model* plain = nullptr;

    world_rig(s32 type, const std::vector<std::pair<std::string, vec3>>& models, const std::vector<obj>& objs) {
        const u32 n = u32(models.size());
        set = reinterpret_cast<gma_model_set*>(bg_rig_block(sizeof(gma_model_set)));
        auto* entries = reinterpret_cast<gma_entry*>(bg_rig_block(8 * (n + 1)));
        auto* m = reinterpret_cast<gcmf_model*>(bg_rig_block(sizeof(gcmf_model) * (n + 1)));
        for (u32 i = 0; i < n; ++i) {
            m[i].radius = 4.0f;
            m[i].centre[0] = models[i].second.x;
            m[i].centre[1] = models[i].second.y;
            m[i].centre[2] = models[i].second.z;
            entries[i].model = &m[i];
            entries[i].name = bg_rig_text(models[i].first);
        }
        plain = &m[n];
        plain->radius = 4.0f;
        set->count = n;
        set->entries = entries;
        objects = reinterpret_cast<bg_object*>(bg_rig_block(u32(sizeof(bg_object) * (objs.size() + 1))));
        for (size_t i = 0; i < objs.size(); ++i) {
            bg_object& o = objects[i];
            o.name = bg_rig_text(objs[i].name);
            o.model = plain;
            for (u32 k = 0; k < n; ++k)
                if (models[k].first == objs[i].name) o.model = &m[k];
            o.pos[0] = objs[i].pos.x, o.pos[1] = objs[i].pos.y, o.pos[2] = objs[i].pos.z;
            o.scale[0] = o.scale[1] = o.scale[2] = objs[i].scale;
            o.flags = objs[i].flags;
        }
        def = reinterpret_cast<stagedef*>(bg_rig_block(sizeof(stagedef)));
        def->bg_objects.count = u32(objs.size());
        def->bg_objects.items = objects;
        work = bg_rig_block(bg_type_table[type].work_size);
        this->type = s16(type);
        use();
    }
    // Makes this the loaded background again.
    void use() const {
        stage_def = def;
        bg_gma = set;
        bg_type = type;
        bg_state.type = type;
        bg_state.work = work;
    }
    void* work = nullptr;
    s16 type = 0;
};

