// The packs "sndstm" (music) and "sndstmse" (streamed effects) with their
// stream scripts: our own tunes for the rows the demo disc's screens
// request, stereo 32 kHz ADX with loop points; every other row has no file.
#include "mkdisc/mkdisc.h"

#include "adx/adx_writer.h"
#include "scp/stm_scp_writer.h"
#include "sound/sound_tables_music.h"
#include "synth/synth.h"
#include "synth/synth_seq.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr u32 MUSIC_RATE = 32000;

// Our own content failing its own writer is a fault of this program.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "mkdisc: %s\n", why.c_str());
    std::exit(1);
}

struct demo_tune {
    s32 row; // of the music table, which names the file
    u32 seed;
    u32 bars;
    bool minor;
    bool loops;
    u32 tempo = 120; // beats a minute
    // Drums alone: the attract demo's row joins the demo movie's own tune.
    bool drums_only = false;
};

// The rows the disc's screens request. The front end's: 40 (the logo
// jingle), 54 (title), 95 (the attract demo, over its movie's tune), 90 (a replay's showing), 0
// (the pause menu's cross-fade), 48 and 49 (entry, award). The floors', by
// the background type of each floor the courses and the story visit: 7
// (jungle; the information page too), 148, 42, 61, 16, 58 and 4, then the
// rows of the other types the family of floors brings: 1, 6, 11, 14, 63,
// 64, 70 and the classic stages' 147 and 149-156. The main game's: 12 and
// 13 (continue, game over), 68 (the ending), 50 (the credits).
const demo_tune demo_tunes[] = {
    {40, 40, 2, false, false},
    {54, 54, 8, false, true},
    {58, 58, 8, true, true},
    {12, 12, 4, true, true},
    {13, 13, 4, true, false},
    {48, 48, 4, false, true},
    {49, 49, 4, false, true},
    {0, 0, 4, false, true},
    {7, 7, 4, false, true, 132},
    {148, 148, 4, false, true, 144},
    {42, 42, 4, false, true, 152},
    {61, 61, 4, false, true, 126},
    {16, 16, 4, true, true, 108},
    {4, 4, 4, true, true, 100},
    {68, 68, 4, false, true, 96},
    {50, 50, 4, false, true, 112},
    {95, 95, 4, false, true, 120, true},
    {90, 90, 4, true, true, 116},
    // The family's floors: each type its own seed, mode and pace, so that
    // worlds next to each other in a course sound apart.
    {1, 301, 4, true, true, 92},
    {6, 306, 4, false, true, 138},
    {11, 311, 4, false, true, 118},
    {14, 314, 4, true, true, 160},
    {63, 363, 4, false, true, 146},
    {64, 364, 4, true, true, 84},
    {70, 370, 4, true, true, 124},
    {147, 447, 4, false, true, 136},
    {149, 449, 4, true, true, 150},
    {150, 450, 4, false, true, 128},
    {151, 451, 4, false, true, 110},
    {152, 452, 4, true, true, 104},
    {153, 453, 4, false, true, 140},
    {154, 454, 4, true, true, 134},
    {155, 455, 4, false, true, 156},
    {156, 456, 4, true, true, 98},
};

std::vector<u8> adx_file(const std::vector<s16>& stereo, bool loops, const char* name) {
    adx_source src;
    src.rate = MUSIC_RATE;
    src.channels = 2;
    src.pcm = stereo;
    src.looped = loops;
    src.loop_start = 0;
    src.loop_end = u32(stereo.size() / 2);
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    if (!adx_encode(src, &out, &layout, &why)) fail(std::string("stream ") + name + ": " + why);
    return out;
}

// Running water: two bands of noise, slowly swelling, one per side.
std::vector<s16> ambience(u32 seed, f64 cutoff, u32 seconds) {
    const u32 frames = MUSIC_RATE * seconds;
    std::vector<s16> left = synth_noise(frames, 9000, seed);
    std::vector<s16> right = synth_noise(frames, 9000, seed + 1);
    synth_lowpass(&left, MUSIC_RATE, cutoff);
    synth_lowpass(&right, MUSIC_RATE, cutoff * 1.3);
    return synth_stereo(left, right);
}

void add_pack(mkdisc_desc* desc, const char* pack, const char* script,
              std::vector<mkdisc_file> files, const std::vector<stm_scp_file>& flags) {
    std::string text, why;
    if (!stm_scp_build(std::string("stream script ") + script, flags, &text, &why)) fail(why);
    desc->packs.push_back({pack, std::move(files)});
    desc->loose.push_back({std::string("KOVIR/data/") + pack + "/" + script,
                           std::vector<u8>(text.begin(), text.end())});
}

} // namespace

void mkdisc_add_music_content(mkdisc_desc* desc) {
    std::vector<mkdisc_file> music;
    std::vector<stm_scp_file> music_flags;
    for (const demo_tune& t : demo_tunes) {
        synth_song song = synth_song_from_seed(t.seed, t.bars, t.minor, MUSIC_RATE);
        // A sixteenth's frames at the tune's own pace.
        song.step_frames = MUSIC_RATE * 15 / t.tempo;
        if (t.drums_only) song.tracks = {song.tracks.back()};
        const char* file = bgm_table[t.row].file;
        const std::string name = std::string(file) + ".adx";
        music.push_back({name, adx_file(synth_sequence(song), t.loops, file)});
        music_flags.push_back({name, t.loops});
    }
    add_pack(desc, "sndstm", "stmx.scp", std::move(music), music_flags);

    // RIVER_L (row 0) and the jungle's ambience (row 13), both looping.
    std::vector<mkdisc_file> effects;
    effects.push_back({"river_l.adx", adx_file(ambience(7, 900.0, 8), true, "river_l")});
    effects.push_back(
        {"jungle_ambience_l.adx", adx_file(ambience(11, 2500.0, 8), true, "jungle_ambience_l")});
    add_pack(desc, "sndstmse", "stmsex.scp", std::move(effects),
             {{"river_l.adx", true}, {"jungle_ambience_l.adx", true}});
}
