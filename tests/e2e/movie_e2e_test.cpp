// The attract movie seen from outside: the frames show the writer's
// pictures, one a frame, between the letterbox bands; its tune is in the WAV;
// left alone the demo lasts as long as the movie and the loop goes on to the
// title.
#include "e2e/e2e_run.h"
#include "sfd/sfd_demo.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string DISC = std::string("--disc ") + KOVIR_DEMO_DISC;

// The mean difference per channel between a shot and picture n of the movie
// over a grid of points, mapped through the display's scaling and the 50-Hz
// display's 40-line bands.
double difference(const std::vector<u8>& shot, u32 w, u32 h, const std::vector<u8>& picture) {
    constexpr u32 BAND = 40;
    double sum = 0;
    int n = 0;
    for (u32 y = 70; y < 410; y += 17)
        for (u32 x = 16; x < 624; x += 24) {
            const u32 fy = y * 448 / h;
            const u32 sy = (fy - BAND) * SFD_DEMO_HEIGHT / (448 - 2 * BAND);
            const u32 sx = x * SFD_DEMO_WIDTH / w;
            const u8* s = &shot[(size_t(y) * w + x) * 4];
            const u8* p = &picture[(size_t(sy) * SFD_DEMO_WIDTH + sx) * 3];
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(s[c]) - int(p[c]));
            n += 3;
        }
    return sum / n;
}

// The picture a shot shows: the best match among the pictures up to it.
int picture_of(const std::string& dir, int shot, double* error) {
    u32 w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, shot, &w, &h);
    std::vector<u8> picture(size_t(SFD_DEMO_WIDTH) * SFD_DEMO_HEIGHT * 3);
    int best = -1;
    *error = 1e9;
    for (int p = std::max(0, shot - 50); p <= shot; ++p) {
        sfd_demo_draw(u32(p), picture.data(), SFD_DEMO_WIDTH, SFD_DEMO_HEIGHT);
        const double e = difference(rgba, w, h, picture);
        if (e < *error) *error = e, best = p;
    }
    return best;
}

TEST(MovieEndToEnd, TheFramesShowThePicturesAndTheWavHoldsTheTune) {
    test_support::temp_dir dir;
    const std::string shots = (dir / "shots").string(), wav = (dir / "a.wav").string();
    const e2e::run_result r = e2e::run_kovir(DISC + " --headless --frames 110 --no-card --shots " +
                                             shots + " --shot-frames 75,95 --audio-out " + wav);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The demo's fade from black covers the first 60 frames.
    double e75 = 0, e95 = 0;
    const int p75 = picture_of(shots, 75, &e75);
    const int p95 = picture_of(shots, 95, &e95);
    EXPECT_LT(e75, 12.0) << "picture " << p75;
    EXPECT_LT(e95, 12.0) << "picture " << p95;
    // One picture a frame; the scene moves little from one picture to the
    // next, so the best match may be a neighbour.
    EXPECT_NEAR(p95 - p75, 20, 3);

    // The tune sounds from the movie's start: a level well above silence in
    // every tenth of a second of the second after the picture p75 - 25.
    std::ifstream f(wav, std::ios::binary);
    const std::vector<u8> bytes{std::istreambuf_iterator<char>(f), {}};
    ASSERT_GT(bytes.size(), 44u);
    const size_t frames = (bytes.size() - 44) / 4;
    const size_t from = size_t(75 - (p75 - 25)) * 1920;
    ASSERT_LT(from + 48000, frames);
    for (size_t part = 0; part < 10; ++part) {
        double sq = 0;
        for (size_t i = from + part * 4800; i < from + (part + 1) * 4800; ++i) {
            const s16 l = s16(bytes[44 + 4 * i] | bytes[45 + 4 * i] << 8);
            sq += double(l) * l;
        }
        EXPECT_GT(std::sqrt(sq / 4800), 500.0) << "tenth " << part;
    }
}

