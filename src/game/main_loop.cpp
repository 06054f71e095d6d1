#include "game/main_loop.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/memory/timer_list.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/module_reloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "core/pad/vibration.h"
#include "frontend/mini_mode.h"
#include "frontend/preview.h"
#include "frontend/records.h"
#include "frontend/sel_mode.h"
#include "game/call_trace.h"
#include "game/debug_menu.h"
#include "game/mode_main.h"
#include "platform/gs/gs.h"
#include "platform/host/host_memory.h"
#include "platform/pad/pad_host.h"
#include "render/bitmap.h"
#include "render/capture.h"
#include "render/capture_draw.h"
#include "render/draw_sync.h"
#include "render/gs_display.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qesystem.h"
#include "render/sprite.h"
#include "render/world_draw.h"
#include "save/memcard.h"
#include "save/recplay.h"
#include "scene/movie_frame.h"
#include "screens/pause.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "sound/sound_system.h"
#include "stage/course.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"

#include <cstring>

s32 tick_countdown;
f32 draw_time_meter;
u32 perf_ring[PERF_RING_SIZE];
s32 perf_ring_index;
u32 perf_latest;
void* fixed_work[FIXED_WORK_AREAS];
s32 main_heap_free_at_start;
main_loop_service_fn main_loop_service_hook[3];
main_loop_frame_done_fn main_loop_frame_done_hook;
main_loop_tick_fn main_loop_tick_hook;
u8 render_mode_change_pending;
s64 main_loop_seed = -1;

namespace {

// The fixed work areas cut from the arena's bottom: where each start is
// kept, and its size (the second is empty and shares the third's address).
struct fixed_work_row {
    void** slot;
    u32 size;
};
const fixed_work_row fixed_work_table[FIXED_WORK_AREAS] = {
    {&fixed_work[0], 65536},
    {&fixed_work[1], 0},
    {&fixed_work[2], 65536},
};
constexpr u32 CALLBACK_LIST_4_ONLY = 0xffffef;
constexpr u32 CALLBACK_LIST_5_ONLY = 0xffffdf;
constexpr s32 TIMER_NODES = 128;
constexpr s32 STORY_GAME_KIND = GAME_KIND_STORY;


callback_list_node timer_nodes[TIMER_NODES];
u32 frame_start_tick;

// Read only by loadable modules; kept so that they find them set.
u8 memcard_work[132];
u8 memcard_work2[8];
u8 memcard_flag;
u8 memcard_state[2];
u16 module_words[2];
u8 fixed_work_ready;

// Logic ticks begun since the program started.
u32 ticks_begun;

u16 saved_pressed[PAD_COUNT];

void service_empty() {}

s32 pad_hook_stop_rumble() {
    vibration_dest();
    return 1;
}

bool ticks_counted() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) == 0;
}

void draw_captured_picture() {
    ot_reset();
    viewport_full_screen();
    GXSetZMode(1, GX_CMP_ALWAYS, 0);
    capture_draw();
    GXSetZMode(1, GX_CMP_LEQUAL, 1);
    screen_capture_release = 2;
}

} // namespace

void mem_copy(void* dst, const void* src, u32 size) {
    std::memcpy(dst, src, size);
}

void sound_dvd_pump(s32 force) {
    call_trace("mxeUpdate");
    mxeUpdate();
    if (tick_countdown == 1 || (force & 0xff) == 1) {
        call_trace("DVDEmuServer");
        DVDEmuServer();
    }
}

void cut_fixed_work() {
    u8* lo = static_cast<u8*>(OSGetArenaLo());
    u32 total = 0;
    for (const fixed_work_row& row : fixed_work_table) {
        *row.slot = lo;
        u32 size = (row.size + 31) & ~31u;
        lo += size;
        total += size;
    }
    picture_work = lo;
    lo += (PICTURE_WORK_SIZE + 31) & ~31u;
    total += (PICTURE_WORK_SIZE + 31) & ~31u;
    OSReport("fixed work %u bytes\n", total);
    OSSetArenaLo(lo);
    MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
    OSSetCurrentHeap(MainHeap);
    OSSetArenaLo(OSGetArenaHi());
    main_heap_free_at_start = OSCheckHeap(MainHeap);
    draw_work_area = qesystem_locked_cache_alloc(1);
    fixed_work_ready = 1;
}

