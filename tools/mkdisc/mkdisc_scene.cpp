#include "mkdisc/mkdisc_scene.h"

#include "gma/gma_writer.h"
#include "scene/author.h"
#include "scene/scene_demo.h"
#include "sfd/sfd_demo.h"
#include "sfd/sfd_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr u16 SCENE_DEMO_CORE_LENGTH = 360; // 300 ticks at 50 Hz
constexpr u16 SCENE_DEMO_FX_LENGTH = 90;    // 75 ticks at 50 Hz
constexpr u16 SCENE_DEMO_WHALE_LENGTH = 240; // 200 ticks at 50 Hz
constexpr u32 MOVIE_WIDTH = 640;
constexpr u32 MOVIE_HEIGHT = 448;
// A second beyond the playback for the fades at its end.
constexpr u32 MOVIE_SPARE_FRAMES = 25;

struct scene_movie {
    const char* path;
    s32 author_scene;
    u8 r, g, b; // the sky's colour
    // Its sound laid a fifth of a second behind the pictures in the file
    // rather than ahead of them: the player reads on for the sound.
    bool sound_behind = false;
};

// A sky fading to a horizon with a slow bright band: plain pictures that
// encode fast and show the cut scene over them.
void draw_sky(const scene_movie& m, u32 n, u8* rgb) {
    const u32 band = (n * 3) % MOVIE_HEIGHT;
    for (u32 y = 0; y < MOVIE_HEIGHT; ++y) {
        const u32 shade = 255 - y * 160 / MOVIE_HEIGHT;
        const u32 lift = (y >= band && y < band + 24) ? 40 : 0;
        const u8 px[3] = {u8(std::min(255u, m.r * shade / 255 + lift)),
                          u8(std::min(255u, m.g * shade / 255 + lift)),
                          u8(std::min(255u, m.b * shade / 255 + lift))};
        for (u32 x = 0; x < MOVIE_WIDTH; ++x) {
            u8* p = rgb + (size_t(y) * MOVIE_WIDTH + x) * 3;
            p[0] = px[0];
            p[1] = px[1];
            p[2] = px[2];
        }
    }
}

// Every movie carries a sound track: the attract movie's tune, in a key of
// its own, as long as the pictures. A still sky keeps its band at the top.
std::vector<u8> movie_of(const scene_movie& m, u32 frames, bool still) {
    sfd_source src;
    if (m.sound_behind) src.audio_lead = -src.audio_lead;
    src.width = MOVIE_WIDTH;
    src.height = MOVIE_HEIGHT;
    src.frames = frames;
    src.qscale = 12;
    src.gop = 25;
    src.draw = [&m, still](u32 n, u8* rgb) { draw_sky(m, still ? 0 : n, rgb); };
    std::vector<u8> bytes;
    std::string why;
    if (!sfd_demo_sound(frames, m.author_scene % 7 - 3, &src.adx, &why) ||
        !sfd_write(src, &bytes, &why)) {
        std::fprintf(stderr, "mkdisc: the movie %s: %s\n", m.path, why.c_str());
        std::exit(1);
    }
    return bytes;
}

} // namespace

u32 mkdisc_author_playback_ticks(s32 scene, const std::vector<u16>& lengths) {
    const ::author_scene& row = author_scene_table[scene];
    u32 counter = 0, ticks = 0;
    u32 tick = 0, length = 0;
    bool running = false, started = false;
    auto start = [&](s32 step) {
        const u32 n = row.first_scene + u32(step);
        running = n >= 1 && n <= lengths.size();
        if (!running) return;
        tick = 0;
        length = u32(lengths[n - 1]) * 50 / 60;
        started = false;
    };
    start(0);
    for (s32 step = 0; step < row.step_count; ++ticks) {
        const u32 wait = (u32(author_step_delay_table[scene][step]) + 18) * 2;
        if (counter < wait) {
            ++counter;
            continue;
        }
        if (tick >= length) {
            if (++step < row.step_count) start(step);
            else break;
        }
        if (running) {
            if (started) ++tick;
            if (tick > length) running = false;
            started = true;
        }
    }
    return ticks;
}

