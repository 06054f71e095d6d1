// The background framework: loading a type's files and work area, and the
// BACKGROUND event that runs the type's handlers. A background's random
// layout follows from `bg_state.seed`, which the menus and the attract demo
// set to the stage id before loading, so the same stage entered from them
// always looks the same; in a run of floors the seed chains from init to init.
#include "background/background.h"

#include "ball/bg_guest.h"
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/math/math_mtx.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/light.h"
#include "render/nl_model.h"
#include "render/qeload.h"
#include "render/camera_select.h"
#include "render/draw_sync.h"
#include "sound/sound_ambience.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <cstdio>
#include <cstring>

// Loads and frees the files and work block of one background type at a time, and forwards init,
// tick, exit, draw and banana calls to that type's row in bg_type_table. bg_load comes before
// background_init, which resets the shared bg_state but carries over the type, the work block and
// the seed. Types of 0 or below have no handlers run, so the calls through the table are guarded
// by type_valid. While the sky sphere is active, the type's init, main, exit and banana handlers
// are skipped too.
tpl_set* bg_tpl;
nl_model* bg_nl;
void (*bg_init_trace_hook)(s32 type, s32 stage, s32 sky);

namespace {

// The textures belonging to bg_nl; the two are loaded and freed as a pair.
tpl_set* bg_nl_tpl;

bool type_valid(s32 type) {
    // Accepts 1 to 43. Row 0 exists in the table but serves only as a source of default values.
    return type > 0 && type < BG_TYPE_COUNT;
}

const bg_type_row& row_of(s32 type) {
    return bg_type_table[type];
}

// The heap backgrounds live in; layouts without one use the current heap.
s32 bg_heap() {
    return BackgroundHeap >= 0 ? BackgroundHeap : OSGetCurrentHeap();
}

// Frees into the current heap, so the caller must first select the heap the files were loaded
// into. Pointers are cleared as they are freed, and a repeated call finds nothing left to do.
void free_files() {
    if (bg_state.work) {
        OSFreeToCurrentHeap(bg_state.work);
        bg_state.work = nullptr;
    }
    if (bg_tpl || bg_gma) {
        // Drawing already under way may still read these textures and models, so it has to finish
        // before their memory is given back.
        wait_draw_done();
        // The loaders' free hook must match the allocation hook used in load_files. The old hook
        // is put back afterwards for other users of the loaders.
        qe_free_hook old = qeSetFreeHook(OSFreeToCurrentHeap);
        if (bg_tpl) qeFreeTexture(bg_tpl);
        if (bg_gma) qeFreeModel(bg_gma);
        bg_tpl = nullptr;
        bg_gma = nullptr;
        qeSetFreeHook(old);
    }
    if (bg_nl) nl_model_free(&bg_nl, &bg_nl_tpl);
}

// The type must already have passed the range check, as it indexes the tables directly.
// Allocations come from the heap the caller has made current.
void load_files(s32 type) {
    const bg_type_row& row = row_of(type);
    char name[64];
    if (row.model_name) {
        // File names are relative to bg/, so the directory is switched for the loads and returned
        // to the root afterwards.
        DVDEmuChangeDir("bg/");
        qe_alloc_hook old = qeSetAllocHook(OSAllocFromCurrentHeap64);
        std::snprintf(name, sizeof name, "%s.tpl", row.model_name);
        bg_tpl = qeLoadTexture(name);
        std::snprintf(name, sizeof name, "%s.gma", row.model_name);
        bg_gma = qeLoadModel(name, bg_tpl);
        qeSetAllocHook(old);
        DVDEmuChangeDir("/");
    }
    if (bg_nl_names[type]) {
        char tex[64];
        DVDEmuChangeDir("bg/");
        std::snprintf(tex, sizeof tex, "%s_p.lz", bg_nl_names[type]);
        std::snprintf(name, sizeof name, "%s.lz", bg_nl_names[type]);
        nl2ngc_load(&bg_nl, &bg_nl_tpl, name, tex);
        DVDEmuChangeDir("/");
    }
    if (row.work_size) {
        bg_state.work = heap_alloc_or_panic(OSGetCurrentHeap(), row.work_size, "background", 1711);
        // Cleared so that the type's handlers start from zeros and not from what the heap block
        // held before.
        std::memset(bg_state.work, 0, row.work_size);
    }
}

} // namespace

void bg_load(s32 type) {
    // Asking for the loaded type again keeps its files and its work block as they are.
    if (type == bg_type) return;
    s32 previous = OSSetCurrentHeap(bg_heap());
    // The old files go before the new ones load, so the heap never has to hold both sets.
    if (bg_type > 0) free_files();
    // -1 passes through as no background, while 44 or -5 is reported and becomes 0. The previous
    // background has been freed by then, so a bad type leaves none loaded.
    if (type >= BG_TYPE_COUNT || type < -1) {
        OSReport("background: type %d has no row; no background loaded\n", type);
        type = 0;
    }
    if (type > 0) load_files(type);
    OSSetCurrentHeap(previous);
    bg_guest_bg_models = bg_gma;
    bg_type = s16(type);
    bg_state.type = bg_type;
    light_reset(stage_requested_id);
    stage_ambience_select();
}

void bg_preload(s32 type) {
    if (type == bg_type || !type_valid(type)) return;
    char name[64];
    auto request = [&](const char* stem, const char* a, const char* b) {
        DVDEmuChangeDir("bg/");
        std::snprintf(name, sizeof name, a, stem);
        file_request_by_path(name);
        std::snprintf(name, sizeof name, b, stem);
        file_request_by_path(name);
        DVDEmuChangeDir("/");
    };
    if (row_of(type).model_name) request(row_of(type).model_name, "%s.gma", "%s.tpl");
    if (bg_nl_names[type]) request(bg_nl_names[type], "%s_p.lz", "%s.lz");
}

