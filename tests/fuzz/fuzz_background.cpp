// The background target: a model file loaded as a background set, then
// every type's handlers run over the gallery scenery with that set's
// models: the BACKGROUND init, three mains, a draw (whose frame-animated and
// billboard parts index the set by number) and the exit. What the loader
// lets through must be safe for the themes to walk and draw.
#include "background/background.h"
#include "background/bg_rig.h"
#include "bg/bg_theme_models.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "render/common_sets.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "stage/stage_load.h"
#include "world/view_frustum.h"

namespace fuzz {

void background_target(const u8* data, size_t size) {
    stage_def = nullptr;
    stage_def_image = nullptr;
    stage_gma = nullptr;
    bg_gma = nullptr;
    common_gma = nullptr;
    console_boot();
    video_boot();
    model_disp_init();
    constexpr u32 OT_SIZE = 0x10000;
    ot_pool_init(OSAllocFromHeap(OSGetCurrentHeap(), OT_SIZE), OT_SIZE);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    mode.game_kind = 0;
    mode.player_count = 1;
    main_mode = MD_GAME;
    stage_id = 1;

    qe_hooks_serve("fuzz_bg.gma", data, size);
    // The sets' own pictures, as the writer makes them: the fuzzed set's
    // descriptors are checked against them and its meshes drawn with them.
    static const std::vector<u8> pictures = bg_rig::type_textures(1);
    qe_hooks_add("fuzz_bg.tpl", pictures);
    tpl_set* tpl = qeLoadTexture("fuzz_bg.tpl");
    gma_model_set* set = qeLoadModel("fuzz_bg.gma", tpl);
    if (!set) return;
    bg_rig::stage_load(bg_rig::stage_image());
    bg_rig::set_bind(set);
    bg_rig::camera_fixed();
    const vec3 eye{0, 0, 0};
    view_frustum_set_simple(&eye, 45.0f);
    for (s32 type = 1; type <= 41; ++type) {
        // The soccer world's guest apes come from the ape system, not the set.
        if (type == 27) continue;
        // The scenery worlds walk their own named objects: their floors.
        static std::vector<u8> theme_images[BG_TYPE_COUNT];
        if (bg_theme_type(type)) {
            if (theme_images[type].empty()) theme_images[type] = bg_gallery_stage(type).image();
            bg_rig::stage_drop();
            bg_rig::stage_load(theme_images[type]);
            bg_rig::set_bind(set);
        }
        bg_rig::type_start(type, u32(size));
        for (s32 i = 0; i < 3; ++i)
            background_main();
        bg_draw();
        ot_flush();
        video_kick();
        bg_rig::type_stop();
        if (bg_theme_type(type)) {
            bg_rig::stage_drop();
            bg_rig::stage_load(bg_rig::stage_image());
            bg_rig::set_bind(set);
        }
    }
    bg_rig::stage_drop();
    // The bending worlds, the lava falls, the camp's crown and the second
    // water world's sails and ropes over their own scenery, whose skins come
    // from the fuzzed set.
    bg_rig::stage_load(bg_rig::skin_stage_image());
    bg_rig::set_bind(set);
    for (s32 type : {25, 32, 36, 41, 17, 21, 18, 39}) {
        bg_rig::type_start(type, u32(size));
        for (s32 i = 0; i < 3; ++i)
            background_main();
        bg_draw();
        ot_flush();
        video_kick();
        bg_rig::type_stop();
    }
    bg_rig::stage_drop();
    bg_gma = nullptr;
    qeFreeModel(set);
    qeFreeTexture(tpl);
}

} // namespace fuzz
