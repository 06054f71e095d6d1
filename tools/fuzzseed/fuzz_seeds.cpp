#include "fuzzseed/fuzz_seeds.h"

#include "adx/adx_writer.h"
#include "platform/sound/adx/adx.h"
#include "afs/afs_writer.h"
#include "sfd/sfd_writer.h"
#include "font/font_writer.h"
#include "gct/gct_writer.h"
#include "frontend/stage_preview.h"
#include "stage/stage_course.h"
#include "stage/stage_features.h"
#include "stage/stage_preview.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/module/overlay_image.h"
#include "frontend/ranking.h"
#include "gma/gma_bt_effect_models.h"
#include "gma/gma_effect_models.h"
#include "gma/gma_writer.h"
#include "lz/lz_pack.h"
#include "mkdisc/mkdisc.h"
#include "modules/maingame/maingame.h"
#include "memcard/memcard_writer.h"
#include "nl/nl_writer.h"
#include "scene/scene_demo.h"
#include "bg/bg_writer.h"
#include "dialog/dialog_demo.h"
#include "replay/creplay_writer.h"
#include "replay/replay_writer.h"
#include "save/rle_pack.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "motion/ape_demo.h"
#include "render/font_sys.h"
#include "render/gs_indicator.h"
#include "scp/scp_writer.h"
#include "scp/stm_scp_writer.h"
#include "sndbank/sndbank.h"
#include "stage/course.h"
#include "stage/stage_writer.h"
#include "synth/synth.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

std::vector<u8> text_bytes(const std::string& s) {
    return std::vector<u8>(s.begin(), s.end());
}

std::vector<u8> sample(size_t size, u32 seed) {
    std::vector<u8> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = u8((i * 7 + seed) % 13 == 0 ? i : i / 16 + seed);
    return v;
}

// A bare GCMF model: the first model of a GMA file from its first byte on
// (its offsets count from the model, so it needs no table).
std::vector<u8> bare_model(const std::vector<u8>& gma) {
    u32 base, offset;
    std::memcpy(&base, &gma[4], 4);
    std::memcpy(&offset, &gma[8], 4);
    return std::vector<u8>(gma.begin() + base + offset, gma.end());
}

