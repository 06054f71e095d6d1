// kovir: the game's executable. It sets up the console the game runs on (the
// memory, the disc in the drive, the display, the pads, the clock) from the
// command line, then hands over to the game, which never returns: the
// program ends from the per-frame check after --frames frames or when the
// window is closed.
#include "background/background.h"
#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/name_entry_work.h"
#include "frontend/sel_mode.h"
#include "game/boot.h"
#include "game/debug_menu.h"
#include "game/call_trace.h"
#include "game/iop_boot.h"
#include "game/main_loop.h"
#include "game/run_end.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_config.h"
#include "platform/ee/ee_memory.h"
#include "platform/ee/ee_retrace.h"
#include "platform/ee/ee_rtc.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_memory.h"
#include "platform/host/host_number.h"
#include "platform/host/host_list_option.h"
#include "platform/host/host_number_option.h"
#include "platform/host/host_card_files.h"
#include "platform/host/host_place.h"
#include "platform/host/host_stop_signal.h"
#include "platform/host/host_stdout.h"
#include "platform/host/host_video.h"
#include "platform/memcard/mc_lib.h"
#include "platform/pad/pad_host.h"
#include "platform/pad/pad_script.h"
#include "platform/stop/ee_fatal.h"
#include "save/memcard.h"
#include "save/recplay.h"
#include "scene/scene_fx_director.h"
#include "world/camera_record.h"
#include "sound/bgm_ctrl.h"
#include "sound/emx_client.h"
#include "sound/sound_request.h"
#include "sound/sound_tables_music.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "platform/stop/ee_printable.h"
#include "render/text.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

u32 frames_wanted; // 0: until the window is closed
bool hold_last;    // --hold: the window stays on the last frame until closed

// --pacing-log: when each frame was handed to the display, and at which
// retrace; and, with a window, when the window presented each picture.
struct pacing_entry {
    u64 ns;
    u64 retrace;
};
std::vector<pacing_entry> pacing;
std::vector<u64> pacing_presents;
std::string pacing_path;
// Made at the start, so that a log that cannot be made stops the run then,
// and put at its name when it is written whole at the end: till then a file
// at the name keeps its bytes (host_place.h).
host_output pacing_file;
bool pacing_failed; // the log could not be written whole