// Left alone, the demo lasts as long as its movie, then the attract movie page
// plays the attract list's scene (two apes over the movie, lit by the scene
// stage's light, to the movie's own tune) and the title follows it.
TEST(MovieEndToEnd, LeftAloneTheDemoRunsItsMovieThenTheMoviePageThenTheTitle) {
    test_support::temp_dir dir;
    const std::string shots = (dir / "shots").string(), wav = (dir / "a.wav").string();
    const e2e::run_result r = e2e::run_kovir(DISC + " --headless --frames 1286 --no-card --trace-modes"
                                                    " --shots " + shots + " --shot-frames 1146"
                                                    " --audio-out " + wav);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> t = e2e::trace_of(r.output);
    long demo = -1, page = -1, author = -1, over = -1, title = -1;
    for (const e2e::mode_change& c : t) {
        if (c.sub_mode == "SMD_ADV_DEMO_MAIN" && demo < 0) demo = long(c.tick);
        if (c.sub_mode == "SMD_ADV_MOVIE_INIT" && page < 0) page = long(c.tick);
        if (c.main_mode == "MD_AUTHOR" && c.sub_mode == "SMD_AUTHOR_PLAY_INIT" && author < 0)
            author = long(c.tick);
        if (c.sub_mode == "SMD_ADV_MOVIE_RETURN" && over < 0) over = long(c.tick);
        if (c.sub_mode == "SMD_ADV_TITLE_MAIN" && title < 0) title = long(c.tick);
    }
    ASSERT_GT(demo, 0) << r.output;
    // The movie's end ends the demo before its own length (the 50-tick
    // start wait and 97 units of 23 ticks): its pictures at two ticks each,
    // give or take the ticks the player takes to start and to report its
    // end, then the 60-tick wait.
    EXPECT_LT(2 * long(SFD_DEMO_FRAMES), 50 + 97 * 23);
    EXPECT_NEAR(page - demo, 2 * long(SFD_DEMO_FRAMES) + 60, 4) << r.output;
    EXPECT_EQ(author, page + 1) << r.output;
    EXPECT_GT(over, author + 200) << r.output;
    EXPECT_GT(title, over);
    // Half way through the page both apes stand over the movie, each fur
    // pixel its colour times one light factor of the stage's 0.6-1.6.
    auto lit_fur = [](int fr, int fg, int fb) {
        return [fr, fg, fb](u8 r, u8 g, u8 b) {
            const double k = r / double(fr);
            auto near = [k](u8 got, int fur) { return std::fabs(got - fur * k) <= 4.0; };
            return k >= 0.58 && k <= 1.62 && r < 255 && near(g, fg) && near(b, fb);
        };
    };
    EXPECT_GT(e2e::count_pixels(shots, 1146, 0, 120, 320, 400, lit_fur(150, 90, 40)), 300);
    EXPECT_GT(e2e::count_pixels(shots, 1146, 320, 120, 640, 400, lit_fur(230, 150, 170)), 300);

    // The page's movie plays its sound track: every half second of the page
    // (960 frames a tick, the sound starting 20 ticks before the first tick;
    // a margin of a second each side) is well above silence.
    const e2e::wav_audio w = e2e::read_wav(wav);
    const size_t first = size_t(author + 20 + 50) * 960, last = size_t(over + 20 - 50) * 960;
    ASSERT_LT(last, w.frames());
    ASSERT_GT(last, first + 4 * 24000);
    for (size_t at = first; at + 24000 <= last; at += 24000)
        EXPECT_GT(w.level(at, at + 24000), 500.0) << "frame " << at;

    // The demo's tune fades out with its movie: over the second before the
    // demo's end it is at most half as loud as over the four seconds before
    // its last two.
    const long end = page - 60;
    const auto at_tick = [](long tick) { return size_t(tick + 20) * 960; };
    const f64 playing = w.level(at_tick(end - 300), at_tick(end - 100));
    EXPECT_GT(playing, 1000.0);
    EXPECT_LT(w.level(at_tick(end - 50), at_tick(end)), playing / 2);
}

} // namespace