void bg_free() {
    // The event ends before the files are freed, since its handlers would otherwise run on a
    // released work block and models.
    if (event_get_state(EVENT_BACKGROUND) != STAT_NULL) event_dest(EVENT_BACKGROUND);
    if (bg_type > 0) {
        s32 previous = OSSetCurrentHeap(bg_heap());
        free_files();
        OSSetCurrentHeap(previous);
    }
    // With -1 stored, a later bg_load of the same type does not match and loads the files again.
    bg_type = -1;
    bg_state.type = -1;
    bg_guest_bg_models = nullptr;
}

void background_init() {
    // These three values are set before the event starts, so they are saved across the reset of
    // bg_state just below.
    s16 type = bg_type;
    void* work = bg_state.work;
    u32 seed = bg_state.seed;
    bg_state = {};
    bg_state.type = type;
    bg_state.work = work;
    bg_state.seed = seed;
    bg_state.clock = 0.0f;
    bg_state.flags = 0;
    // Without a valid type, the clear colour, parameters and light groups come from row 0.
    const s32 row = type_valid(type) ? type : 0;
    std::memcpy(bg_state.clear_color, bg_type_table[row].clear_color, 4);
    mtx_identity(&bg_state.matrix);
    bg_state.param_a = bg_type_param_a[row];
    bg_state.param_b = bg_type_param_b[row];
    const s16* pair = bg_type_table[row].light_pair;
    bg_state.light_group_fg = pair[0] < 0 ? 0 : pair[0];
    bg_state.light_group_bg = pair[1] < 0 ? 4 : pair[1];
    // Has to run before the type's init, which is skipped when this makes the sky sphere active.
    s32 sky = bg_sky_sphere_init();
    if (type_valid(type)) {
        // The layout borrows the game's generator. One number is drawn to reseed it afterwards, so
        // however many numbers the type's init uses, the game's later sequence does not depend on
        // it. In between, the generator runs from bg_state.seed, and its last draw plus the frame
        // counter becomes the seed for the next init.
        u32 keep = u32(game_rand());
        game_srand(bg_state.seed);
        bg_state.frame_count = game_rand();
        if (!bg_sky_active) bg_type_table[type].init();
        bg_state.seed = u32(game_rand()) + frame_counter;
        game_srand(keep);
    }
    if (bg_init_trace_hook) bg_init_trace_hook(type, stage_id, sky);
}

bool bg_is_paused() {
    // Either debug flag is enough, but the background keeps moving while the view event is running
    // normally.
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) &&
           event_get_state(EVENT_VIEW) != STAT_NORMAL;
}

void background_main() {
    if (!bg_is_paused()) {
        bg_state.clock += 1.0f;
        bg_state.anim_clock[0] = bg_state.clock;
        ++bg_state.frame_count;
        // Counts ticks for as long as the decided flag is set: 1, 2, 3, then back to 0 on the
        // first tick without it. Clock 2 does the same for the ringout sub mode, and clocks 0 and
        // 3 follow the main clock.
        bg_state.anim_clock[1] = (info.flags & INFO_FLAG_DECIDED) ? bg_state.anim_clock[1] + 1.0f : 0.0f;
        bg_state.anim_clock[2] =
            sub_mode == SMD_GAME_RINGOUT_MAIN ? bg_state.anim_clock[2] + 1.0f : 0.0f;
        bg_state.anim_clock[3] = bg_state.clock;
    }
    // Runs during a pause as well; the handler then sees clocks that stand still.
    if (type_valid(bg_type) && !bg_sky_active) bg_type_table[bg_type].main();
}

void background_exit(s32) {
    // The type's exit runs while its hooks and parameters are still set. They are cleared
    // afterwards so that the next background does not call into this one's functions.
    if (!bg_sky_active && type_valid(bg_type)) bg_type_table[bg_type].exit();
    bg_state.draw_hook = nullptr;
    bg_state.param_a = 0;
    bg_state.param_b = 0;
    bg_state.stage_mesh_hook = nullptr;
    bg_state.object_mesh_hook = nullptr;
    bg_state.module_hook = nullptr;
    bg_state.light_mesh_hook = nullptr;
    // Returns the near plane to 0.1, whatever value the background left in it.
    view_near_plane = 0.1f;
}

void bg_draw() {
    if (!type_valid(bg_type)) return;
    // A nonzero result means the sky sphere has taken the place of the type's own draw.
    if (bg_sky_sphere_draw()) return;
    bg_type_table[bg_type].draw();
}

void bg_draw_hook() {
    if (bg_state.draw_hook) bg_state.draw_hook();
}

void bg_banana_notify(s32 bunch) {
    // With the sky sphere active the type's init was skipped, so its banana handler must not run
    // on a work block that was never set up.
    if (!bg_sky_active && type_valid(bg_type)) bg_type_table[bg_type].banana(bunch);
}

void bg_set_option(u32 seed) {
    bg_state.seed = seed;
}

void bg_loading_draw() {}

u32 bg_clear_color_rgba() {
    // Only while a background is up: a loaded type whose event has not
    // started has no colour of its own yet.
    if (bg_type <= 0 || event_get_state(EVENT_BACKGROUND) == STAT_NULL) return 0x000000ffu;
    const u8* c = bg_state.clear_color;
    // Bytes 10, 20, 30, ff in hex give 0x102030ff. Widening to u32 before the shift keeps a first
    // byte of 0x80 or more out of the sign bit of an int.
    return u32(c[0]) << 24 | u32(c[1]) << 16 | u32(c[2]) << 8 | c[3];
}
