// Every hook the game reads has an owner: after the game's own start-up
// (game_hooks_install) and with the module that owns it linked as the game
// links it, each hook with a job is set, and the module's unlinking takes it
// back. A hook left empty says why. The source tree is read for every hook
// declared (a function pointer defined at file scope, one declared "=
// nullptr", a member of a hook record with a global instance), so a new
// hook without an owner or a reason fails here.
#include "background/background.h"
#include "background/bg_skin.h"
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/debug/debug_window.h"
#include "core/disc/disc_sound.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/module/module_reloc.h"
#include "core/module/overlay.h"
#include "core/pad/pad.h"
#include "effect/effect_calls.h"
#include "frontend/adv_mode.h"
#include "frontend/demo.h"
#include "frontend/fe_sound.h"
#include "frontend/mini_mode.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_work.h"
#include "frontend/sel_mode.h"
#include "frontend/story.h"
#include "game/game_hooks.h"
#include "party/bt_dotboard.h"
#include "party/bt_effect.h"
#include "party/bt_howto.h"
#include "party/bt_seq.h"
#include "party/bt_sound.h"
#include "render/bitmap.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/rend_efc_wormhole.h"
#include "render/shadow_req.h"
#include "render/sprite.h"
#include "render/view_lens.h"
#include "render/world_draw.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "scene/ending_text.h"
#include "scene/scnplay_fx_glow.h"
#include "screens/banner.h"
#include "screens/face_icon.h"
#include "screens/pause.h"
#include "screens/ranking_board.h"
#include "screens/screen_result.h"
#include "screens/title_sprites.h"
#include "sound/sound_ambience.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "stage/goal_score.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stage_draw.h"
#include "stage/stage_load.h"
#include "stage/stobj.h"
#include "stage/world.h"
#include "stage/wormhole.h"
#include "support/test_support.h"
#include "world/ape_calls.h"
#include "world/ball_services.h"
#include "world/replay_view.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A hook with a job: set once the game has started up (module null), or
// while that module is linked.
struct owned_hook {
    // The hook's expression as the macro spelled it, such as ape_calls.kind. It labels the
    // failures, and row_keys cuts it into the names the source scan can find, so its spelling has
    // to follow the declaration.
    const char* name;
    // Reads the hook anew at each call, so one row can be asked after start-up, after its module
    // is linked and again after the unlinking. A lambda converts to this plain function pointer
    // only while it captures nothing, so a row can name only what is visible at file scope.
    bool (*is_set)();
    // Null for a hook set at start-up. Otherwise the name link() hands to module_find and
    // module_entry; rows with the same text are tested together, in one link and unlink of that
    // module.
    const char* module;
};
// #hook keeps the argument's text while the lambda compiles the same expression:
// AT_START(ape_calls.kind) gives the name "ape_calls.kind", a test of ape_calls.kind against
// nullptr, and a null module. Name and test cannot drift apart, and a row whose hook was renamed
// no longer compiles.
#define AT_START(hook) {#hook, [] { return (hook) != nullptr; }, nullptr}
#define BY_MODULE(hook, module) {#hook, [] { return (hook) != nullptr; }, module}

// A hook that stays empty after start-up, and why.
struct unowned_hook {
    // Written by hand in the form the scan gives: the variable's name, or instance.member for a
    // record. No expression stands behind it, so a hook that is private to its own source file can
    // be listed too.
    const char* name;
    const char* why;
};