u64 steady_ns() {
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

// Before the window closes: its notes go with it. false (and the reason on
// standard error) when the log could not be written whole.
bool write_pacing_log() {
    if (pacing_file.fd < 0) return true;
    pacing_presents = host_video_take_present_times();
    std::string text = "# handed frame ns retrace / shown picture ns (steady clock) / underruns "
                       "of the sound device\n";
    char line[96];
    for (size_t i = 0; i < pacing.size(); ++i) {
        std::snprintf(line, sizeof line, "handed %zu %llu %llu\n", i,
                      static_cast<unsigned long long>(pacing[i].ns),
                      static_cast<unsigned long long>(pacing[i].retrace));
        text += line;
    }
    for (size_t i = 0; i < pacing_presents.size(); ++i) {
        std::snprintf(line, sizeof line, "shown %zu %llu\n", i,
                      static_cast<unsigned long long>(pacing_presents[i]));
        text += line;
    }
    std::snprintf(line, sizeof line, "underruns %llu\n",
                  static_cast<unsigned long long>(host_audio_underruns()));
    text += line;
    int error = host_output_write(pacing_file, text.data(), text.size());
    if (error == 0) error = host_output_place(&pacing_file);
    const int closed = host_output_close(&pacing_file);
    if (error == 0) error = closed;
    if (error != 0) {
        std::fprintf(stderr, "kovir: cannot write the pacing log %s: %s\n",
                     ee_printable(pacing_path).c_str(), std::strerror(error));
        pacing_failed = true;
        return false;
    }
    return true;
}

// A run that stops before its end writes no log: the name keeps what it
// held, and the unfinished file goes.
void drop_unwritten_pacing_log() {
    host_output_close(&pacing_file);
}

// --trace-modes: a line at every change of main mode or sub-mode, taken
// after the mode machine's run of the tick.
bool trace_modes_on = false;

// True once for each change of mode or sub-mode since the marks were set.
struct mode_marks {
    s32 main = -1, sub = -1;
    bool changed() {
        if (main_mode == main && sub_mode == sub) return false;
        main = main_mode;
        sub = sub_mode;
        return true;
    }
};

void trace_modes(const char* step) {
    static mode_marks seen;
    if (std::strcmp(step, "event_main") != 0 || !seen.changed()) return;
    std::printf("kovir: tick %u mode %s sub-mode %s\n", run_tick, mode_names[main_mode],
                sub_mode_names[sub_mode]);
}

// --trace-music: a line for every music request the game made in the tick
// (the stage tune, cross-fades, music commands), from the sound request
// record, with the stereo frames mixed before it; a request to play a row
// whose file the disc lacks ends in "no file".
bool trace_music_on = false;
const char* music_file_note(s32 row) {
    return row >= 0 && row < BGM_ROWS && !bgm_row_has_file(row) ? " no file" : "";
}
void trace_music() {
    static u64 seen = 0;
    const u64 total = u64(sound_req_record.dropped) + u64(sound_req_record.count);
    if (total < seen) seen = 0; // the record was cleared
    const u64 first_held = sound_req_record.dropped;
    for (u64 n = seen > first_held ? seen : first_held; n < total; ++n) {
        const sound_req_entry* e = sound_req_log_at(s32(n - first_held));
        if (!e) break;
        const unsigned long long audio = e->audio_frames;
        if (e->kind == SOUND_REQ_BGM_STAGE)
            std::printf("kovir: tick %u music stage row %u volume %d hold %u audio %llu%s\n",
                        run_tick, e->word, e->volume, e->input, audio,
                        music_file_note(s32(e->word)));
        else if (e->kind == SOUND_REQ_BGM)
            std::printf("kovir: tick %u music cross-fade row %u volume %d over %u audio %llu%s\n",
                        run_tick, e->word, e->volume, e->input, audio,
                        music_file_note(s32(e->word)));
        else if (e->kind == SOUND_REQ_JINGLE)
            std::printf("kovir: tick %u music jingle row %u audio %llu%s\n", run_tick,
                        e->word, audio, music_file_note(s32(e->word)));
        else if (e->kind == SOUND_REQ_BGM_CTRL)
            std::printf("kovir: tick %u music command %u value %d audio %llu%s\n",
                        run_tick, e->input, s32(e->word), audio,
                        e->input == BGM_CTRL_PLAY
                            ? music_file_note(bgm_command_row(e->word & 0xFFFF))
                            : "");
    }
    seen = total;
}

// --trace-sounds: a line for every request by label, and one for every
// effect the cue starts with the stereo frames mixed before it.
void trace_sound_request(u32 label, s32 variant, s32 player) {
    std::printf("kovir: tick %u sound %u variant %d player %d\n", run_tick, label, variant,
                player);
}
void trace_sound_start(u64 audio, s32 label, s32 row, s32 effect, s32 volume) {
    std::printf("kovir: tick %u audio %llu start label %d row %d effect %d volume %d\n",
                run_tick, static_cast<unsigned long long>(audio), label, row, effect,
                volume);
}

void trace_sound_loop(bool taken, s32 slot, s32 number, s32 alive) {
    std::printf("kovir: tick %u loop %s slot %d sound %d alive %d\n", run_tick,
                taken ? "taken" : "given back", slot, number, alive);
}

// --trace-scene-fx: a line whenever the count of cut-scene effect records
// or of live general effects of the scene kinds changes.
bool trace_scene_fx_on = false;
void trace_scene_fx() {
    static s32 last_records = -1, last_effects = -1;
    s32 records = 0, effects = 0;
    scene_fx_census(&records, &effects);
    if (records == last_records && effects == last_effects) return;
    last_records = records;
    last_effects = effects;
    std::printf("kovir: tick %u scene-fx records %d effects %d\n", run_tick, records, effects);
}

// --trace-scene-points: every tick while cut-scene effect records live, the
// drawing camera and the world points they are anchored at.
bool trace_scene_points_on = false;
void trace_scene_point(s32 type, const vec3& p) {
    std::printf("kovir: tick %u scene-point type %d at %.4f %.4f %.4f\n", run_tick, type, double(p.x),
                double(p.y), double(p.z));
}
void trace_scene_points() {
    s32 records = 0, effects = 0;
    scene_fx_census(&records, &effects);
    if (records == 0) return;
    const camera& c = camera_pool[0];
    std::printf("kovir: tick %u scene-camera eye %.4f %.4f %.4f look %.4f %.4f %.4f fov %d\n", run_tick,
                double(c.eye.x), double(c.eye.y), double(c.eye.z), double(c.look.x), double(c.look.y),
                double(c.look.z), int(c.fov));
    scene_fx_anchor_points(trace_scene_point);
    for (s32 slot = 0; slot < APE_SLOTS; ++slot)
        if (const ape* a = ape_slot_get(slot))
            std::printf("kovir: tick %u scene-character slot %d at %.4f %.4f %.4f\n", run_tick, slot,
                        double(a->position.x), double(a->position.y), double(a->position.z));
}

// --trace-rumble: a line at every change of a pad's motors.
void trace_rumble(int pad, bool small_on, u8 large_speed) {
    std::printf("kovir: tick %u rumble pad %d small %d large %u\n", run_tick, pad,
                small_on ? 1 : 0, unsigned(large_speed));
}

// --trace-background: a line at every start of a background.
void trace_background(s32 type, s32 stage, s32 sky) {
    std::printf("kovir: tick %u background type %d stage %d sky %d\n", run_tick, type,
                stage, sky);
}

// --trace-memory: at every change of mode, once the frame has given the
// heap's free pages back and served the movie player, what the process
// holds.
bool trace_memory_on = false;
void trace_memory(const char* step) {
    static mode_marks seen;
    if (std::strcmp(step, "draw") != 0 || !seen.changed()) return;
    const host_memory_figures m = host_memory_measure();
    std::printf("kovir: tick %u memory resident %lld peak %lld heap %lld used %lld free %lld "
                "mapped %lld\n",
                run_tick, static_cast<long long>(m.resident_kb),
                static_cast<long long>(m.peak_kb), static_cast<long long>(m.heap_kb),
                static_cast<long long>(m.heap_used_kb), static_cast<long long>(m.heap_free_kb),
                static_cast<long long>(m.mapped_kb));
}

// --trace-info: a line whenever the floor's result word changes (a goal, a
// fall-out, time over, a bonus floor's every banana taken) or a new floor
// sets its time limit, so that a script can tell when a floor's end came
// whatever the mode then does with it.
bool trace_info_on = false;
void trace_info() {
    static u32 flags = 0;
    static s16 limit = -1, stage = -1;
    if (info.flags == flags && info.time_limit == limit && stage_id == stage) return;
    flags = info.flags;
    limit = info.time_limit;
    stage = stage_id;
    std::printf("kovir: tick %u info stage %d flags 0x%x timer %d limit %d bananas %d\n",
                run_tick, stage, flags, info.timer, limit, info.bananas_left);
}

// --trace-cameras: every tick, each camera that films (on, with a
// viewport): its mode, eye and look point.
bool trace_cameras_on = false;
void trace_cameras() {
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        const camera& c = camera_pool[i];
        if (camera_status(i) != CAMERA_ON || c.viewport_w <= 0.0f || c.viewport_h <= 0.0f) continue;
        std::printf("kovir: tick %u camera %d mode %d eye %.4f %.4f %.4f look %.4f %.4f %.4f\n",
                    run_tick, int(i), int(c.mode), double(c.eye.x), double(c.eye.y),
                    double(c.eye.z), double(c.look.x), double(c.look.y), double(c.look.z));
    }
}

void trace_step(const char* step) {
    if (trace_modes_on) trace_modes(step);
    if (trace_memory_on) trace_memory(step);
    if (trace_music_on && std::strcmp(step, "event_main") == 0) trace_music();
    if (trace_scene_fx_on && std::strcmp(step, "event_main") == 0) trace_scene_fx();
    if (trace_scene_points_on && std::strcmp(step, "event_main") == 0) trace_scene_points();
    if (trace_info_on && std::strcmp(step, "event_main") == 0) trace_info();
    if (trace_cameras_on && std::strcmp(step, "event_main") == 0) trace_cameras();
}

