// Running the built executable from the end-to-end tests.
#pragma once
#include "platform/types.h"
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// How long a test waits on a run (or the X server, or a window manager) for
// what it looks for: a line said, a file written, the run's end. Each wait
// ends as soon as that comes, so only a run that never gets there waits this
// long; a sanitized game on two cores that other suites keep busy takes many
// times what it takes alone.
constexpr std::chrono::seconds PATIENCE(300);

struct run_result {
    int exit_code = -1; // -1 when it did not exit normally
    std::string output; // standard output and standard error together
};

// Runs "<kovir> <args>" through the shell, after shell_prefix (for example
// "ulimit -f 8;"), and waits for it. The run's memory cards live in a
// temporary folder (its XDG_DATA_HOME) unless the arguments give --card.
run_result run_kovir(const std::string& args, const std::string& shell_prefix = "");

// The same as the user nobody, for roads where the host must refuse what
// it lets root do (a read-only folder): only a root process with setpriv
// can (can_run_as_nobody). The build tree may lie where nobody cannot go (a
// clone in a folder only its owner may enter, as root's home is), so nobody
// runs copies of the game and the demo disc made in a folder of the test's
// (game_for_nobody), handed over with dir. What the run reads or writes must
// be nobody's or open to all (give_to_nobody); the arguments should give
// --card and the copy's disc.
bool can_run_as_nobody();
struct nobody_game {
    std::string binary, disc; // the copies
    std::string why_not;      // "" when nobody can run them, else why not (the test skips)
};
nobody_game game_for_nobody(const std::filesystem::path& dir);
run_result run_kovir_as_nobody(const nobody_game& game, const std::string& args);
// Gives path and all it holds (symbolic links themselves) to nobody.
void give_to_nobody(const std::filesystem::path& path);

// Runs a shell command (its standard error sent where it wants it) and waits
// for it.
run_result run_shell(const std::string& command);

// Writes an input script into dir and gives its path.
std::string write_script(const std::string& dir, const std::string& text);

// A line of --trace-modes: the tick and the mode and sub-mode entered.
struct mode_change {
    unsigned tick;
    std::string main_mode;
    std::string sub_mode;
};
std::vector<mode_change> trace_of(const std::string& output);
// The ticks at which the trace enters sub-mode `sub`.
std::vector<unsigned> ticks_of(const std::vector<mode_change>& trace, const std::string& sub);
// The stages the floors of a run were, in order: the backgrounds
// (--trace-background) started as a floor's READY began (--trace-modes).
std::vector<int> floors_played(const std::string& output);
// The sound labels requested (--trace-sounds) from tick `from` to tick `to`.
std::vector<int> sounds_between(const std::string& output, unsigned from, unsigned to);

// An input script's press: `what` on `pad` at `tick`, let go two ticks later.
std::string press(unsigned tick, int pad, const char* what);

// A headless run of the demo disc with no card, seed 7 and the mode trace,
// playing `pads` for `frames` frames and keeping the shots of `shot_frames`
// in `shots`; `extra` adds options.
struct traced_run {
    run_result result;
    std::vector<mode_change> trace;
    std::string shots;
};
traced_run play(const std::string& pads, int frames, const std::vector<int>& shot_frames,
                const test_support::temp_dir& shots, const std::string& extra = "");

// The WAV of --audio-out: the file's bytes and its 16-bit stereo samples.
struct wav_audio {
    std::vector<u8> bytes;
    std::vector<s16> pcm; // left, right
    size_t frames() const { return pcm.size() / 2; }
    // Root mean square of both channels over [from, to) frames.
    f64 level(size_t from, size_t to) const;
    // The first frame from `from` on with a sample louder than 100.
    size_t first_sound(size_t from) const;
    // The strength of a tone of hz (at 48 000 Hz) in the left channel over
    // [from, to).
    f64 tone(size_t from, size_t to, f64 hz) const;
};
wav_audio read_wav(const std::string& path);
// The audio position (" audio N") of the first trace line holding `what`.
bool audio_of(const std::string& output, const std::string& what, size_t* at);
// The audio positions at which effects and voices started (--trace-sounds).
std::vector<size_t> effect_starts(const std::string& output);
// What plays over the ticks [from, to) after the audio position `at` when no
// effect or voice started in them nor in the second before them (the
// narrator's words and the apes' cries are shorter): the tune alone.
// Returns its level, or -1 when something else may sound then.
f64 tune_level(const wav_audio& w, const std::vector<size_t>& starts, size_t at, u32 from, u32 to);
// Loud as a tune plays: the synthesiser's tunes mix at 4000-6000.
constexpr f64 TUNE_LEVEL = 1500.0;
// The --trace-music lines that ask to play a row whose file the disc lacks
// (they end in "no file"), joined by newlines; empty when there are none.
std::string music_without_file(const std::string& output);

struct pixel {
    int r, g, b;
};
// A pixel of frame n of a --shots directory ({-1, -1, -1} and a test failure
// when the picture cannot be read).
pixel pixel_of(const std::string& dir, int frame, unsigned x, unsigned y);
// The picture of frame n of a --shots directory, RGBA.
std::vector<u8> frame_rgba(const std::string& dir, int frame, unsigned* w, unsigned* h);
// A box of frame n (x0 <= x < x1, y0 <= y < y1) compared with the golden
// tests/e2e/golden/<name>.png (KOVIR_UPDATE_GOLDENS=1 writes it).
void check_frame_golden(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                        unsigned y1, const std::string& name);

// How many pixels of the box [x0, x1) x [y0, y1) of frame n pass test(r, g, b).
template <class F>
int count_pixels(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                 unsigned y1, F test) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    int n = 0;
    for (unsigned y = y0; y < y1 && y < h; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (test(p[0], p[1], p[2])) ++n;
        }
    return n;
}

// A box of a frame, [x0, x1) x [y0, y1).
struct frame_region {
    unsigned x0, y0, x1, y1;
};

// The smallest box holding every pixel of [x0, x1) x [y0, y1) of frame n
// that passes test(r, g, b), its corners inclusive; all zero when none does.
template <class F>
frame_region ink_box(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                     unsigned y1, F test) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    frame_region box{x1, y1, 0, 0};
    bool any = false;
    for (unsigned y = y0; y < y1 && y < h; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (!test(p[0], p[1], p[2])) continue;
            any = true;
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                   std::max(box.y1, y)};
        }
    return any ? box : frame_region{0, 0, 0, 0};
}
// Pixels of the region whose colour differs by more than 8 in a channel
// between frames a and b; -1 when either frame is missing or their sizes differ.
int changed_pixels(const std::string& dir, int a, int b, frame_region r);

} // namespace e2e