// A small image of a small disc; none without xorriso.
std::vector<std::vector<u8>> iso_seeds() {
    if (!mkdisc_have_xorriso()) return {};
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kovir-seed-" + std::to_string(getpid()));
    mkdisc_desc desc;
    desc.loose.push_back({"KOVIR/A.BIN", sample(100, 1)});
    desc.packs.push_back({"pk", {{"a.bin", sample(3000, 2)}, {"b.bin", sample(10, 3)}}});
    std::string why;
    std::vector<std::vector<u8>> out;
    if (mkdisc_write_tree(desc, (dir / "tree").string(), &why) &&
        mkdisc_write_iso((dir / "tree").string(), (dir / "disc.iso").string(), &why)) {
        std::vector<u8> image(fs::file_size(dir / "disc.iso"));
        if (std::FILE* f = std::fopen((dir / "disc.iso").c_str(), "rb")) {
            if (std::fread(image.data(), 1, image.size(), f) == image.size()) {
                // Without the zeros xorriso pads the image with.
                size_t used = image.size();
                while (used > 0 && image[used - 1] == 0)
                    --used;
                image.resize((used + 2047) / 2048 * 2048);
                out.push_back(std::move(image));
            }
            std::fclose(f);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return out;
}

// The demo stage with more of what a stage can hold: an octree group with an
// animation and a wormhole, a group without a tree, model definitions placed
// in a group, effect models, objects with names and curves, fog and light.
StageBuilder stage_rich() {
    StageBuilder s = stage_make_demo(1);
    s.has_start2 = true;
    s.start2 = {{1, 2, 3}, {0, 0, 0}, 0};
    s.groups.resize(3);
    s.groups[1].tris.push_back(coli_tri_build({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    s.groups[1].tris.push_back(coli_tri_build({2, 1, 2}, {2, 1, 3}, {3, 1, 2}));
    s.groups[1].tree = stage_tree_kind::octree;
    s.groups[1].tree_depth = 2;
    s.groups[1].anim[1] = {{0, 0}, {2, 90}};
    s.groups[1].wormholes.push_back({1, {0, 0, 0}, {0, 0, 0}, 1});
    s.groups[2].wormholes.push_back({1, {5, 0, 0}, {0, 0, 0}, 0});
    s.groups[2].tree = stage_tree_kind::none;
    s.groups[2].has_scroll = true;
    s.groups[2].scroll = {0.5f, 0};
    s.model_defs.push_back({STAGE_MODEL_LATE, {{"demo_plate", 10}, {"demo_marker", 0}}});
    s.groups[2].models.push_back(0);
    s.groups[2].places.push_back({0, {1, 0, 1}, {0, 0, 0}, 0, {1, 1, 1}});
    stage_effect_desc e;
    e.curves[5] = {{0, 1}};
    e.curves[7] = {{0, 0.5f}};
    s.groups[2].effects.push_back(e);
    s.groups[0].cones.push_back({{0, 0, 0}, {0, 0, 0}, 0, 1, 2, 0});
    s.groups[0].spheres.push_back({{0, 1, 0}, 1, 0, 0});
    s.groups[0].ref_points.push_back({{0, 1, 0}, 2});
    stage_object_desc bg;
    bg.name = "demo_plate";
    bg.anim[0] = {{0, 1}, {1, 2}};
    bg.anim[4] = {{0, 0}, {2, 360}};
    bg.loop_end = 2;
    bg.anim_mode = 0x4001;
    bg.frame_parts = {bg_frame_part{{1, 2, 3}, {0, 100, 0}, 'C', 0}};
    bg.billboard_parts = {bg_billboard_part{{0, 1, 0}, 3, {}}, bg_billboard_part{{0, 2, 0}, -1, {}}};
    bg.has_scroll = true;
    bg.scroll = {0.5f, -0.25f};
    s.bg_objects.push_back(bg);
    stage_object_desc fg;
    fg.name = "GOAL_G";
    fg.flags = 0x00128005;
    s.fg_objects.push_back(fg);
    s.guest_places.push_back({{0, 0, 0}, {0, 0, 0}, 1, 2, 1.0f, {}});
    s.fog_anim[1] = {{0, 100}, {5, 200}};
    s.fog_kind = 1;
    s.light_anim[0] = {{0, 1}};
    // The design records the game keeps unread: plates and walls in two
    // groups, a label for each group and the routes to the goals.
    s.has_design = true;
    s.design_plates = {
        {-6, -10, 6, 10, 0, 0, 0}, {-6, -18, 6, -10, 2, 0, 0}, {0, 0, 1, 1, 0, 0, 1}};
    s.design_walls = {{6, 10, 6, -18, 0, 2, 0}, {2, 2, 3, 2, 1, 2, 1}};
    return s;
}

// The motion target's first byte picks the kind of file.
std::vector<u8> motion_seed(u8 kind, const std::vector<u8>& file) {
    // Sized once and filled: growing a one-byte vector by insert trips a
    // false array-bounds warning in GCC 12's release builds.
    std::vector<u8> s(file.size() + 1);
    s[0] = kind;
    std::copy(file.begin(), file.end(), s.begin() + 1);
    return s;
}


// Small movies: silent, and with a sound; a few pictures each, key pictures
// and the pictures that follow them.
std::vector<std::vector<u8>> sfd_seeds(const std::vector<u8>& sound) {
    std::vector<std::vector<u8>> out;
    for (const bool with_sound : {false, true}) {
        sfd_source src;
        src.width = 48;
        src.height = 32;
        src.frames = 4;
        src.gop = 2;
        src.qscale = 8;
        if (with_sound) src.adx = sound;
        src.draw = [](u32 n, u8* rgb) {
            for (u32 i = 0; i < 48 * 32; ++i) {
                rgb[3 * i] = u8(i * 7 + n * 40);
                rgb[3 * i + 1] = u8(i / 48 * 8);
                rgb[3 * i + 2] = u8(n * 60);
            }
        };
        std::vector<u8> file;
        std::string why;
        if (!sfd_write(src, &file, &why)) {
            std::fprintf(stderr, "kovir-fuzzseed: %s\n", why.c_str());
            std::exit(1);
        }
        out.push_back(file);
    }
    return out;
}

// The sound effect targets' seeds, made by the bank writers: scripts, bank
// pairs (the header's length first) and a script with its collection (the
// script's length first).
void add_sound_seeds(std::map<std::string, std::vector<std::vector<u8>>>* seeds,
                     const std::vector<u8>& acx) {
    auto bytes = [](const std::string& s) { return std::vector<u8>(s.begin(), s.end()); };
    const std::string one = sndbank_script(4, 100, {{0, 0, 1, 0}, {1, 2, -1, 1}, {3, 0, 2, 1}});
    const std::string server = sndbank_script(3, 0, {{0, 1, -1, 0}, {2, 2, -1, 1}});
    (*seeds)["sndscp"] = {bytes(one), bytes(server)};
    std::vector<sndbank_source> sounds(3);
    sounds[0].pcm = synth_tone(24000, 500, 440.0, 9000);
    sounds[1].pcm = synth_tone(48000, 320, 880.0, 9000);
    sounds[1].rate = 48000;
    sounds[1].loop_start = 100;
    sounds[2].pcm = synth_tone(22050, 640, 300.0, 12000);
    sounds[2].rate = 22050;
    sounds[2].encoding = SNDBANK_ADPCM;
    sounds[2].loop_start = 64;
    std::vector<u8> hd, bd;
    std::string why;
    if (!sndbank_write(sounds, &hd, &bd, &why)) {
        std::fprintf(stderr, "kovir-fuzzseed: sndbank: %s\n", why.c_str());
        std::exit(1);
    }
    std::vector<u8> pair(4);
    const u32 n = u32(hd.size());
    std::memcpy(pair.data(), &n, 4);
    pair.insert(pair.end(), hd.begin(), hd.end());
    pair.insert(pair.end(), bd.begin(), bd.end());
    (*seeds)["sndbank"] = {pair};
    const std::string grp = sndbank_script(3, 500, {{0, 0, 1, 0}, {1, 0, 2, 1}, {2, 0, 3, 0}});
    std::vector<u8> group = {u8(grp.size()), u8(grp.size() >> 8)};
    group.insert(group.end(), grp.begin(), grp.end());
    group.insert(group.end(), acx.begin(), acx.end());
    (*seeds)["sndgrp"] = {group};
}

// Small ADX files: mono, stereo at 44.1 kHz, and a looping one, also behind a
// version-4 header (its loop words twelve bytes on).
std::vector<std::vector<u8>> adx_seeds() {
    adx_source mono;
    mono.rate = 22050;
    mono.pcm = synth_tone(22050, 700, 440.0, 8000);
    adx_source stereo;
    stereo.rate = 44100;
    stereo.channels = 2;
    stereo.pcm = synth_stereo(synth_tone(44100, 500, 330.0, 9000), synth_noise(500, 3000, 2));
    adx_source loop;
    loop.rate = 32000;
    loop.pcm = synth_tone(32000, 600, 250.0, 7000, SYNTH_SQUARE);
    loop.looped = true;
    loop.loop_start = 100;
    loop.loop_end = 100 + 8 * 32;
    std::vector<std::vector<u8>> out;
    for (const adx_source* src : {&mono, &stereo, &loop}) {
        std::vector<u8> file;
        std::string why;
        if (!adx_encode(*src, &file, nullptr, &why)) {
            std::fprintf(stderr, "kovir-fuzzseed: %s\n", why.c_str());
            std::exit(1);
        }
        out.push_back(file);
    }
    adx_header h;
    std::string why;
    const std::vector<u8> v3 = out.back();
    if (!adx_header_parse("seed", v3.data(), u32(v3.size()), v3.size(), &h, &why)) {
        std::fprintf(stderr, "kovir-fuzzseed: %s\n", why.c_str());
        std::exit(1);
    }
    std::vector<u8> v4 = adx_header_bytes(h.channels, h.rate, h.samples, h.cutoff, h.looped,
                                          h.loop_start, h.loop_end, 0x40, 4);
    v4.insert(v4.end(), v3.begin() + h.data_offset, v3.end());
    out.push_back(v4);
    return out;
}

} // namespace

std::map<std::string, std::vector<std::vector<u8>>> fuzz_seeds_build() {
    std::map<std::string, std::vector<std::vector<u8>>> seeds;
    seeds["lz"] = {lz_pack(sample(3000, 1)), lz_pack(text_bytes("a stage, a stage, a stage")),
                   lz_pack(std::vector<u8>(600, 0))};

    // The target's three bytes (mode, pixel count) in front of the block.
    u32 strip_size;
    const u8* strip = gs_access_icon_strip(&strip_size);
    const u32 pixels = GS_INDICATOR_STRIP_W * GS_INDICATOR_STRIP_H;
    for (u8 mode : {3, 2}) {
        std::vector<u8> s = {mode, u8(pixels), u8(pixels >> 8)};
        s.insert(s.end(), strip, strip + strip_size);
        seeds["rle"].push_back(s);
    }

    std::string list, why;
    scp_build("pk", {"STAGE001.lz", "st001.gma", "st001.tpl"}, &list, &why);
    seeds["scp"] = {text_bytes(list), text_bytes("#FileNum 2\n#define A 0 a.bin // one\n"
                                                 "#define *B* 1 b.bin\n")};

    // The stream-script target: a byte giving the pack's size (files named
    // s00.adx, s01.adx, ...), then the script the writer makes for it.
    for (u32 n : {1u, 2u, 7u, 50u}) {
        std::vector<stm_scp_file> files;
        for (u32 i = 0; i < n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s%02u.adx", i);
            files.push_back({name, i % 3 != 1});
        }
        std::string script;
        if (!stm_scp_build("stmx.scp", files, &script, &why)) continue;
        std::vector<u8> seed = {u8(n - 1)};
        seed.insert(seed.end(), script.begin(), script.end());
        seeds["stmscp"].push_back(seed);
    }

    seeds["afs"] = {afs_build({sample(3000, 1), sample(20, 4), sample(5000, 2)}),
                    afs_build({sample(10, 3)})};

    tpl_image tiny{.format = 30, .width = 2, .height = 2, .palette = {0x80ffffff}};
    tiny.levels = {{1, 2, 3, 4}, {5}};
    seeds["tpl"] = {tpl_make_demo_common(), tpl_build({tiny}), gma_make_effect_textures()};

    // Replacement pictures for a body texture of 128 x 128 in 4 bits: one
    // that fits it, and files with a picture too small for it.
    tpl_image body{.format = 30, .width = 128, .height = 128, .palette = {0x80ffffff, 0x80000000}};
    body.levels = {std::vector<u32>(128 * 128, 1)};
    tpl_image small{.format = 30, .width = 8, .height = 8, .palette = {0x80ffffff}};
    small.levels = {std::vector<u32>(64, 0)};
    seeds["rep"] = {tpl_build({body}), tpl_build({small, body}), tpl_build({small})};
    // And the demo disc's own, whose shirts are of another size than that body.
    for (auto& [name, bytes] : ape_demo_texture_files())
        if (name.find("_rep.tpl") != std::string::npos) seeds["rep"].push_back(bytes);

    // The bitmap-group target: a first byte picking plain (even) or packed.
    for (const std::vector<u8>& group : {tpl_make_demo_common(), tpl_build({tiny})}) {
        std::vector<u8> plain = {0}, packed = {1};
        plain.insert(plain.end(), group.begin(), group.end());
        const std::vector<u8> lz = lz_pack(group);
        packed.insert(packed.end(), lz.begin(), lz.end());
        seeds["bmp"].push_back(plain);
        seeds["bmp"].push_back(packed);
    }

    const std::vector<u8> gma = gma_make_demo_common();
    // Background sets as the demo disc holds them: the night set with its
    // numbered squares, a set whose types share a sky ball, a set-less type's scenery.
    seeds["background"] = {gma_build(bg_set_models("bg_nig", {4})),
                           gma_build(bg_set_models("bg_pot2", {21, 34})),
                           gma_build(bg_scenery_models(12)),
                           gma_build(bg_set_models("bg_tar2", {29})),
                           gma_build(bg_set_models("bg_snd", {7})),
                           gma_build(bg_set_models("bg_stm", {9})),
                           gma_build(bg_set_models("bg_wat", {3})),
                           gma_build(bg_set_models("bg_wat2", {18})),
                           gma_build(bg_set_models("bg_au_wat2", {39}))};
    // The ape's near set holds skinned and multi-matrix parts (a mesh with an
    // extension block among them); the features floor a mirrored model.
    stage_course_floor features = stage_course_make(STAGE_FEATURES_FLOOR_ID);
    std::vector<gma_model> feature_models;
    stage_features_models(features, &feature_models);
    seeds["gma"] = {gma,
                    gma_build({gma_model{.name = "one"}}),
                    gma_make_effect_models(),
                    gma_make_bt_effect_models(),
                    ape_demo_model_set(0, 0),
                    gma_build(feature_models)};
    seeds["gcmf"] = {bare_model(gma)};

    seeds["font"] = {font_file_build(font_descs[FONT_ASCII_24].codes)};
    seeds["iso"] = iso_seeds();

    // The stage target packs a plain image itself and takes a whole ".lz" file as it is.
    // The night gallery: objects with rotation curves, a scroll extra,
    // frame-animated and billboard parts.
    for (const StageBuilder& s : {stage_make_demo(1), stage_rich(), bg_gallery_stage(4)}) {
        seeds["stage"].push_back(s.image());
        seeds["stage"].push_back(s.file());
    }

    std::map<std::string, std::vector<u8>> ape;
    for (auto& [name, bytes] : ape_demo_motion_files())
        ape[name] = std::move(bytes);
    const std::string kind0 = ape_kind_table[0].name, kind4 = ape_kind_table[4].name;
    for (const std::string& clips : {kind0 + "_main.mta", kind0 + "_face.mta", kind0 + "_hand.mta",
                                     std::string("madh_tail.mta")})
        seeds["motion"].push_back(motion_seed(0, ape.at(clips)));
    seeds["motion"].push_back(motion_seed(1, ape.at("skel.ska")));
    for (const std::string& tree :
         {kind0 + "_face.skl", kind0 + "_handr.skl", std::string("madh_tail.skl")})
        seeds["motion"].push_back(motion_seed(2, ape.at(tree)));
    for (const std::string& list : {kind0 + "_common.mal", kind4 + "_common.mal"})
        seeds["motion"].push_back(motion_seed(3, ape.at(list)));
    seeds["motion"].push_back(motion_seed(4, ape.at(kind0 + "_common.mal")));
    seeds["nl"] = {nl_make_demo(), nl_build({nl_demo_objects()[1]})};
    seeds["scnplay"] = {scene_demo_file(0, 2, 90), scene_file_write({scene_dense(2, 3, 60, 20)})};
    for (auto& [name, bytes] : dialog_demo_files()) {
        if (name.find("_e.bin") != std::string::npos || name == "scn1a.bin") seeds["dialog"].push_back(bytes);
    }
    seeds["dialog"].push_back(dialog_table_write({}));
    // Module files: the first module's, and the one with the most constructors.
    const module_desc* most = game_modules[0];
    for (s32 i = 0; i < game_module_count; ++i)
        if (game_modules[i]->ctor_count > most->ctor_count) most = game_modules[i];
    seeds["module"] = {overlay_image_make(game_modules[0]), overlay_image_make(most)};
    seeds["adx"] = adx_seeds();
    seeds["acx"] = {acx_build(seeds["adx"])};
    seeds["sfd"] = sfd_seeds(seeds["adx"][0]);
    add_sound_seeds(&seeds, seeds["acx"][0]);

    // System data files: an empty image, one of varied bytes, one damaged.
    std::vector<u8> image(SYSDATA_SIZE, 0);
    seeds["sysfile"].push_back(memcard_system_file(image));
    for (u32 i = 0; i < SYSDATA_SIZE; ++i) image[i] = u8(i * 37 + (i >> 7));
    seeds["sysfile"].push_back(memcard_system_file(image));
    std::vector<u8> damaged = memcard_system_file(image);
    damaged[3] = 3;
    seeds["sysfile"].push_back(damaged);

    // Ultimate data files: each level word the screens name, one they do not.
    for (u32 level : {0u, 8u, 64u, 3u}) {
        std::vector<u8> record(52);
        for (u32 i = 0; i < record.size(); ++i)
            record[i] = u8(i * 11 + level);
        std::memcpy(record.data(), &level, 4);
        seeds["ultimate"].push_back(memcard_data_file(MC_KIND_ULTIMATE, record));
    }
    // A run the main game goes on with, as its writer packs it.
    {
        ultimate_record = {};
        ultimate_record.state = 16;
        ultimate_record.score = 123456;
        ultimate_record.elapsed = 90000;
        ultimate_record.floors_total = 150;
        ultimate_record.bananas = 420;
        ultimate_record.lives = 7;
        std::vector<u8> record(MAINGAME_ULTIMATE_BYTES);
        maingame_ultimate_pack(record.data());
        seeds["ultimate"].push_back(memcard_data_file(MC_KIND_ULTIMATE, record));
        ultimate_record = {};
    }

    // Replay blocks: the demo disc's files, and small blocks with every kind
    // of track.
    for (replay_demo_file& f : replay_demo_files())
        seeds["replay_block"].push_back(f.bytes);
    {
        replay_desc d;
        for (u32 k = 0; k < 12; ++k) {
            replay_ball_frame f{};
            f.position[0] = f32(k);
            f.direction[1] = 32767;
            d.ball.push_back(f);
        }
        d.capacity = 16;
        d.tracks_a.push_back({1, 40, std::vector<u8>(16, 2)});
        d.tracks_a.push_back({3, 7, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 9}});
        d.tracks_b.push_back({2, 4, std::vector<u8>(64, 5)});
        d.tracks_b.push_back({4, 0, {}});
        seeds["replay_block"].push_back(replay_write(d));
        d.head = 5;
        d.count = 16;
        seeds["replay_block"].push_back(replay_write(d));
    }

    // Saved replays: packed streams of runs, literals and stored data, and
    // card data files of rolled floors, one with a track of each list.
    {
        const auto packed = [](const std::vector<u8>& plain) {
            std::vector<u8> out(plain.size() + RLE_HEADER_SIZE);
            out.resize(rle_pack(plain.data(), out.data(), u32(plain.size())));
            return out;
        };
        std::vector<u8> mixed(300, 7);
        for (u32 i = 0; i < 120; ++i)
            mixed.push_back(u8(i * 37));
        seeds["rle_pack"].push_back(packed(mixed));
        seeds["rle_pack"].push_back(packed({1, 2, 3, 4, 5}));
        seeds["rle_pack"].push_back(packed(std::vector<u8>(1000, 0)));
        const std::vector<u8> plain = creplay_write(creplay_rolled(400, 3));
        seeds["rle_pack"].push_back(packed(plain));
        seeds["card_replay"].push_back(creplay_card_file(plain, "replay"));
        creplay_desc d = creplay_rolled(60, 5);
        d.capacity = 64;
        d.tracks_a.push_back({1, 40, std::vector<u8>(64, 2)});
        d.tracks_b.push_back({2, 4, std::vector<u8>(256, 5)});
        d.tracks_b.push_back({4, 0, {}});
        seeds["card_replay"].push_back(creplay_card_file(creplay_write(d), "tracks"));
    }

    // Cards of replay folders: byte 0 the folder count less one, then each
    // folder's icon.sys, REP and data file, each after a 16-bit length.
    {
        const auto chunk = [](std::vector<u8>& out, const std::vector<u8>& bytes) {
            out.push_back(u8(bytes.size()));
            out.push_back(u8(bytes.size() >> 8));
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        std::vector<u8> card = {2};
        for (s32 number : {1, 2, 7}) {
            memcard_save save;
            save.kind = MC_KIND_REPLAY;
            save.replay_number = number;
            chunk(card, memcard_icon_sys(save));
            std::vector<u8> rep(MC_REP_SIZE);
            char key[28];
            std::memset(key, '0' + number, sizeof key);
            mc_rep_build(rep.data(), key);
            if (number == 2) rep[28] ^= 1; // one key that fails its check
            chunk(card, rep);
            // The data file is cut to its head and the packed start: the
            // list reads only its size.
            std::vector<u8> file = creplay_card_file(creplay_write(creplay_rolled(40, u32(number))), "r");
            file.resize(600);
            chunk(card, file);
        }
        seeds["card_replays"].push_back(card);
    }

    // Card folders as the writers leave them (a save, and a new copy of it
    // staged with its journal as a killed save leaves it), read back as the
    // card store target takes them: byte 0 the shape, then the marker, the
    // journal, the save's record, the copy's record, the save's data and the
    // copy's data, each after a 16-bit length.
    {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("kovir-seed-store-" + std::to_string(getpid()));
        const fs::path card = dir / "card0";
        const auto chunk = [](std::vector<u8>& out, const std::vector<u8>& bytes) {
            out.push_back(u8(bytes.size()));
            out.push_back(u8(bytes.size() >> 8));
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        const auto bytes_at = [](const fs::path& file) {
            std::vector<u8> out;
            if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
                for (int c; (c = std::fgetc(f)) != EOF;)
                    out.push_back(u8(c));
                std::fclose(f);
            }
            return out;
        };
        const std::vector<u8> old_data = sample(300, 1), new_data = sample(300, 2);
        // Rolled forward; rolled forward after the save was moved aside; a
        // journal-less copy dropped; an unformatted marker beside the save;
        // a plain file, a symbolic link and an empty folder in the copy's
        // place, not rolled forward.
        for (const u8 shape : {u8(7), u8(15), u8(5), u8(1), u8(0x17), u8(0x27), u8(0x4f)}) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            memcard_write_card(card.string(), 8192, shape != 1, nullptr);
            memcard_write_folder_files(card.string(), "KOVIR-A",
                                       {{"KOVIR-A", old_data}, {"icon.sys", old_data}}, nullptr);
            memcard_save copy;
            copy.dir = "KOVIR-A";
            copy.data = new_data;
            memcard_write_killed_commit(card.string(), copy, true, nullptr);
            std::vector<u8> seed = {shape};
            chunk(seed, bytes_at(card / ".kovir-card"));
            chunk(seed, bytes_at(card / ".kovir-journal"));
            chunk(seed, bytes_at(card / "KOVIR-A" / ".kovir-dir"));
            chunk(seed, bytes_at(card / ".kovir-stage" / "KOVIR-A" / ".kovir-dir"));
            chunk(seed, old_data);
            chunk(seed, new_data);
            seeds["card_store"].push_back(seed);
            fs::remove_all(dir, ec);
        }
    }

    // Replay titles as the game writes them, a card of two per language.
    for (s32 language = 0; language < 6; ++language) {
        std::vector<u8> card;
        for (s32 number : {1, 12 + language * 40}) {
            memcard_save save;
            save.kind = MC_KIND_REPLAY;
            save.replay_number = number;
            save.language = language;
            const std::vector<u8> sys = memcard_icon_sys(save);
            card.insert(card.end(), sys.begin(), sys.end());
        }
        seeds["card_titles"].push_back(card);
    }

    // The rankings' regions as the game saves them: the defaults, then after
    // a race batch took rows and the extra row.
    std::vector<u8> ranks(RANKING_SAVE_PARTY + RANKING_PARTY_BLOCK_SIZE, 0);
    ranking_init();
    ranking_party_defaults();
    ranking_save_to(ranks.data());
    seeds["rankings"].push_back(ranks);
    u8 race[4 * 12] = {};
    race[8] = 1, race[12 + 8] = 0, race[12 + 9] = 10, race[24 + 8] = 9, race[36 + 9] = 5;
    // Inside the name-entry scene's sub-mode a batch's entry loads no stage.
    const s32 saved_sub_mode = sub_mode;
    sub_mode = SMD_GAME_NAMEENTRY_INIT;
    ranking_insert(3, race, 2);
    sub_mode = saved_sub_mode;
    ranking_save_to(ranks.data());
    seeds["rankings"].push_back(ranks);
    // The preview target: width and height codes, index and buffer kind, then the file.
    for (const std::vector<u8>& head : {std::vector<u8>{31, 23, 3, 0}, std::vector<u8>{7, 3, 0, 1}}) {
        std::vector<u8> seed = head;
        const std::vector<u8> file = gct_make_demo(4 * (1 + head[0]), 4 * (1 + head[1]), 5);
        seed.insert(seed.end(), file.begin(), file.end());
        seeds["gct"].push_back(seed);
    }
    // A floor's picture as the stage select reads it (its own buffer, picture 0).
    {
        std::vector<u8> seed = {u8(STAGE_PREVIEW_WIDTH / 4 - 1),
                                u8(STAGE_PREVIEW_HEIGHT / 4 - 1), 0, 0};
        const std::vector<u8> file = stage_preview_file(stage_course_make(stage_course_ids[2]));
        seed.insert(seed.end(), file.begin(), file.end());
        seeds["gct"].push_back(seed);
    }
    for (int language = 0; language < 6; ++language)
        seeds["stgname"].push_back(mkdisc_stage_names_file(language));
    return seeds;
}