// The order of the rows means nothing to the tests. A row with an index, such as
// main_mode_handler_table[0], looks at that one entry on behalf of the whole array; row_keys drops
// the index before names are compared.
const owned_hook owned[] = {
    // The world draw's parts.
    AT_START(world_draw_parts.lights_update),
    AT_START(world_draw_parts.fog_apply),
    AT_START(world_draw_parts.fog_off),
    AT_START(world_draw_parts.ball_extras),
    AT_START(world_draw_parts.item_frame),
    AT_START(world_draw_parts.bg_loading_draw),
    AT_START(world_draw_parts.rend_efc_phase),
    AT_START(world_draw_parts.ranking_draw),
    AT_START(world_draw_parts.minimap_draw),
    AT_START(world_draw_parts.commend_active),
    AT_START(world_draw_parts.loading_left),
    AT_START(world_draw_parts.players_in_play),
    AT_START(world_draw_parts.bg_clear_color),
    AT_START(world_draw_parts.fog_color),
    AT_START(world_draw_parts.lights_view_reset),
    AT_START(world_draw_parts.bg_view_hook),
    AT_START(world_draw_parts.stage_display),
    AT_START(world_draw_parts.stage_special),
    AT_START(world_draw_parts.bg_draw),
    AT_START(world_draw_parts.items_draw),
    AT_START(world_draw_parts.stobj_draw),
    AT_START(world_draw_parts.effects_draw),
    AT_START(world_draw_parts.balls_draw),
    AT_START(world_draw_parts.lens_flare_on),
    AT_START(world_draw_parts.flare_halo_draw),
    AT_START(world_draw_parts.flare_draw),
    AT_START(world_draw_parts.ot_flush),
    AT_START(world_draw_parts.ot_depth_bias),
    AT_START(world_draw_parts.ot_add_bias),
    AT_START(world_draw_parts.callback_list_7),
    AT_START(world_draw_parts.player_markers),
    AT_START(world_draw_parts.sel_draw),
    AT_START(world_draw_parts.author_draw),
    AT_START(world_draw_parts.mini_draw),
    AT_START(world_draw_parts.game_ending_draw),
    AT_START(world_draw_parts.name_entry_draw),
    AT_START(world_draw_parts.adv_demo_end_test),
    AT_START(world_draw_parts.world_tilt),
    BY_MODULE(world_draw_parts.game_continue_draw, "maingame"),
    BY_MODULE(world_draw_parts.game_roll_draw, "maingame"),
    BY_MODULE(world_draw_parts.game_scenario_draw, "maingame"),
    BY_MODULE(world_draw_parts.game_lineup_draw, "maingame"),
    BY_MODULE(world_draw_parts.module_draw, "option"),
    AT_START(bitmap_pass_clients.debug_screen_draw),
    AT_START(bitmap_pass_clients.memcard_draw),
    AT_START(bitmap_pass_clients.mouse_draw),
    AT_START(bitmap_pass_clients.party_draw_2d),
    BY_MODULE(mini_main_hook, "bill"),
    BY_MODULE(mini_draw_hook, "bill"),
    BY_MODULE(mini_draw2d_hook, "bill"),

    // The main game's and the selection's module entries.
    BY_MODULE(rel_frame_hook, "maingame"),
    BY_MODULE(mode_story_next_stage_hook, "maingame"),
    BY_MODULE(screen_retry_count_hook, "maingame"),
    BY_MODULE(screen_continues_left_hook, "maingame"),
    BY_MODULE(info_services.module_time_limit, "maingame"),
    BY_MODULE(info_services.practice_time_limit, "maingame"),
    BY_MODULE(ball_story_numbers_hook, "maingame"),
    BY_MODULE(ending_text_points_hook, "maingame"),
    BY_MODULE(pause_scenario.busy, "maingame"),
    BY_MODULE(pause_scenario.ready, "maingame"),
    BY_MODULE(name_entry_story.points, "maingame"),
    BY_MODULE(name_entry_story.stages, "maingame"),
    BY_MODULE(name_entry_story.play_time, "maingame"),
    BY_MODULE(sel_main_hook, "sel_ngc"),
    BY_MODULE(camera_preview_byte_hook, "sel_ngc"),
    BY_MODULE(camera_preview_hold_hook, "sel_ngc"),
    BY_MODULE(pad_sel_scope_hook, "sel_ngc"),

    // The floor's services.
    AT_START(info_services.wormhole_warp_ball),
    AT_START(info_services.replay_mark_goal),
    AT_START(info_services.replay_mark_fall_out),
    AT_START(info_services.replay_mark_time_over),
    AT_START(info_services.replay_mark_bonus_end),
    AT_START(info_services.replay_stop_all),
    AT_START(info_services.replay_ended_in_goal),
    AT_START(info_services.bgm_play_stage),
    AT_START(info_services.ball_update_heading),
    AT_START(stage_load_calls.bg_load),
    AT_START(stage_load_calls.bg_free),
    AT_START(stage_load_calls.bg_preload),
    AT_START(stage_load_calls.replay_free),
    AT_START(stage_load_calls.minimap_origin_update),
    AT_START(stage_draw_wait),
    AT_START(stage_nl_draw_hook),
    AT_START(goal_bag_effect_hook),
    AT_START(goal_tape_replay_clock_hook),
    AT_START(item_bananas_hook),
    AT_START(item_bg_notify_hook),
    AT_START(item_comp_settings_hook),
    AT_START(item_pickup_effect_hook),
    AT_START(item_score_hook),
    AT_START(item_special_stage_hook),
    AT_START(stobj_bg_model_hook),
    AT_START(stobj_bg_type_hook),
    AT_START(stobj_minimap_scale_hook),
    AT_START(stobj_sound_hook),
    AT_START(wormhole_replay_mark_hook),
    AT_START(wormhole_efc_stage.each_wormhole),
    AT_START(wormhole_efc_stage.has_wormholes),
    AT_START(screen_bonus_counter_hook),
    AT_START(course_extra_apes_hook),
    AT_START(world_camera_yaw_hook),
    AT_START(world_demo_tilt_hook),

    // Balls, apes and cameras.
    AT_START(ball_1up_hook),
    AT_START(ball_banana_get_hook),
    AT_START(ball_demo_hook),
    AT_START(ball_replay.frame_count),
    AT_START(ball_replay.get_ball),
    AT_START(ape_calls.kind),
    AT_START(ape_calls.lose),
    AT_START(ape_calls.forward),
    AT_START(ape_voice_hook),
    AT_START(ape_effect_hook),
    AT_START(effect_calls.stage_probe),
    AT_START(effect_calls.lineup_floor),
    AT_START(effect_calls.lineup_matrix),
    AT_START(camera_ape_suspended),
    AT_START(camera_demo_init_hook),
    AT_START(camera_demo_main_hook),
    AT_START(camera_replay_ball_hook),
    AT_START(camera_world_tilt_source),
    AT_START(camera_lineup_hooks.bounds),
    AT_START(camera_lineup_hooks.count),
    AT_START(camera_lineup_hooks.frame),
    AT_START(camera_lineup_hooks.is_idle),
    AT_START(camera_lineup_hooks.slot_pos),
    AT_START(camera_replay_hooks.frame_count),
    AT_START(camera_replay_hooks.head),
    AT_START(camera_replay_hooks.position),
    AT_START(replay_view.get_tilt),
    AT_START(replay_view.get_object),
    AT_START(replay_view.get_counter),
    AT_START(replay_view.stage_frame),
    AT_START(light_hooks_installed.bg_type),
    AT_START(light_hooks_installed.commend_yaw),
    AT_START(shadow_hook),
    AT_START(view_lens_hook),

    // Backgrounds and scenes.
    AT_START(bg_scene_status_bg_hook),
    AT_START(bg_scene_status_event_hook),
    AT_START(bg_scene_status_progress_hook),
    AT_START(scnplay_fx_glow_sink),
    AT_START(adv_author.state_clear),
    AT_START(adv_author.set_scene),
    AT_START(adv_author.set_next_mode),
    AT_START(adv_author.set_start_hook),
    AT_START(adv_author.set_frame_hook),
    AT_START(adv_author.set_end_hook),
    AT_START(adv_author.set_draw_hook),
    AT_START(adv_author.get_step),
    AT_START(adv_author.get_step_count),
    AT_START(adv_author.get_scene_frame),
    AT_START(adv_author.get_scene_length),
    AT_START(adv_author.end),

    // Screens, front end and records.
    AT_START(screen_sound_hook),
    AT_START(screen_sound_direct_hook),
    AT_START(screen_unlock_message_hook),
    AT_START(face_icon_motion_hook),
    AT_START(face_icon_caption_width_hook),
    AT_START(title_board_width_hook),
    AT_START(pause_turned_away_hook),
    AT_START(pause_howto.create),
    AT_START(pause_howto.step),
    AT_START(pause_front_calls.sel_exit),
    AT_START(pause_front_calls.sel_load_stage),
    AT_START(pause_front_calls.otakara_add_points),
    AT_START(pause_front_calls.otakara_msg_open),
    AT_START(pause_front_calls.otakara_msg_active),
    AT_START(pause_front_calls.otakara_clear_last_points),
    AT_START(pause_front_calls.otakara_news),
    AT_START(ranking_board_sources.ranking_get),
    AT_START(ranking_board_sources.score_rank_block_get),
    AT_START(mini_ending_hooks.init),
    AT_START(mini_ending_hooks.main),
    AT_START(mini_ending_hooks.draw),
    AT_START(name_entry_ape_make),
    AT_START(story_stage_seen_hook),
    AT_START(sel_bg_seed_hook),
    AT_START(sysdata_regions[0].to_image),
    AT_START(sysdata_regions[0].from_image),
    AT_START(memcard_sound),

    // Sound and the loading of the disc.
    AT_START(fe_sound_clients.request),
    AT_START(fe_sound_clients.request_now),
    AT_START(fe_sound_clients.music),
    AT_START(fe_sound_clients.stop_streams),
    AT_START(fe_sound_clients.stop_effects),
    AT_START(sound_commend_active_hook),
    AT_START(disc_sound.server_step),
    AT_START(disc_sound.flush_requests),
    AT_START(disc_sound.load_stream_scripts),
    AT_START(heap_layout_clients.release_all),
    AT_START(heap_layout_clients.sound_groups_unload),
    AT_START(heap_layout_clients.sound_groups_reload),
    AT_START(bt_snd_ops.current_track),
    AT_START(bt_snd_ops.flush_tracks),
    AT_START(bt_snd_ops.get_state),
    AT_START(bt_snd_ops.length),
    AT_START(bt_snd_ops.next_track),
    AT_START(bt_snd_ops.position),
    AT_START(bt_snd_ops.prev_track),
    AT_START(bt_snd_ops.queue_track),
    AT_START(bt_snd_ops.set_state),
    AT_START(bt_snd_ops.set_volume),
    AT_START(bt_snd_ops.start_se),
    AT_START(bt_dot_model_draw),
    AT_START(bt_effect_module_models),
    AT_START(main_mode_handler_table[0]),
    AT_START(scnplay_fx_table[0]),
};

