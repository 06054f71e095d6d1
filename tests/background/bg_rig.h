// A background run outside the game loop, shared by the picture tests, the
// fuzz target and the benchmarks: a stage image relocated in console memory
// as the loaded stage (its scenery lists), a model set as the background
// set, the draw matrices of a fixed camera, and a type's handlers started
// and stopped over them. Header-only: the benchmarks and fuzz targets build
// without the test support library.
#pragma once
#include "background/background.h"
#include "background/bg_guests_off.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "render/camera_select.h"
#include "render/qeload_format.h"
#include "stage/coli_frames.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "bg/bg_textures.h"
#include "bg/bg_writer.h"

#include <cstring>
#include <vector>

namespace bg_rig {

// The scenery every small set reads: the night gallery's (a backdrop, a
// turning object, a scrolling one, frame-animated and billboard parts) with
// the names types 12 and 31 look for.
inline const std::vector<u8>& stage_image() {
    static const std::vector<u8> image = [] {
        StageBuilder s = bg_gallery_stage(4);
        const StageBuilder bill = bg_gallery_stage(12), heights = bg_gallery_stage(31);
        s.bg_objects.insert(s.bg_objects.end(), bill.bg_objects.begin() + 3, bill.bg_objects.end());
        s.bg_objects.insert(s.bg_objects.end(), heights.bg_objects.begin() + 3,
                            heights.bg_objects.end());
        // One object among the foreground ones too: both lists are drawn.
        s.fg_objects.push_back(s.bg_objects[1]);
        return s.image();
    }();
    return image;
}

// The scenery of the bending worlds: the whale's, the bowling hall's, the
// bubble world's, the lava world's, the pot camp's and the second water
// world's gallery objects on one floor.
inline const std::vector<u8>& skin_stage_image() {
    static const std::vector<u8> image = [] {
        StageBuilder s = bg_gallery_stage(32);
        for (s32 type : {41, 25, 17, 21, 18}) {
            const StageBuilder g = bg_gallery_stage(type);
            s.bg_objects.insert(s.bg_objects.end(), g.bg_objects.begin() + 3, g.bg_objects.end());
        }
        return s.image();
    }();
    return image;
}

// The set a type loads from the demo disc: its stem's, shared by every type
// naming that stem; a type without a set has its scenery in the stage's
// models, given here as the set.
inline std::vector<u8> type_set(s32 type) {
    const char* stem = bg_type_table[type].model_name;
    if (!stem) return gma_build(bg_scenery_models(type));
    std::vector<s32> types;
    for (s32 t = 1; t < BG_TYPE_COUNT; ++t)
        if (bg_type_table[t].model_name && std::strcmp(bg_type_table[t].model_name, stem) == 0)
            types.push_back(t);
    return gma_build(bg_set_models(stem, types));
}

// The pictures of a type's set, or of the stage's models that carry the
// scenery of a type without a set: the same entries for every type.
inline std::vector<u8> type_textures(s32) {
    return bg_textures_tpl();
}

// A copy of the image from the current heap, relocated as the loaded stage.
inline void stage_load(const std::vector<u8>& image) {
    const u32 size = u32(image.size());
    auto* p = static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, (size + 31) & ~31u, "bg_rig", 1));
    std::memcpy(p, image.data(), size);
    stage_def_image = p;
    stage_def_size = size;
    stage_def = stcoli_relocate(p, size, "bg_rig stage");
}

inline void stage_drop() {
    coli_frames_clear();
    if (stage_def_image) OSFreeToCurrentHeap(stage_def_image);
    stage_def = nullptr;
    stage_def_image = nullptr;
    stage_def_size = 0;
}

// The set as the background set; objects its names do not match take the
// set's models in turn, so that every model of any set gets drawn.
inline void set_bind(gma_model_set* set) {
    bg_gma = set;
    stage_bg_match_names();
    if (!set || !set->count || !set->entries) return;
    u32 next = 0;
    for (auto* l : {&stage_def->bg_objects, &stage_def->fg_objects}) {
        for (u32 i = 0; i < l->count; ++i) {
            bg_object& o = l->items[i];
            for (u32 k = 0; !o.model && k < set->count; ++k)
                o.model = set->entries.get()[next++ % set->count].model.get();
        }
    }
}

// The draw matrices of a camera at the origin looking down -z.
inline void camera_fixed() {
    mtx* work = camera_draw_work();
    for (s32 i = 0; i < DRAW_WORK_MATRICES; ++i)
        mtx_identity(&work[i]);
    mtx_identity(&mtx_b);
}

// A type started over the bound set: its work area, the BACKGROUND init.
// Held from type_start to type_stop.
inline bg_guests_off* guests_off = nullptr;

inline void type_start(s32 type, u32 seed = 1) {
    if (!guests_off) guests_off = new bg_guests_off;
    bg_type = s16(type);
    bg_state.type = bg_type;
    bg_state.work = nullptr;
    if (const u32 n = bg_type_table[type].work_size) {
        bg_state.work = heap_alloc_or_panic(HEAP_CURRENT, n, "bg_rig", 2);
        std::memset(bg_state.work, 0, n);
    }
    bg_set_option(seed);
    background_init();
}

inline void type_stop() {
    background_exit(0);
    if (bg_state.work) OSFreeToCurrentHeap(bg_state.work);
    bg_state.work = nullptr;
    bg_type = -1;
    bg_state.type = -1;
    delete guests_off;
    guests_off = nullptr;
}

} // namespace bg_rig