void perf_init() {
    frame_hook_empty();
    std::memset(perf_ring, 0, sizeof perf_ring);
    perf_ring_index = PERF_RING_SIZE - 1;
    perf_latest = 0;
    draw_time_meter = 0.0f;
}

u32 perf_max_frame_time() {
    u32 most = perf_latest;
    for (u32 v : perf_ring)
        if (v > most) most = v;
    return most;
}

void main_loop_setup() {
    DVDEmuChangeDir("/");
    cut_fixed_work();
    replay_work_area = fixed_work[0];
    memcard_init();
    std::memset(memcard_work, 0, sizeof memcard_work);
    std::memset(memcard_work2, 0, sizeof memcard_work2);
    memcard_flag = 1;
    memcard_state[0] = memcard_state[1] = 0;
    dip_switch_init();
    perf_init();
    model_disp_init();
}

void main_loop_teardown() {
    model_disp_shutdown();
    DVDEmuChangeDir("/");
    if (draw_work_area) qesystem_locked_cache_free(draw_work_area);
    draw_work_area = nullptr;
    picture_work = nullptr;
    // The next run cuts the same arena again: its heaps must not keep
    // descriptors over memory that is about to be reused, nor the bitmap
    // groups loaded into them. Group 0 was loaded before the heaps were laid
    // out and lies outside them: it is forgotten, and the next run loads it again.
    bitmap_free_all_groups();
    bitmap_forget_group(0);
    // The common NL archive lives in the main heap, which goes with the
    // arena: it is forgotten, and the next run loads it again.
    common_nl_slot = nl_model_slot{};
    // The stage, the resident model sets and the apes live in the heaps
    // too: they go now, as at a change of heap layout, or a later run would
    // free them into heaps laid out again over the same memory.
    if (heap_layout_clients.release_all) heap_layout_clients.release_all();
    ape_permanent_forget();
    // The sound groups go while their heaps still stand; the next run loads
    // the resident ones again.
    sound_resident_groups_unload();
    heap_layout_free();
}

void frame_begin() {
    frame_hook_empty();
    GsDrawSyncBegin();
    frame_start_tick = static_cast<u32>(OSGetTick());
    GXSetZMode(1, GX_CMP_LEQUAL, 1);
    GsSetAlphaCompare(GX_CMP_GREATER, 0);
}

void frame_draw_done() {
    GsDrawSyncWait();
    u32 ticks = static_cast<u32>(OSGetTick()) - frame_start_tick;
    draw_time_meter = static_cast<f32>(ticks) * 60.0f / 147456000.0f;
}

void frame_end() {
    if (dip_switch & DIP_DEBUG) {
        perf_latest = GsGetPacketBytesUsed();
        perf_ring[perf_ring_index] = perf_latest;
        if (--perf_ring_index < 0) perf_ring_index = PERF_RING_SIZE - 1;
    }
    GsVSyncWait();
    if (render_mode_change_pending) {
        GsApplyRenderMode(&gs_render_mode);
        render_mode_change_pending = 0;
    }
}

void main_loop_tick() {
    --tick_countdown;
    call_trace("tick");
    sound_dvd_pump(0);
    soft_stream_frame();
    // The story is always played: a story entered without a pad chosen for
    // its player (not from the menu) reads pad 0, and otherwise the pad of
    // the player who chose it.
    if (mode.game_kind == STORY_GAME_KIND && player_pad_map[0] < 0) player_pad_map[0] = 0;
    run_tick = ticks_begun++;
    pad_host_poll(run_tick);
    pad_read();
    pad_process();
    if (tick_countdown == 1)
        for (s32 n = 0; n < PAD_COUNT; ++n)
            saved_pressed[n] = pad_records[n].pressed.button;
    debug_mode_check();
    call_trace("mode_main");
    if (main_loop_tick_hook)
        main_loop_tick_hook();
    else
        mode_main();
    memcard_update();
    pool_sweep_all();
    timer_list_run(CALLBACK_LIST_4_ONLY);
    call_trace("event_main");
    event_main();
    timer_list_run(CALLBACK_LIST_5_ONLY);
    if (tick_countdown == 1 && ticks_counted()) ++game_tick_counter;
}