// These rows are text only: the tests compare the names with the source but never look at the
// hooks themselves. Moving a hook here from the table above therefore gives up the check that it
// is set and taken back. A bare name such as "hook" answers for that name wherever in the tree it
// is declared.
const unowned_hook unowned[] = {
    // Empty on purpose.
    {"pause_story_exit_hook",
     "the main game's story exit: the sub-mode after the exit saves, ends the story's road "
     "and leaves"},
    {"sel_draw_hook_fn", "the selection menu is a sprite of the 2-D pass: no 3-D draw of its own"},
    {"world_draw_parts.test_draw", "the test mode's module is a stand-in with no screen of its own"},
    {"world_draw_parts.view_event_draw",
     "no module of ours runs the VIEW event: the main game's view functions are empty"},
    {"world_draw_parts.adv_first_logo_draw",
     "the lead-in's logo is a sprite of the 2-D pass with no view of the world behind it"},
    {"world_draw_parts.capture_sync",
     "the screen capture is taken at the frame's end by GsCopyToDisplay; nothing asks for "
     "capture_request's drawing sync"},
    {"ball_mode_module_hook", "a party game's own ball modes: no stand-in plays balls of its own"},
    {"camera_mode_module_hook", "a party game's own camera modes: no stand-in has any"},
    {"ball_post_mode_hook", "a party game's pass after the ball modes: no stand-in has one"},
    {"item_pre_hook", "a party game's pass before the items: no stand-in has one"},

    // Set while their owner runs.
    {"bt_baseball_game_end_query", "the baseball and tennis stand-ins, while their match plays"},
    {"bt_baseball_play_mode_hook", "the baseball and tennis stand-ins, while their match plays"},
    {"bt_tennis_banner_query", "the baseball and tennis stand-ins, while their match plays"},
    {"bt_tennis_plate_query", "the baseball and tennis stand-ins, while their match plays"},
    {"ambience_hook", "the ambience row of the game kind, chosen when its sounds start"},
    {"stage_shape_surface", "the stage loader, while stage 892 and its shape field are loaded"},
    {"debug_pages.ape_info", "the debug menu, when it first builds its pages"},
    {"debug_pages.memcard_data", "the debug menu, when it first builds its pages"},
    {"sky_hook", "the background's sky row, chosen when the background starts"},
    {"sub_mode_dest", "each sub-mode that needs its own end, while it runs"},
    {"main_loop_service_hook", "the main loop's prolog, which fills its three rows"},
    {"main_loop_tick_hook", "the main loop, around a tick it runs on behalf of a module"},
    {"mini_frame_runner", "the main loop, while a party game runs its own frames"},
    {"model_disp.material_hook", "set around one draw by the code drawing, then put back"},
    {"gx_state_block.retrace_callback", "the graphics library's own, set through its calls"},
    {"gx_state_block.draw_done_callback", "the graphics library's own, set through its calls"},
    {"refill", "each movie's audio, by the movie that plays it"},

    // The registration slots of the lower layers, filled through their setters.
    {"alloc_hook", "the sound and model loaders' allocators, given by their users"},
    {"free_hook", "the sound and model loaders' allocators, given by their users"},
    {"error_callback", "the disc reader's, given by its caller"},
    {"handlers", "the retrace handlers, added by their users"},
    {"hook", "the packet output's, given by the drawing thread"},
    {"prepare", "the sound mixer's, given by the sound output"},
    {"report_hook", "the debug report's, given by its users"},
    {"pad_hook", "the vibration's, given by the main loop"},

    // The program's own command line and the tests.
    {"pad_script_card_hook", "the program, when an input script pulls the card"},
    {"shot_wanted", "the program's output options (--shots, --shot-frames)"},
    {"frame_shown", "the program's window, when it shows the frames"},
    {"call_trace_hook", "the program's trace options"},
    {"bg_init_trace_hook", "the program's --trace-background"},
    {"pad_host_rumble_trace_hook", "the program's --trace-rumble"},
    {"ranking_trace_hook", "the program's --trace-records"},
    {"sound_trace_request_hook", "the program's --trace-sounds"},
    {"sound_trace_start_hook", "the program's --trace-sounds"},
    {"emx_loop_trace_hook", "the program's --trace-sounds"},
    {"memcard_trace.step", "the program's --trace-card"},
    {"memcard_trace.end", "the program's --trace-card"},
    {"host_card_fault_hook", "fault injection of the card tests; the game never cuts its card work"},
    {"host_card_refuse_hook",
     "the card tests' read-only folders and immutable files; the game refuses no path itself"},
    {"host_video_lost_hook",
     "the program's entry: what a run stopped by a lost display still writes (shots, pacing "
     "log, WAV)"},
    {"host_video_stuck_hook",
     "the program's entry: what a run whose window's close is stuck still writes (the WAV, "
     "the closing line) and its exit code"},
    {"ee_emulation_stop_hook", "the tests of the console emulation's stops"},
    {"main_loop_frame_done_hook", "the tests that run the main loop in the test process"},
    {"demo_command_watch", "the attract demo's tests, which follow its timelines without a disc"},
    {"ball_sound_hook", "the ball tests' listener; the request itself goes to the sound cue"},
    {"text_line_hook", "the tests that keep a screen's words inside their panel, and the "
                       "program's --trace-text"},
    {"text_glyph_hook", "the program's --trace-text"},
};