// --trace-records: a line for every name committed into a ranking.
void trace_record(const char* where, s32 index, s32 row, const char* name, s32 value) {
    if (index >= 0)
        std::printf("kovir: tick %u record %s %d %d %s %d\n", run_tick, where, index, row,
                    ee_printable(name).c_str(), value);
    else
        std::printf("kovir: tick %u record %s %d %s %d\n", run_tick, where, row,
                    ee_printable(name).c_str(), value);
}

// The switch names of --dip: the table's names without "DIP_", any case.
std::string dip_names() {
    std::string names;
    for (const dip_switch_info& d : dip_switch_table) {
        if (!names.empty()) names += ", ";
        names += d.name + 4;
    }
    return names;
}

bool dip_lookup(std::string word, u32* bit) {
    for (char& c : word)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const dip_switch_info& d : dip_switch_table)
        if (word == d.name + 4) {
            *bit = 1u << d.bit;
            return true;
        }
    return false;
}

// The closing line, said once however the run ends.
void print_status() {
    static bool said;
    if (said) return;
    said = true;
    std::printf("kovir: frames %u ticks %u mode %s sub-mode %s\n", gs_present_frame_count(),
                run_tick, mode_names[main_mode], sub_mode_names[sub_mode]);
    std::fflush(stdout);
}

// The memory card of slot 1 pulled out or put back (F8 in the window, or a
// card line of the input script).
void card_in_or_out(bool in) {
    if (in)
        mc_lib_insert(0);
    else
        mc_lib_pull(0);
}

// A card line of the input script: the card pulled, put back, or a blank
// card swapped in.
void script_card_line(u8 card) {
    if (card == PAD_SCRIPT_CARD_BLANK)
        mc_lib_insert_blank(0);
    else
        card_in_or_out(card == PAD_SCRIPT_CARD_IN);
}

// The save the run owed the card was refused by the card folder.
bool card_save_failed;

// The exit code of a run that ends: 1 when what it owed (its lines on
// standard output, the pacing log, the save owed to the card) could not be
// written, 128 + the signal when one stopped it, else 0.
int end_code(bool logged) {
    if (const int lost = host_stdout_error()) {
        std::fprintf(stderr, "kovir: fatal: cannot write the standard output: %s\n",
                     std::strerror(lost));
        return 1;
    }
    if (!logged || card_save_failed) return 1;
    const int signal = host_stop_signal();
    if (signal == 0) return 0;
    std::fprintf(stderr, "kovir: stopped by signal %d (%s)\n", signal, strsignal(signal));
    return 128 + signal;
}

// Before a run ends, however it ends (the window closed, a signal, the last
// of --frames): a record a board has shown goes to the card, as the game's
// own save after the board would have put it there. A game under way is
// left as Exit game leaves it, a floor whose goal was crossed counted first:
// a story's points join the play points in that save, and a player alone's
// normal game pays its score and counts the game.
void keep_what_the_card_is_owed() {
    if (card_save_failed) return;
    game_run_end_settle();
    if (memcard_save_owed_now()) return;
    card_save_failed = true;
    std::fputs("kovir: the save the run owed the memory card failed; the card keeps what it "
               "held, and the run ends with exit code 1\n",
               stderr);
}

// The end of a run that is not held, once the card has what it is owed: the
// outputs written, then the closing line and the exit code.
[[noreturn]] void end_the_run() {
    const bool logged = write_pacing_log();
    gs_present_shutdown(); // the last frames written (or the run stopped) first
    print_status();
    std::exit(end_code(logged));
}

// After every presented frame, from the first one the boot shows. A signal
// that asks the program to stop counts as a request to close the window.
void check_frame() {
    if (const int lost = host_stdout_error())
        ee_fatal("cannot write the standard output: %s", std::strerror(lost));
    for (u32 n = host_video_take_card_key(); n > 0; --n) card_in_or_out(!mc_lib_card_in(0));
    if (!pacing_path.empty()) pacing.push_back({steady_ns(), ee_retrace_count()});
    bool done = frames_wanted != 0 && gs_present_frame_count() >= frames_wanted;
    if (!done && !gs_present_quit_requested()) return;
    keep_what_the_card_is_owed();
    if (hold_last && !gs_present_quit_requested()) {
        // Everything is written and said before the wait, so that whoever
        // looks at the window can read the status and the shots meanwhile.
        gs_present_flush();
        const bool logged = write_pacing_log();
        print_status();
        gs_present_hold();
        gs_present_shutdown();
        std::exit(end_code(logged));
    }
    end_the_run();
}

// The window's close waited on the display past its limit, or a stop signal
// came while the window opened or closed: the game thread is stuck in the
// display library, and the run ends from the thread that watched it. Before
// a close the card has had what it was owed and the shots and the pacing log
// are written; the pacing log of a run stopped as its window opened, the WAV
// made whole, and the closing line are seen to here.
int on_window_stuck() {
    const bool logged = write_pacing_log() && !pacing_failed;
    host_audio_close();
    print_status();
    return end_code(logged);
}

// The thread the game runs on: the card's work is the game's, done there.
std::thread::id game_thread;

// The display went away under the window: the run ends at once, leaving
// what a stopped run leaves. The card needs no display: on the game thread,
// the card job under way and the save owed are finished first, as a closed
// window finishes them; then the shots due, the pacing log, the WAV whole,
// and the closing line.
void on_display_lost() {
    if (std::this_thread::get_id() == game_thread) keep_what_the_card_is_owed();
    gs_present_flush();
    write_pacing_log();
    host_audio_close();
    print_status();
}

// A whole number from min to max, read as text by the one rule of every
// number of the command line (host_number.h): read straight into an
// unsigned option, "-5" would wrap, a number too long would be clipped and
// "010" would be octal.
CLI::Validator whole_number(u64 min, u64 max) {
    return host_number_option(min, max);
}

// An option naming a file or a folder: an empty name is refused, saying what
// the option wants (taken as "no file", it would quietly write nothing or
// fall back to the default).
CLI::Validator named(const char* what) {
    const std::string said = std::string("an empty name is no ") + what;
    return CLI::Validator(
        [said](std::string& name) -> std::string { return name.empty() ? said : std::string(); },
        "");
}