void mkdisc_add_scene_content(mkdisc_desc* desc) {
    const std::vector<scene_desc> s1a = scene_demo_scenes(0, 2, MKDISC_SCENE_DEMO_LENGTH);
    const std::vector<scene_desc> s1b = scene_demo_scenes(1, 1, MKDISC_SCENE_DEMO_LENGTH);
    // The third author, the close of the story's second world (the scene
    // viewer plays it too): the core's breakup (its pieces go 99 ticks, at
    // 50 a second, in, the last of them two seconds later, and fall), then
    // the effect scenes: the cast once without an effect and once with each,
    // and once more without one before the close camera; then the recipe
    // scenes, the author's last seven steps.
    std::vector<scene_desc> s2 = {scene_demo_core_scene(2, SCENE_DEMO_CORE_LENGTH)};
    for (scene_desc& d : scene_demo_fx_scenes(2, SCENE_DEMO_FX_LENGTH))
        s2.push_back(std::move(d));
    for (scene_desc& d : scene_demo_recipe_scenes(2, SCENE_DEMO_FX_LENGTH))
        s2.push_back(std::move(d));
    // The close of the third world: the whale's one scene; the author's
    // later steps find no scene and pass at once.
    const std::vector<scene_desc> s3 = {scene_demo_whale_scene(3, SCENE_DEMO_WHALE_LENGTH)};
    const std::vector<scene_desc> end1 = scene_demo_scenes(12, 1, MKDISC_SCENE_DEMO_LENGTH);
    mkdisc_pack pack{"scnplay", {}};
    pack.files.push_back({"scndat_SCENE1A.bin", scene_file_write(s1a)});
    pack.files.push_back({"scndat_SCENE1B.bin", scene_file_write(s1b)});
    pack.files.push_back({"scndat_SCENE2.bin", scene_file_write(s2)});
    pack.files.push_back({"scndat_SCENE3.bin", scene_file_write(s3)});
    pack.files.push_back({"scndat_ENDING1.bin", scene_file_write(end1)});
    desc->packs.push_back(std::move(pack));

    // Story world 0's first floor is the Beginner course's first (the
    // stage pack writes it); the scenes' own stage models go beside it.
    for (mkdisc_pack& p : desc->packs)
        if (p.name == "stage") {
            p.files.push_back({"st000.gma", gma_build(scene_demo_stage_models())});
            p.files.push_back({"st000.tpl", scene_demo_stage_textures()});
        }

    auto lengths = [](const std::vector<scene_desc>& scenes) {
        std::vector<u16> l;
        for (const scene_desc& s : scenes) l.push_back(s.length);
        return l;
    };
    static const scene_movie movies[] = {
        {"KOVIR/data/movies/25fps/movie_1a.sfd", 0, 90, 150, 230},
        {"KOVIR/data/movies/25fps/movie_1b.sfd", 1, 230, 150, 90},
        {"KOVIR/data/movies/25fps/movie_02.sfd", 2, 70, 60, 110, true},
        {"KOVIR/data/movies/25fps/movie_03.sfd", 3, 40, 120, 150},
        {"KOVIR/data/movies/25fps/mo_adv00.sfd", 12, 120, 200, 140},
        {"KOVIR/data/movies/25fps/ending/mo_end1a.sfd", 15, 240, 220, 160},
    };
    // Made once a process: the tests that write the demo disc more than
    // once pay for the encodes once.
    static const std::vector<std::vector<u8>> encoded = [&] {
        std::vector<std::vector<u8>> out;
        for (const scene_movie& m : movies) {
            const std::vector<u16> l = m.author_scene == 1    ? lengths(s1b)
                                       : m.author_scene == 2  ? lengths(s2)
                                       : m.author_scene == 3  ? lengths(s3)
                                       : m.author_scene == 15 ? lengths(end1)
                                                              : lengths(s1a);
            const u32 frames = (mkdisc_author_playback_ticks(m.author_scene, l) + 1) / 2 + MOVIE_SPARE_FRAMES;
            // The core's breakup and the effect scenes after it play over a
            // still sky: each effect scene is the same shot with one effect
            // more.
            out.push_back(movie_of(m, frames, m.author_scene == 2));
        }
        return out;
    }();
    for (size_t i = 0; i < std::size(movies); ++i) desc->loose.push_back({movies[i].path, encoded[i]});
}