// --- The hooks the source tree declares -------------------------------------------

std::string file_text(const std::filesystem::path& p) {
    // A file that cannot be opened comes back as an empty string, not as an error. The lower bound
    // on the number of hooks in the first test is what notices a tree that gave no text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline, and a newline that ends the text opens no further line. The
    // patterns anchored with ^ and $ thus see one line at a time, and a declaration broken over
    // two lines is matched as two separate pieces.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The body of each "struct NAME {" at the start of a line, by name.
std::map<std::string, std::string> struct_bodies(const std::string& text) {
    std::map<std::string, std::string> bodies;
    // Only white space may stand between the name and the brace, and the brace has to be on the
    // same line: a forward declaration or a struct with a base class gives no entry.
    static const std::regex head(R"(^struct\s+(\w+)\s*\{)");
    // An offset into the whole text and not a line number, because a match found in one line has
    // to be turned into the position of its brace, from where the body is read across lines.
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The last line may lack a newline; find then gives npos, which as a length means the rest
        // of the text.
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        std::smatch m;
        // The plain prefix test spares most lines the regular expression. Both start at column 0,
        // so an indented struct inside another one gets no entry; its members count for the outer
        // struct.
        if (line.rfind("struct ", 0) == 0 && std::regex_search(line, m, head)) {
            // The match ends with the brace, so its last character is where the body opens:
            // "struct foo {" is 12 characters long, and a line that starts at offset 100 has its
            // brace at 100 + 12 - 1 = 111.
            size_t i = at + size_t(m.position(0) + m.length(0)) - 1;
            s32 depth = 0;
            const size_t open = i;
            // The first character read is the opening brace, so depth is 1 at once and comes back
            // to 0 only at the brace that closes the struct; inner pairs go to 2 and back. Braces
            // in comments and strings count as well. A struct that is never closed runs to the end
            // of the text.
            for (; i < text.size(); ++i) {
                if (text[i] == '{') ++depth;
                if (text[i] == '}' && --depth == 0) break;
            }
            // The body keeps its opening brace and leaves out the closing one. If one text has two
            // structs of the same name, the later body replaces the earlier.
            bodies[m[1]] = text.substr(open, i - open);
        }
        if (end == std::string::npos) break;
        // Goes on with the next line and not behind the body, so the lines of the body are looked
        // at again; the column 0 rule above is what keeps nested structs out of the result.
        at = end + 1;
    }
    return bodies;
}