// --shot-frames: the frames written, as ranges first to last.
struct shot_range {
    u32 first, last;
};
std::vector<shot_range> shot_ranges;

bool shot_wanted(u32 frame) {
    for (const shot_range& r : shot_ranges)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

// "N" or "A-B" (A <= B), each a frame number 0 to 4294967295.
// --trace-text: every line of text and every character laid out in the
// frames written (all frames without --shot-frames), numbered within the
// frame, so that a test can find each letter in the picture. A frame's
// drawing goes to the GS as the next frame begins and is shown at that
// frame's end: what is laid out while picture N is shown lands in picture
// N + 1, the number it is traced under (the same as its PNG's).
u32 text_trace_line = 0;
u32 text_trace_frame = ~0u;
bool text_trace_frame_wanted() {
    const u32 frame = gs_present_frame_count() + 1;
    if (frame != text_trace_frame) {
        text_trace_frame = frame;
        text_trace_line = 0;
    }
    if (frames_wanted != 0 && frame >= frames_wanted) return false; // never shown
    return shot_ranges.empty() || shot_wanted(frame);
}
void trace_text_line(f32 left, f32 top, f32 width, const char* line) {
    if (!text_trace_frame_wanted()) return;
    const char* end = line;
    while (*end && *end != '\n')
        ++end;
    std::printf("kovir: frame %u text line %u at %.2f %.2f width %.2f \"%s\"\n", text_trace_frame,
                ++text_trace_line, double(left), double(top), double(width),
                ee_printable(std::string(line, end)).c_str());
}
void trace_text_glyph(const text_glyph_note& g) {
    if (!text_trace_frame_wanted()) return;
    static const char* const status[] = {"drawn", "missing", "foreign"};
    std::printf("kovir: frame %u text glyph %u font %d code %04x at %.2f %.2f size %.2f %.2f "
                "colour %06x alpha %.2f %s\n",
                text_trace_frame, text_trace_line, g.font, unsigned(g.code), double(g.x),
                double(g.y), double(g.w), double(g.h), unsigned(g.colour), double(g.alpha),
                status[g.status < 3 ? g.status : 1]);
}

bool shot_range_parse(const std::string& word, shot_range* range) {
    const size_t dash = word.find('-');
    u64 ends[2] = {0, 0};
    const std::string parts[2] = {word.substr(0, dash),
                                  dash == std::string::npos ? word : word.substr(dash + 1)};
    for (int i = 0; i < 2; ++i) {
        if (parts[i].empty() || !host_number_read(parts[i], 0, 0xffffffffu, &ends[i]).empty())
            return false;
    }
    if (ends[0] > ends[1]) return false;
    *range = {u32(ends[0]), u32(ends[1])};
    return true;
}

// A frame of --shot-frames that the run never reaches (every frame of the
// item at or past --frames N) would make a run that ends well and writes
// nothing it was asked for: refused, naming both options. A range that
// reaches past the end writes its frames up to the last.
void refuse_shots_past_the_end(const std::vector<std::string>& shot_words) {
    if (frames_wanted == 0) return;
    for (const std::string& words : shot_words)
        for (const std::string& word : host_list_items(words)) {
            shot_range r;
            if (!shot_range_parse(word, &r) || r.first < frames_wanted) continue;
            throw CLI::ValidationError(
                "--shot-frames", word + " lies past the last frame of --frames " +
                                     std::to_string(frames_wanted) + " (frames 0 to " +
                                     std::to_string(frames_wanted - 1) +
                                     "): give frames the run shows, or a larger --frames");
        }
}

// A path of the command line: an input the run reads or an output it writes.
struct run_path {
    std::string label; // what a refusal calls it: "the input script of --input (F)"
    const char* option;
    std::string path; // "" when the option is not given
    bool folder;      // an output folder, whose files have names of their own
    const char* use = "reads";
};

run_path given(const char* what, const char* option, const std::string& path, bool folder = false) {
    return {std::string(what) + " of " + option + " (" + path + ")", option, path, folder};
}

// An output never writes over what the run reads (the input script, the
// disc, the cards' folder: the same file or a place inside the folder) nor
// over another output, however its path is spelt. Each is refused while
// nothing is written yet, naming both options. Two output folders may be one:
// their files' names differ. Devices and pipes are written, not replaced.
void refuse_outputs_over_inputs(const std::vector<run_path>& inputs,
                                const std::vector<run_path>& outputs) {
    std::vector<host_place> places;
    for (const run_path& out : outputs)
        places.push_back(out.path.empty() ? host_place{} : host_place_of(out.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        const run_path& out = outputs[o];
        if (out.path.empty() || places[o].stream) continue;
        for (const run_path& in : inputs) {
            if (in.path.empty()) continue;
            const host_place read = host_place_of(in.path);
            if (read.stream || !host_place_within(places[o], read)) continue;
            throw CLI::ValidationError(
                out.option, out.path + (host_place_same(places[o], read) ? " is " : " lies in ") +
                                in.label + ", which the run " + in.use + ": give " + out.option +
                                " a place of its own");
        }
        for (size_t e = 0; e < o; ++e) {
            const run_path& earlier = outputs[e];
            if (earlier.path.empty() || (out.folder && earlier.folder)) continue;
            if (!host_place_same(places[o], places[e])) continue;
            throw CLI::ValidationError(out.option, out.path + " is " + earlier.label +
                                                       ", which the run writes too: give " +
                                                       out.option + " a place of its own");
        }
    }
}

// The cards' folder is written as well as read: it never lies in the disc,
// nor the disc in it, however either is spelt. Refused naming both options,
// as an output over an input is.
void refuse_card_and_disc_in_each_other(const run_path& disc, const run_path& card) {
    if (disc.path.empty() || card.path.empty()) return;
    const host_place read = host_place_of(disc.path), kept = host_place_of(card.path);
    if (host_place_within(kept, read))
        throw CLI::ValidationError(
            card.option, card.path + (host_place_same(kept, read) ? " is " : " lies in ") +
                             disc.label + ", which the run reads: give " + card.option +
                             " a folder of its own");
    if (host_place_within(read, kept))
        throw CLI::ValidationError(disc.option, disc.path + " lies in " + card.label +
                                                    ", which the run " + card.use + ": give " +
                                                    card.option + " a folder of its own");
}

// A file the run writes is a file or a device: a pipe would hold the start
// until something read it (or for ever), a socket cannot be opened, and
// a block device would be written over.
void refuse_outputs_that_are_no_file(const std::vector<run_path>& outputs) {
    for (const run_path& out : outputs) {
        if (out.path.empty() || out.folder) continue;
        const char* kind = host_place_of(out.path).odd;
        if (!kind) continue;
        throw CLI::ValidationError(out.option, out.path + " is " + kind + ", not a file: give " +
                                                   out.option +
                                                   " a file, or a device such as /dev/null");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Every line, a trace's or a warning's, reaches its file whole as it is
    // said, in one write: `tail -f` follows a run, a run killed keeps what
    // it said, and with both streams sent to one file neither cuts into a
    // line of the other (a file would otherwise get standard output in
    // blocks, split anywhere, at the buffer's fill and the run's end).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    // A line that cannot be written (a full disk, a file size limit) ends
    // the run at the next frame, as a shot that cannot be written does.
    host_stdout_watch();
    host_memory_setup();
    // A write past the file size limit (ulimit -f) fails as one to a full
    // disk does, and is said as that, rather than killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write into a connection whose other end has gone (the display server
    // stopped under the window, or the reader of our output closed its end)
    // fails with EPIPE as a write does, rather than killing the run where it
    // stands: the X library then reports the display lost and the run ends
    // with its files whole; lines nobody reads any more are simply lost.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"kovir: plays the game from a disc (by default the demo disc the build wrote).\n"
                 "With a display it opens a window; without one it needs --headless."};
    app.set_version_flag("--version", KOVIR_VERSION_TEXT, "print the version (and the commit it was built from) and exit");
    std::string disc_path;
    bool headless = false;
    std::string input_path;
    std::string shot_dir;
    std::string replay_dir;
    std::string language = "en";
    u32 scale = 1;
    bool fullscreen = false;
    u32 seed = 0;
    app.add_option("--disc", disc_path,
                   "the disc to play: a folder or an ISO 9660 image; it must hold the game's "
                   "modules (KOVIR/MODULES/IOPRP300.IMG)")
        ->type_name("DIR|ISO")
        ->check(named("disc: give a folder or an ISO image, or leave --disc out for the demo "
                      "disc"));
    app.add_flag("--headless", headless,
                 "run without a window (needs --frames N of 1 or more); without a display and "
                 "without --headless the program stops with exit code 1");
    app.add_option("--frames", frames_wanted,
                   "stop after N displayed frames, counted from the first one the boot shows "
                   "(with --shots: frame_000000.png to N - 1); 0, the default, runs until the "
                   "window is closed and is refused with --headless")
        ->transform(whole_number(0, 0xffffffffu))
        ->type_name("N");
    app.add_flag("--hold", hold_last,
                 "after the --frames N, keep the window showing the last frame until it is "
                 "closed (the status line comes first); needs a window and --frames N");
    app.add_option("--input", input_path,
                   "play the pads from an input script (docs/input-script.md); a pipe is read "
                   "as its lines come, a named pipe once a program writes it (the start waits "
                   "for it, and a stop signal ends the wait)")
        ->type_name("FILE")
        ->check(named("input script: give the script's file, or leave --input out"))
        ->check(CLI::Validator(
            [](std::string& path) -> std::string {
                std::error_code error;
                if (std::filesystem::is_directory(path, error))
                    return path + " is a folder, not an input script";
                // Opened and closed here, a named pipe would let its writer
                // go on and then lose it: the script's reading says.
                if (std::filesystem::is_fifo(path, error)) return std::string();
                FILE* f = std::fopen(path.c_str(), "rb");
                if (!f) return "cannot read " + path + ": " + std::strerror(errno);
                std::fclose(f);
                return std::string();
            },
            ""));
    app.add_option("--shots", shot_dir,
                   "write every displayed frame as a 640 x 480 PNG, as the window shows it, into "
                   "DIR; a frame that cannot be written stops the run with exit code 1")
        ->type_name("DIR")
        ->check(named("folder: give the folder for the frames, or leave --shots out"));
    std::vector<std::string> shot_words;
    app.add_option("--shot-frames", shot_words,
                   "with --shots, write only these frames: a comma-separated list of frame "
                   "numbers N and ranges A-B (A to B, both written); with --frames N, a frame "
                   "or range that starts at N or later is refused")
        ->needs("--shots")
        ->type_name("N|A-B[,...]")
        ->check(host_list_option("names no frame: give frame numbers N and ranges A-B, "
                                 "separated by commas",
                                 [](const std::string& word) -> std::string {
                                     shot_range r;
                                     return shot_range_parse(word, &r)
                                                ? std::string()
                                                : "not a frame N or a range A-B with A <= B (0 to "
                                                  "4294967295): " + word;
                                 }));
    app.add_option("--replay-dir", replay_dir,
                   "where the debug menu's replay save writes its files, each a new one in "
                   "DIR/replay or DIR/mc_replay (a name there already is kept and passed over; "
                   "standard error says what was written); without it, it saves nothing")
        ->type_name("DIR")
        ->check(named("folder: give the folder for the replays, or leave --replay-dir out"));
    const std::map<std::string, int> languages = {{"en", 0}, {"de", 1}, {"fr", 2},
                                                  {"es", 3}, {"it", 4}, {"ja", 5}};
    app.add_option("--language", language, "en, de, fr, es, it or ja")
        ->check(CLI::IsMember({"en", "de", "fr", "es", "it", "ja"}));
    CLI::Option* seed_option =
        app.add_option("--seed", seed,
                       "seed of the game's random numbers, 0 to 4294967295 (default: the clock)")
            ->transform(whole_number(0, 0xffffffffu))
            ->type_name("N");
    app.add_option("--scale", scale,
                   "window size in multiples of 640 x 480; lowered, saying so, to the largest "
                   "that fits the screen")
        ->transform(whole_number(1, 8))
        ->type_name("N");
    app.add_flag("--fullscreen", fullscreen,
                 "fill the screen at the desktop's resolution, the 4:3 picture centred between "
                 "black bars");
    std::string audio_out;
    app.add_option("--audio-out", audio_out,
                   "write the game's sound, as mixed (48 000 Hz, 16-bit stereo, 960 frames a "
                   "retrace), into a WAV file, with or without a window (a new file put at the "
                   "name as the run starts: a file there is replaced, never written into); a "
                   "file that cannot be written stops the run with exit code 1. A window plays the sound on the "
                   "sound device; without one (or when it fails: one warning) play is silent")
        ->type_name("FILE.wav")
        ->check(named("file: give the WAV file to write, or leave --audio-out out"));
    u32 gs_threads = 0; // 0: the default, once laziness is known
    app.add_option("--gs-threads", gs_threads,
                   "threads that draw the pictures, 1 to 16 (default: KOVIR_GS_THREADS when set, "
                   "which must be 1 to 16 as well, else 1 when frames nobody looks at are left "
                   "undrawn or a window shows them at the display's pace, else the processor "
                   "count, at most 4); 1 draws on the "
                   "game's own thread. The pictures are the same whatever the count")
        ->transform(whole_number(1, 16))
        ->type_name("N");
    std::string gs_lazy = gs_default_lazy_drawing() ? "on" : "off";
    app.add_option("--gs-lazy", gs_lazy,
                   "on: frames that nothing looks at (no shot, no window) are left undrawn when "
                   "the next frame covers them; off: every frame is drawn (default: on, off "
                   "when KOVIR_GS_LAZY=0). The pictures looked at are the same either way")
        ->check(CLI::IsMember({"on", "off"}));
    bool real_time = false;
    app.add_flag("--real-time", real_time,
                 "with --headless, wait for each retrace in real time as a window does, rather "
                 "than moving the clock on at once");
    app.add_option("--pacing-log", pacing_path,
                   "write, when the run ends, a line \"handed FRAME NS RETRACE\" for every "
                   "displayed frame (when it was handed to the display, on the steady clock, and "
                   "at which retrace) and, with a window, a line \"shown PICTURE NS\" for every "
                   "picture the window presented; scripts/measure-pacing sums them up. The log is "
                   "a new file put at the name once written whole: a file there is replaced, "
                   "never written into. A file that cannot be written stops the run with exit "
                   "code 1")
        ->type_name("FILE")
        ->check(named("file: give the file to write, or leave --pacing-log out"));
    std::string card_root;
    app.add_option("--card", card_root,
                   "the memory cards' folder: slot 1 is DIR/card0 (made an empty card when it is "
                   "absent or empty; a folder of other files is left alone and the slot stays "
                   "empty), slot 2 DIR/card1 when it exists; by default $XDG_DATA_HOME/kovir "
                   "(~/.local/share/kovir); F8 in the window pulls and inserts the card")
        ->type_name("DIR")
        ->check(named("folder: give the cards' folder, or leave --card out for the default"));
    bool no_card = false;
    app.add_flag("--no-card", no_card, "run with memory card slot 1 empty")->excludes("--card");
    std::string date_text;
    app.add_option("--date", date_text,
                   "the console clock at the start of a run on the virtual clock (without a "
                   "window or --real-time), moved on with it: it names and stamps the saves; "
                   "default 2001-01-01T00:00:00; in real time the clock is the PC's")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                ee_rtc_time t;
                return ee_rtc_parse(text.c_str(), &t) ? std::string()
                                                      : "not a date YYYY-MM-DDTHH:MM:SS of "
                                                        "2000 to 2099: " + text;
            },
            ""))
        ->type_name("YYYY-MM-DDTHH:MM:SS");
    app.add_flag("--trace-modes", trace_modes_on,
                 "print a line \"kovir: tick T mode M sub-mode S\" at every change of mode");
    app.add_flag("--trace-memory", trace_memory_on,
                 "print a line \"kovir: tick T memory resident R peak P heap H used U free F "
                 "mapped M\" at every change of mode, in kB: the process's resident size now and "
                 "at its largest, the heap's span, what is allocated and free in it, and the large "
                 "blocks mapped on their own");
    app.add_flag("--trace-music", trace_music_on,
                 "print a line \"kovir: tick T music ...\" for every music request the game "
                 "makes (the stage tune, cross-fades, music commands), ending in \"no file\" "
                 "when the row asked to play has no file on the disc");
    bool trace_sounds_on = false;
    app.add_flag("--trace-sounds", trace_sounds_on,
                 "print a line \"kovir: tick T sound LABEL variant V player P\" for every sound "
                 "request by label, \"kovir: tick T audio F start label L row R effect E "
                 "volume V\" for every effect started (F: the stereo frames mixed so far) and "
                 "\"kovir: tick T loop taken|given back slot G sound N alive A\" for every "
                 "looping sound of the effect server started or given back (A: those alive "
                 "after it)");
    bool trace_card_on = false;
    app.add_flag("--trace-card", trace_card_on,
                 "print a line \"kovir: tick T card phase P step S title A body B\" at each step "
                 "of a memory-card job and \"kovir: tick T card end result R has-result H crc C\" "
                 "at its end (C: the CRC of the data file it wrote or read; R: 0 done, 1 "
                 "unformatted or the answer A, 2 the answer B, -3 no card, -4 not found, -6 "
                 "damaged, -9 full ...: docs/memory-card.md lists them all), and \"kovir: tick "
                 "T replay menu ...\" for what the options' replay menu lists, loads and "
                 "deletes");
    app.add_flag("--trace-scene-fx", trace_scene_fx_on,
                 "print a line \"kovir: tick T scene-fx records R effects E\" whenever the count "
                 "of cut-scene effect records (R) or of live effects of the kinds they create (E) "
                 "changes");
    app.add_flag("--trace-scene-points", trace_scene_points_on,
                 "print, every tick while cut-scene effect records live, \"kovir: tick T scene-camera "
                 "eye X Y Z look X Y Z fov F\" (camera 0) and \"kovir: tick T scene-point type N at X Y "
                 "Z\" for every world point a record is anchored at, and \"kovir: tick T scene-character slot S "
                 "at X Y Z\" for every character");
    bool trace_records_on = false;
    app.add_flag("--trace-records", trace_records_on,
                 "print a line \"kovir: tick T record WHERE ROW NAME VALUE\" at every commit of "
                 "a name into a ranking (WHERE: board B, story, party C or best K)");
    s32 developer_stage = -1;
    app.add_option("--stage", developer_stage,
                   "developer start: skip the attract loop and the title and play stage N "
                   "(0-999) as a one-player game, again after every goal, fall-out or time over, "
                   "never costing a life")
        ->transform(whole_number(0, 999))
        ->type_name("N");
    app.add_flag("--trace-replay", replay_trace,
                 "print a line \"kovir: tick T replay slot S position P ball X Y Z\" for every "
                 "tick a replay is shown (P and the ball's position as the hexadecimal bits of "
                 "their floats), \"kovir: tick T replay kept slot S flags F frames N "
                 "priority P\" whenever a recording is kept, and \"kovir: tick T compact tick "
                 "K running X Y Z\" for every tick the card's compact recorder takes (the ball's "
                 "running position as the hexadecimal bits of its floats)");
    app.add_flag("--trace-info", trace_info_on,
                 "print a line \"kovir: tick T info stage S flags F timer N limit L bananas B\" "
                 "whenever the floor's result flags (F, hexadecimal: 0x1 goal, 0x2 time over, "
                 "0x4 fall-out, 0x200 every banana of a bonus floor taken), its time limit or "
                 "the stage change");
    bool trace_text_on = false;
    app.add_flag("--trace-text", trace_text_on,
                 "print, for every frame written (every frame without --shot-frames), a line "
                 "\"kovir: frame F text line N at X Y width W \"TEXT\"\" for every line of text "
                 "laid out and \"kovir: frame F text glyph N font K code C at X Y size W H "
                 "colour RRGGBB alpha A STATUS\" for each of its characters but spaces (N: the "
                 "line's number in the frame; X Y W H: its cell in the 640 x 480 screen of the "
                 "2-D layer; C: the character, hexadecimal; RRGGBB: its body's colour with the "
                 "add colour on it; STATUS: drawn, missing when the font has no glyph for it, "
                 "foreign when a byte of a two-byte code is drawn as a letter)");
    app.add_flag("--trace-cameras", trace_cameras_on,
                 "print, every tick, \"kovir: tick T camera C mode M eye X Y Z look X Y Z\" for "
                 "every camera that films (switched on, with a part of the screen)");
    bool trace_rumble_on = false;
    app.add_flag("--trace-rumble", trace_rumble_on,
                 "print a line \"kovir: tick T rumble pad P small S large L\" whenever the "
                 "motors of pad P (0-3) change (S: the small motor, 1 on; L: the large motor's "
                 "speed, 0-255), whether or not a gamepad feels it");
    bool trace_background_on = false;
    app.add_flag("--trace-background", trace_background_on,
                 "print a line \"kovir: tick T background type B stage S sky K\" at every start "
                 "of a background (K: 1 when the sky sphere stands in for the scenery)");
    std::vector<std::string> dip_words;
    app.add_option("--dip", dip_words,
                   "turn on debug switches at every start of the main loop: a comma-separated "
                   "list of " + dip_names())
        ->type_name("NAME[,NAME...]")
        ->check(host_list_option("names no switch: give a comma-separated list of the "
                                 "switches --help names",
                                 [](const std::string& word) -> std::string {
                                     u32 bit;
                                     return dip_lookup(word, &bit) ? std::string()
                                                                   : "unknown switch " + word;
                                 }));
    app.footer("Keys (pad 0, once the window has had the focus): on-screen A = Z or Space, B = X, "
               "X = C, Y = V (in Japanese A and B swap), Start = Return or Escape (pauses "
               "play); the arrow keys tilt the floor (with Shift half way), W A S D are the "
               "directional buttons, I J K L the second stick, Q and E the triggers L and R, R "
               "the Z button. Gamepads and the whole table: docs/input.md.\n\n"
               "Exit codes: 0 when the frames are done or the window is closed; 1 when it cannot "
               "run, a frame, the audio, the pacing log or the save the run owes the memory "
               "card at its end cannot be written, or the display goes away (no display, not a "
               "game disc, a fault of the game), with the reason on "
               "standard error (a write refused by a file size limit fails as one to a full "
               "disk does); 100 and up for a wrong command line, a number that is not decimal "
               "among them (leading zeros are read as decimal); 128 + the signal when "
               "SIGTERM, SIGINT or SIGHUP stopped it (the run ends as when the window is "
               "closed, writing the shots due, the pacing log and the audio).");
    // A value quoted in a refusal is the user's bytes: shown as a message
    // may show them (no control bytes reaching the terminal, a huge value cut),
    // and on the reason's one line (a line feed in a value could pass for a
    // line of the game's own). The hint after it keeps its lines.
    app.failure_message([](const CLI::App* refusing, const CLI::Error& e) {
        const std::string whole = CLI::FailureMessage::simple(refusing, e);
        const std::string_view reason = e.what();
        const size_t cut = whole.compare(0, reason.size(), reason) == 0 ? reason.size() : 0;
        return ee_fatal_quoted(whole.substr(0, cut), 400) + whole.substr(cut);
    });
    try {
        app.parse(argc, argv);
        if (headless && frames_wanted == 0)
            throw CLI::ValidationError(
                "--frames", "without a window the run would never end: give --frames N of 1 or "
                            "more with --headless");
        if (hold_last && (headless || frames_wanted == 0))
            throw CLI::ValidationError(
                "--hold", "holds the last of --frames N frames in the window: give --frames N "
                          "of 1 or more, without --headless");
        refuse_shots_past_the_end(shot_words);
        // The environment's count stands in for --gs-threads and keeps its rule.
        const char* threads_env = std::getenv("KOVIR_GS_THREADS");
        if (threads_env && gs_threads == 0) {
            std::string text = threads_env;
            const std::string wrong = whole_number(1, 16)(text);
            if (!wrong.empty()) throw CLI::ValidationError("KOVIR_GS_THREADS", wrong);
        }
        run_path disc = given("the disc", "--disc", disc_path);
        if (disc_path.empty())
            disc = {"the demo disc (" + disc_demo_path() + "), --disc's default", "--disc",
                    disc_demo_path(), false};
        run_path card = given("the cards' folder", "--card", card_root);
        if (no_card)
            card.path.clear();
        else if (card_root.empty())
            card = {"the cards' folder (" + host_card_default_root() + "), --card's default",
                    "--card", host_card_default_root(), false};
        card.use = "keeps its saves in";
        const std::vector<run_path> outputs = {
            given("the WAV file", "--audio-out", audio_out),
            given("the pacing log", "--pacing-log", pacing_path),
            given("the frames' folder", "--shots", shot_dir, true),
            given("the replays' folder", "--replay-dir", replay_dir, true)};
        refuse_outputs_that_are_no_file(outputs);
        refuse_card_and_disc_in_each_other(disc, card);
        refuse_outputs_over_inputs({given("the input script", "--input", input_path), disc, card},
                                   outputs);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    host_stop_signals_catch();

    ee_memory_init();
    if (disc_path.empty()) disc_path = disc_demo_path();
    if (disc_path.empty()) ee_fatal("no disc: give one with --disc, or build the demo disc");
    std::string why;
    // A folder without the modules is said to be no game disc before it is
    // read through (a home folder, a downloads folder).
    const char* missing = iop_boot_folder_missing_file(disc_path);
    if (!missing) {
        if (!disc_mount(disc_path, &why)) ee_fatal("cannot use the disc: %s", why.c_str());
        missing = iop_boot_missing_file(&why);
    }
    // (A module file there as something else is named for what it is.)
    if (missing && !why.empty())
        ee_fatal("cannot use the disc %s: %s", disc_path.c_str(), why.c_str());
    if (missing)
        ee_fatal("%s is not a game disc (no %s); the build writes the demo disc to "
                 "build/<preset>/disc, or make one with kovir-mkdisc",
                 disc_path.c_str(), missing);
    ee_config_set_language(languages.at(language));

    if (!pacing_path.empty()) {
        if (host_output_open(pacing_path, true, &pacing_file))
            std::atexit(drop_unwritten_pacing_log);
        else
            ee_fatal("cannot write the pacing log %s: %s", pacing_path.c_str(),
                     std::strerror(errno));
    }
    if (!shot_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(shot_dir, error);
        if (error)
            ee_fatal("cannot make the folder %s: %s", shot_dir.c_str(), error.message().c_str());
    }

    gs_present_config config;
    config.headless = headless;
    config.fullscreen = fullscreen;
    config.scale = scale;
    config.shot_dir = shot_dir;
    for (const std::string& words : shot_words)
        for (const std::string& word : host_list_items(words)) {
            shot_range r;
            if (shot_range_parse(word, &r)) shot_ranges.push_back(r);
        }
    if (!shot_words.empty()) config.shot_wanted = shot_wanted;
    config.frame_shown = check_frame;
    config.lazy_unseen = gs_lazy == "on";
    game_thread = std::this_thread::get_id();
    host_video_lost_hook = on_display_lost;
    host_video_stuck_hook = on_window_stuck;
    bool window = gs_present_init(config, &why);
    // A window looks at every frame: nothing would be left undrawn.
    const bool lazy = gs_lazy == "on" && !window;
    gs_set_draw_threads(gs_threads != 0 ? gs_threads : gs_default_draw_threads(lazy || window));
    gs_set_lazy_drawing(lazy);
    if (window && !pacing_path.empty()) host_video_note_present_times(true);
    if (!headless && !window)
        ee_fatal("no display to open a window on (%s); to run without one: kovir --headless "
                 "--frames N --shots DIR",
                 why.c_str());
    if (!audio_out.empty() && !host_audio_open_wav(audio_out, &why))
        ee_fatal("cannot write the audio: %s", why.c_str());
    if (window && !host_audio_open_device(&why))
        std::fprintf(stderr, "kovir: warning: no sound device (%s); playing without sound\n",
                     why.c_str());
    // Without a window nothing needs real time: the retraces come at once.
    ee_clock_use_virtual(!window && !real_time);
    if (!input_path.empty()) {
        // A pipe's writer may keep the start waiting; a stop signal meanwhile
        // ends the run before its first frame, as it would end any other.
        if (!pad_host_use_script(input_path.c_str())) end_the_run();
    } else if (!window || !pad_host_use_devices())
        pad_host_use_none();
    if (seed_option->count()) main_loop_seed = seed;
    ee_rtc_time start_date;
    if (!date_text.empty() && ee_rtc_parse(date_text.c_str(), &start_date))
        ee_rtc_set_start(start_date);
    if (!no_card) {
        if (card_root.empty()) card_root = host_card_default_root();
        if (card_root.empty())
            std::fprintf(stderr, "kovir: no folder for the memory cards (HOME is not set); give "
                                 "one with --card DIR; slot 1 is empty\n");
        else
            mc_lib_mount_root(card_root);
    }
    mc_lib_set_background_commits(window || real_time);
    pad_script_card_hook = script_card_line;
    for (const std::string& words : dip_words)
        for (const std::string& word : host_list_items(words)) {
            u32 bit = 0;
            if (dip_lookup(word, &bit)) dip_switch_extra |= bit;
        }
    if (trace_records_on) ranking_trace_hook = trace_record;
    if (developer_stage >= 0) sel_developer_stage = developer_stage;
    if (trace_background_on) bg_init_trace_hook = trace_background;
    if (trace_text_on) {
        text_line_hook = trace_text_line;
        text_glyph_hook = trace_text_glyph;
    }
    if (trace_rumble_on) pad_host_rumble_trace_hook = trace_rumble;
    if (trace_sounds_on) {
        sound_trace_request_hook = trace_sound_request;
        sound_trace_start_hook = trace_sound_start;
        emx_loop_trace_hook = trace_sound_loop;
    }
    if (trace_card_on) memcard_trace_print();
    debug_replay_set_folder(replay_dir.c_str());
    if (trace_modes_on || trace_memory_on || trace_music_on || trace_scene_fx_on ||
        trace_scene_points_on || trace_info_on || trace_cameras_on)
        call_trace_hook = trace_step;

    game_main(argc, argv);
}
