// What the baseball and tennis games load besides their sound sets: the
// pack "sndadp" with three streamed tracks per game, and the pack "tennis"
// with the party effect set. The tracks are our own: a steady note pulsing
// four times a second, a different note per track, so that a recording
// tells which one plays.
#include "mkdisc/mkdisc.h"

#include "adx/adx_writer.h"
#include "gma/gma_bt_effect_models.h"
#include "synth/synth.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr u32 TRACK_RATE = 32000;

struct party_track {
    const char* name;
    f64 hz;
    u32 seconds;
};

// Each game's first track plays for eight seconds, then the second follows;
// the third carries the closing cards and results to the game's end.
const party_track party_tracks[] = {
    {"bbl_play", 392.0, 8},
    {"bbl_inning", 523.25, 20},
    {"bbl_final", 349.23, 32},
    {"ten_play", 440.0, 8},
    {"ten_set", 587.33, 20},
    {"ten_final", 659.25, 16},
};

std::vector<u8> party_track_file(const party_track& t) {
    const u32 frames = TRACK_RATE * t.seconds;
    std::vector<s16> pcm = synth_tone(TRACK_RATE, frames, t.hz, 12000);
    for (u32 i = 0; i < frames; ++i) {
        const f64 pulse = 0.6 + 0.4 * std::cos(2.0 * 3.14159265358979 * 4.0 * f64(i) / TRACK_RATE);
        pcm[i] = s16(f64(pcm[i]) * pulse);
    }
    adx_source src;
    src.rate = TRACK_RATE;
    src.channels = 1;
    src.pcm = std::move(pcm);
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    if (!adx_encode(src, &out, &layout, &why)) {
        std::fprintf(stderr, "mkdisc: track %s: %s\n", t.name, why.c_str());
        std::exit(1);
    }
    return out;
}

} // namespace

void mkdisc_add_party_content(mkdisc_desc* desc) {
    std::vector<mkdisc_file> tracks;
    for (const party_track& t : party_tracks)
        tracks.push_back({std::string(t.name) + ".adx", party_track_file(t)});
    desc->packs.push_back({"sndadp", std::move(tracks)});
    desc->packs.push_back({"tennis",
                           {{"bt_effect.tpl", gma_make_bt_effect_textures()},
                            {"bt_effect.gma", gma_make_bt_effect_models()}}});
}