// Names: "name" for a hook variable or a member declared "= nullptr",
// "instance.member" for a member of a hook record with a global instance.
std::set<std::string> declared_hooks() {
    // Only the src folder is read: a function pointer declared by the tests needs no row.
    const std::filesystem::path src = test_support::source_dir() / "src";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".h" || ext == ".cpp") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());

    // Takes the name out of "(*name)(": "void (*step)(int);" gives step. It is applied only to
    // lines of struct bodies, where such text is expected to be a member.
    static const std::regex pointer_name(R"(\(\*\s*(\w+)\)\s*\()");
    // Not tied to the start of the line, so it finds indented members as well as variables, in
    // headers and sources alike. The whole declaration up to "= nullptr;" has to stand on one
    // line.
    static const std::regex null_default(R"(\(\*\s*(\w+)\)\s*\(.*\)\s*=\s*nullptr\s*;)");
    // Has to begin at column 0 and end in a semicolon, which leaves out indented statements inside
    // functions. The lookahead turns away type names, extern declarations and return statements:
    // "static void (*step)(int);" gives step, the same line with extern in front gives nothing.
    static const std::regex file_scope(
        R"(^(?!typedef|using|extern|return)[A-Za-z_][\w:<>\*& ]*\(\*\s*(\w+)\)\s*\(.*;\s*$)");
    // The two ways to name a function pointer type: "typedef void (*step_fn)(int);" and, in the
    // next pattern, "using step_fn = void (*)(int);" both give step_fn. A variable of such a type
    // shows no "(*" of its own, so the type names have to be known first.
    static const std::regex pointer_typedef(R"(typedef\s+[^;()]*\(\*\s*(\w+)\)\s*\()");
    static const std::regex pointer_using(R"(using\s+(\w+)\s*=\s*[^;()]*\(\*\)\s*\()");
    // Type, name, an optional array bound, then "=" or ";". "step_fn table[4] = {" gives step_fn
    // and table, while the function "step_fn find(int);" does not match, because a parenthesis
    // follows its name.
    static const std::regex typed_variable(R"(^(\w+)\s+(\w+)\s*(\[[^\]]*\])?\s*(=.*|;.*)$)");
    // Finds the instance of a record that a header makes public: "extern rec slot;" gives the type
    // rec and the name slot. An array or a pointer does not match, so the members of an array of
    // records are found only by their own names, through "= nullptr".
    static const std::regex global_instance(R"(^extern\s+(\w+)\s+(\w+)\s*;)");

    // Each file's text by its path, kept from the first pass so that the second need not read the
    // disc again.
    std::map<std::string, std::string> texts;
    std::set<std::string> pointer_types;
    // Member names by struct name, for the whole tree. Structs of the same name in different files
    // add to one list, so an instance of that type is credited with the members of all of them.
    std::map<std::string, std::vector<std::string>> record_members;
    // The regular expressions run only on lines that may match: they are
    // slow on the whole tree.
    const auto has = [](const std::string& line, const char* what) {
        return line.find(what) != std::string::npos;
    };
    // First pass: collect pointer types and record members from every file. It has to finish
    // before the second pass starts, since a variable may stand in a file that comes before the
    // one that declares its type.
    for (const auto& f : files) {
        const std::string text = texts[f.string()] = file_text(f);
        for (const std::string& line : lines_of(text)) {
            // Both type patterns contain the literal "(*", so skipping the other lines loses no
            // match. The same holds for the words typedef and using in the tests below.
            if (!has(line, "(*")) continue;
            std::smatch m;
            if (has(line, "typedef") && std::regex_search(line, m, pointer_typedef))
                pointer_types.insert(m[1]);
            if (has(line, "using") && std::regex_search(line, m, pointer_using))
                pointer_types.insert(m[1]);
        }
        // A member is the first pointer of its line: later ones are its
        // parameters.
        for (const auto& [name, body] : struct_bodies(text))
            for (const std::string& line : lines_of(body)) {
                std::smatch m;
                if (has(line, "(*") && std::regex_search(line, m, pointer_name))
                    record_members[name].push_back(m[1]);
            }
    }

    std::set<std::string> hooks;
    // Second pass: four rules put names into the set. One hook may enter under two names: a member
    // declared "= nullptr" gives its bare name, and a public instance of its record gives
    // instance.member. row_keys offers both forms for that reason.
    for (const auto& [path, text] : texts) {
        // The scan kept only .h and .cpp files, so what is no source here is a header. The length
        // test keeps the subtraction from wrapping round on a very short path.
        const bool source = path.size() > 4 && path.compare(path.size() - 4, 4, ".cpp") == 0;
        for (const std::string& line : lines_of(text)) {
            std::smatch m;
            const bool pointer = has(line, "(*");
            if (pointer && has(line, "nullptr") && std::regex_search(line, m, null_default))
                hooks.insert(m[1]);
            if (source && pointer && std::regex_search(line, m, file_scope)) hooks.insert(m[1]);
            // The type has to be the line's first word. Without a space find gives npos and the
            // whole line is taken, which can then match no variable. The lookup in the set comes
            // before the regular expression and spares it nearly all lines.
            const std::string first = line.substr(0, line.find(' '));
            if (source && pointer_types.count(first) && std::regex_match(line, m, typed_variable))
                hooks.insert(m[2]);
            // Instances are taken from headers only. With step a member of rec, "extern rec slot;"
            // adds "slot.step".
            if (!source && line.rfind("extern ", 0) == 0 &&
                std::regex_search(line, m, global_instance)) {
                const auto members = record_members.find(m[1]);
                // Most extern variables are of a type with no function pointers in it and declare
                // no hook.
                if (members == record_members.end()) continue;
                for (const std::string& member : members->second)
                    hooks.insert(std::string(m[2]) + "." + member);
            }
        }
    }
    return hooks;
}