void main_loop_frame() {
    call_trace("frame");
    frame_parity ^= 1;
    nlSprReset();
    frame_begin();
    emxFlushRequests();
    tick_countdown = 2;
    main_loop_tick();
    main_loop_tick();
    // A press seen in the first tick stays visible to the rest of the frame.
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        if (!saved_pressed[n]) continue;
        pad_records[n].pressed.button = saved_pressed[n];
        if (pad_repeat_count[n] < PAD_REPEAT_DELAY) pad_records[n].repeat.button = saved_pressed[n];
    }
    static s32 last_main = -1, last_sub = -1;
    if (main_mode != last_main || sub_mode != last_sub) {
        last_main = main_mode;
        last_sub = sub_mode;
        gs_texture_cache_trim();
        host_memory_trim();
    }
    MovieServer();
    movie_frame_update();
    call_trace("draw");
    switch (screen_capture_request) {
    case CAPTURE_IDLE:
    case CAPTURE_REQUESTED:
        draw_frame();
        break;
    case CAPTURE_DONE:
        draw_captured_picture();
        break;
    default:
        break;
    }
    preview_capture();
    debug_menu_main();
    bitmap_draw_all();
    GsCopyToDisplay();
    frame_draw_done();
    frame_end();
    frame_end_hook();
    ++frame_counter;
    if (ticks_counted()) ++game_tick_counter;
    call_trace("frame_end");
}

bool main_loop_module_frame(main_loop_tick_fn tick) {
    main_loop_tick_fn saved = main_loop_tick_hook;
    main_loop_tick_hook = tick;
    main_loop_frame();
    main_loop_tick_hook = saved;
    if (main_loop_frame_done_hook) main_loop_frame_done_hook();
    return !(mode.flag & M_MODE_LEAVE_LOOP);
}

s32 main_loop_prolog() {
    OSReport("RELOCATION MAIN_LOOP LOADED\n");
    frame_counter = 0;
    main_loop_setup();
    mode_init();
    // The developer start skips the attract loop and the title.
    if (sel_developer_stage >= 0) {
        main_mode_request = MD_SEL;
        sub_mode_request = SMD_SEL_NGC_INIT;
    }
    bitmap_init();
    debug_window_init();
    event_clear_all();
    sound_init();
    MovieInitWork();
    light_init();

    main_loop_service_hook[0] = vibration_dest;
    main_loop_service_hook[1] = service_empty;
    main_loop_service_hook[2] = sound_se_volume_refresh;
    pad_hook_set(pad_hook_stop_rumble);

    pool_init_all();
    timer_list_init(timer_nodes, TIMER_NODES);

    replay_module_init();
    camera_init_all();
    stage_fog_select();
    ot_pool_init(fixed_work[2], fixed_work_table[2].size);
    ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
    draw_init_hook();
    draw_req_reset();

    common_archive_load();
    ape_init();
    ranking_reset_scores();
    ranking_init();
    stage_boot_init();

    module_words[0] = 0;
    module_words[1] = 1;
    course_played_clear();
    story_progress_clear();
    otakara_init();
    settings_init();
    pause_reset();

    ++frame_counter;
    game_srand(static_cast<u32>(main_loop_seed >= 0 ? static_cast<u64>(main_loop_seed) : OSGetTime()));

    heap_region_a_init();
    for (s32 group : {1, 15, 21, 26})
        sound_group_load(group);
    heap_layout_setup();
    vibration_set_mask(0);

    mini_frame_runner = main_loop_module_frame;
    for (;;) {
        main_loop_frame();
        if (main_loop_frame_done_hook) main_loop_frame_done_hook();
        if (mode.flag & M_MODE_LEAVE_LOOP) break;
    }
    mini_frame_runner = nullptr;
    sound_frame_stub();
    main_loop_teardown();
    return 0;
}

void main_loop_epilog() {
    rel_dest_all();
    main_loop_service_hook[0] = nullptr;
    main_loop_service_hook[2] = nullptr;
    pad_hook_set(nullptr);
    OSReport("RELOCATION MAIN_LOOP PURGED\n");
}

void main_loop_unresolved() {
    OSReport("\nError: A called an unlinked function.\n");
    OSReport("Address:      Back Chain    LR Save\n");
    OSPanic("main_loop.cpp", 1889, "%s", "");
}
