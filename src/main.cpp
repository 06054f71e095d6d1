// kovir: the game's executable. It sets up the console the game runs on (the
// memory, the disc in the drive, the display, the pads, the clock) from the
// command line, then hands over to the game, which never returns: the
// program ends from the per-frame check after --frames frames or when the
// window is closed.
#include "core/mode/mode.h"
#include "game/boot.h"
#include "game/main_loop.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_config.h"
#include "platform/ee/ee_fatal.h"
#include "platform/ee/ee_memory.h"
#include "platform/gs/gs_present.h"
#include "platform/pad/pad_host.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

u32 frames_wanted; // 0: no limit

void print_status() {
    std::printf("kovir: frames %u ticks %u mode %s sub-mode %s\n", frame_counter - 1,
                game_tick_counter, mode_names[main_mode], sub_mode_names[sub_mode]);
    std::fflush(stdout);
}

// After every displayed frame (the frame counter starts at 1).
void check_frame() {
    bool done = frames_wanted != 0 && frame_counter - 1 >= frames_wanted;
    if (!done && !gs_present_quit_requested()) return;
    print_status();
    gs_present_shutdown();
    std::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"kovir: plays the game from a disc (by default the demo disc the build wrote)"};
    std::string disc_path;
    bool headless = false;
    std::string input_path;
    std::string shot_dir;
    std::string language = "en";
    u32 scale = 1;
    bool fullscreen = false;
    s64 seed = -1;
    app.add_option("--disc", disc_path, "the disc to play: a folder or an ISO 9660 image");
    app.add_flag("--headless", headless, "run without a window (also when there is no display)");
    app.add_option("--frames", frames_wanted, "stop after N displayed frames");
    app.add_option("--input", input_path, "play the pads from an input script")
        ->check(CLI::ExistingFile);
    app.add_option("--shots", shot_dir, "write every displayed frame as PNG into DIR");
    const std::map<std::string, int> languages = {{"en", 0}, {"de", 1}, {"fr", 2},
                                                  {"es", 3}, {"it", 4}, {"ja", 5}};
    app.add_option("--language", language, "en, de, fr, es, it or ja")
        ->check(CLI::IsMember({"en", "de", "fr", "es", "it", "ja"}));
    app.add_option("--seed", seed, "seed of the game's random numbers (default: the clock)");
    app.add_option("--scale", scale, "window size in multiples of 640 x 480")
        ->check(CLI::Range(1, 8));
    app.add_flag("--fullscreen", fullscreen, "fill the screen");
    CLI11_PARSE(app, argc, argv);

    ee_memory_init();
    if (disc_path.empty()) disc_path = disc_demo_path();
    if (disc_path.empty()) ee_fatal("no disc: give one with --disc, or build the demo disc");
    std::string why;
    if (!disc_mount(disc_path, &why)) ee_fatal("cannot use the disc: %s", why.c_str());
    ee_config_set_language(languages.at(language));

    if (!shot_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(shot_dir, error);
        if (error) ee_fatal("cannot make the folder %s: %s", shot_dir.c_str(), error.message().c_str());
    }

    gs_present_config config;
    config.headless = headless;
    config.fullscreen = fullscreen;
    config.scale = scale;
    config.shot_dir = shot_dir;
    bool window = gs_present_init(config);
    // Without a window nothing needs real time: the retraces come at once.
    ee_clock_use_virtual(!window);
    if (!input_path.empty())
        pad_host_use_script(input_path.c_str());
    else if (!window || !pad_host_use_devices())
        pad_host_use_none();
    if (seed >= 0) main_loop_seed = seed;

    main_loop_frame_done_hook = check_frame;
    game_main(argc, argv);
}