// A row's name as the scan finds it: its last part, and "instance.member"
// for a member of a record.
std::vector<std::string> row_keys(const char* row) {
    std::string name = row;
    // Cuts out each index with its brackets: in "sysdata_regions[0].to_image" they stand at 15 and
    // 17, so 17 - 15 + 1 = 3 characters go and "sysdata_regions.to_image" is left.
    for (size_t open; (open = name.find('[')) != std::string::npos;)
        name.erase(open, name.find(']', open) - open + 1);
    std::vector<std::string> keys = {name};
    // The full name comes first and the part after the last dot second, here "to_image". A name
    // without a dot gives one key, so front() and back() are then the same string; the tests below
    // rely on there being at least one.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) keys.push_back(name.substr(dot + 1));
    return keys;
}

TEST(HookOwners, EveryDeclaredHookHasAnOwnerOrAReason) {
    const std::set<std::string> declared = declared_hooks();
    // Without this floor an empty scan would pass the next loop with nothing to compare. The 100
    // is a lower limit and not the number of hooks, so it need not follow every hook added or
    // removed.
    ASSERT_GT(declared.size(), 100u) << "the source tree was not read";
    std::set<std::string> listed;
    for (const owned_hook& h : owned)
        for (const std::string& k : row_keys(h.name))
            listed.insert(k);
    for (const unowned_hook& h : unowned)
        for (const std::string& k : row_keys(h.name))
            listed.insert(k);
    // An expectation and not an assertion, so one run names every hook that still needs a row.
    for (const std::string& hook : declared)
        EXPECT_TRUE(listed.count(hook)) << hook << " has neither an owner nor a reason here";
    // And no row names a hook that is gone.
    std::set<std::string> declared_keys = declared;
    // Either form of the name is enough, since the scan may know a record's member by only one of
    // them. For the second table this is the one check of the spelling, as its names are never
    // compiled.
    for (const owned_hook& h : owned)
        EXPECT_TRUE(declared_keys.count(row_keys(h.name).front()) ||
                    declared_keys.count(row_keys(h.name).back()))
            << h.name << " is no hook the source declares";
    for (const unowned_hook& h : unowned)
        EXPECT_TRUE(declared_keys.count(row_keys(h.name).front()) ||
                    declared_keys.count(row_keys(h.name).back()))
            << h.name << " is no hook the source declares";
}

// A module loaded as the game loads it (its data zeroed, its constructors
// run) and linked into a slot, which runs its prolog.
void link(const char* name, rel_module* slot) {
    // The test registers the modules before it comes here. A failed ASSERT leaves only this
    // function, which has to return void for it; the caller goes on to its own checks.
    const module_desc* m = module_find(name);
    ASSERT_NE(m, nullptr) << name;
    // Has to come before the constructors, or it would wipe out what they have just built. A
    // module without data skips it, so memset is never given a pointer that may lead nowhere.
    if (m->data_size) std::memset(m->data, 0, m->data_size);
    OverlayRunCtors(m->ctors, m->ctors + m->ctor_count);
    rel_link(module_entry(name), slot);
}

TEST(HookOwners, EveryHookWithAJobIsSetByItsOwner) {
    // The start-up rows are checked before any module is linked, so a module's prolog cannot fill
    // in for a hook that start-up left empty. Rows with a module pass here unseen.
    game_hooks_install();
    for (const owned_hook& h : owned)
        EXPECT_TRUE(h.module || h.is_set()) << h.name << " is empty after start-up";

    modules_register_all();
    pool_init_all();
    // No frame is being drawn: a module's leaving resets the views only,
    // whatever camera a suite run before left current.
    camera_current_id = -1;
    // A set, so a module with many rows is linked just once.
    std::set<std::string> modules;
    for (const owned_hook& h : owned)
        if (h.module) modules.insert(h.module);
    for (const std::string& name : modules) {
        SCOPED_TRACE(name);
        // Each round starts from a cleared mode, so that what one module left in it does not reach
        // the next.
        mode = {};
        // The mode each module is linked under: maingame has MD_GAME, option has MD_OPTION, and
        // sel_ngc and bill share MD_SEL. A module new to the table falls to MD_SEL unless it gets
        // a branch here.
        main_mode = name == "maingame" ? MD_GAME : name == "option" ? MD_OPTION : MD_SEL;
        sub_mode = name == "sel_ngc" ? SMD_SEL_NGC_MAIN : 0;
        // Fresh for each module, and it has to live until rel_dest has unlinked what link() put
        // into it.
        rel_module slot = {};
        link(name.c_str(), &slot);
        // Picks this round's rows: for "bill" the three mini hooks. The null test comes first
        // because a string may not be compared with a null pointer; the comparison itself is of
        // the text, not of addresses.
        const auto mine = [&](const owned_hook& h) { return h.module && name == h.module; };
        for (const owned_hook& h : owned)
            EXPECT_TRUE(!mine(h) || h.is_set()) << h.name;
        // Asking the same rows on both sides of the unlinking shows that the module takes its
        // hooks back: one that stayed set would point into a module that has left.
        rel_dest(&slot);
        for (const owned_hook& h : owned)
            EXPECT_TRUE(!mine(h) || !h.is_set()) << h.name << " stays after the module is unlinked";
    }
    // Leaves no sprite, mode or pending mode request from the last module to a test that runs
    // later in the same process.
    sprite_kill_all();
    pool_init_all();
    main_mode = MD_ADV;
    sub_mode = 0;
    sub_mode_request = SMD_REQUEST_NONE;
    main_mode_request = MD_REQUEST_NONE;
}

} // namespace
