// Damaged disc files through the game's own load road: a copy of the demo
// disc with one file damaged (a pack's entry cut or spoiled, or a loose file
// rewritten), played until the file is loaded. Each is refused with a
// "kovir: fatal:" line or warned of, naming the file: never taken silently.
#include "afs/afs_writer.h"
#include "core/util/lz.h"
#include "lz/lz_pack.h"
#include "scene/scnplay_file.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// A namespace of its own: the end-to-end files compile together.
namespace damaged_disc {

namespace fs = std::filesystem;

std::vector<u8> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
    fs::remove(path); // a link to the demo disc's file
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

u32 get32(const std::vector<u8>& b, size_t at) {
    u32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The demo disc as links to its files, in folders of our own, so that one
// file can be replaced without copying the rest.
void link_demo_disc(const fs::path& to) {
    const fs::path from = KOVIR_DEMO_DISC;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        const fs::path at = to / fs::relative(e.path(), from);
        if (e.is_directory())
            fs::create_directories(at);
        else
            fs::create_symlink(e.path(), at);
    }
}

// The index of file `name` in the list of pack `pack`, or -1.
int pack_index(const fs::path& disc, const std::string& pack, const std::string& name) {
    std::ifstream list(disc / "KOVIR/data" / pack / (pack + ".scp"));
    std::string line;
    int index = -1;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string keyword, symbol, file;
        int i = -1;
        if (words >> keyword >> symbol >> i >> file && keyword == "#define" && file == name)
            index = i;
    }
    return index;
}

// Entry `name` of pack `pack` given to damage, and the archive written again.
void damage_pack_entry(const fs::path& disc, const std::string& pack, const std::string& name,
                       const std::function<void(std::vector<u8>&)>& damage) {
    const fs::path folder = disc / "KOVIR/data" / pack;
    const int index = pack_index(disc, pack, name);
    ASSERT_GE(index, 0) << pack << " holds no " << name;
    const std::vector<u8> afs = read_bytes(folder / (pack + ".afs"));
    std::vector<std::vector<u8>> entries(get32(afs, 4));
    for (size_t i = 0; i < entries.size(); ++i) {
        const u32 at = get32(afs, 8 + 8 * i), size = get32(afs, 12 + 8 * i);
        entries[i].assign(afs.begin() + at, afs.begin() + at + size);
    }
    damage(entries[size_t(index)]);
    write_bytes(folder / (pack + ".afs"), afs_build(entries));
}

// The length word of entry `name` in the table of pack `pack`'s archive
// zeroed: the archive, not the member, is damaged.
void zero_pack_table_length(const fs::path& disc, const std::string& pack,
                            const std::string& name) {
    const fs::path afs_path = disc / "KOVIR/data" / pack / (pack + ".afs");
    const int index = pack_index(disc, pack, name);
    ASSERT_GE(index, 0) << pack << " holds no " << name;
    std::vector<u8> afs = read_bytes(afs_path);
    std::memset(&afs[12 + 8 * size_t(index)], 0, 4);
    write_bytes(afs_path, afs);
}

// A stage definition unpacked, changed and packed again.
void change_stage_def(std::vector<u8>& file, const std::function<void(std::vector<u8>&)>& change) {
    std::vector<u8> image(get32(file, 4));
    ASSERT_EQ(lz_decompress(file.data(), u32(file.size()), image.data(), u32(image.size())),
              image.size());
    change(image);
    file = lz_pack(image);
}

void zero_count(std::vector<u8>& file) {
    std::memset(file.data(), 0, 4);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void replace_in_file(const fs::path& path, const std::string& from, const std::string& to) {
    const std::vector<u8> bytes = read_bytes(path);
    std::string text(bytes.begin(), bytes.end());
    replace_all(text, from, to);
    write_bytes(path, std::vector<u8>(text.begin(), text.end()));
}

// The debug start menu's MINI MODE to GOLF2, whose ranking pictures are
// drawn from its first frames (with "--dip DEBUG").
const char GOLF2_ROAD[] = "0 0\n140 0 start\n+2 0\n240 0 cross circle\n+2 0\n"
                          "+2 0 down\n+2 0\n+2 0 down\n+2 0\n+2 0 down\n+2 0\n+2 0 down\n+2 0\n"
                          "+4 0 cross\n+2 0\n+20 0\n+2 0\n"
                          "+2 0 down\n+2 0\n+2 0 down\n+2 0\n+2 0 down\n+2 0\n+2 0 down\n+2 0\n"
                          "+2 0 down\n+2 0\n+2 0 down\n+2 0\n+2 0 down\n+2 0\n+4 0 cross\n+2 0\n";

struct damage_case {
    const char* name;
    std::function<void(const fs::path& disc)> damage;
    const char* args; // how far the run goes: far enough to load the file
    int exit_code;
    const char* says;
    const char* road = nullptr; // an input script the run plays, when any
    const char* never = nullptr; // what the run must never print
};

u16 get16(const std::vector<u8>& b, size_t at) {
    return u16(b[at] | b[at + 1] << 8);
}

// The offset of the value of the first key of channel slot `slot` (0 alpha,
// 1-3 position, ...) of the first node of object `object` of a scene file's
// first scene.
size_t scene_key_value_at(const std::vector<u8>& f, u32 object, u32 slot) {
    const u32 block = get32(f, get32(f, 0) + 16 * object + 4);
    const u16 mask = get16(f, get32(f, block + 8) + 2);
    size_t counts = get32(f, block + 12), kinds = get32(f, block + 20);
    size_t values = get32(f, block + 24);
    for (u32 s = 0; s < 10; ++s) {
        if (!(mask & (0x200 >> s))) continue;
        if (s == slot) return values + 4 * (scn_key_floats(f[kinds]) - 1);
        for (u32 k = 0, n = get16(f, counts); k < n; ++k) values += 4 * scn_key_floats(f[kinds++]);
        counts += 2;
    }
    ADD_FAILURE() << "the object has no channel " << slot;
    return 0;
}

const damage_case cases[] = {
    // A background texture set cut to its count and the first word of its
    // first entry: the pack's padding after it is not taken for entries.
    {"TextureSetCutToEightBytes",
     [](const fs::path& d) {
         damage_pack_entry(d, "bg", "bg_jun2.tpl", [](std::vector<u8>& f) { f.resize(8); });
     },
     "--stage 1 --frames 20", 1,
     "kovir: fatal: bg_jun2.tpl: entry table: entry table at offset 4 \\([0-9]+ bytes\\) runs "
     "past the end of the file \\(8 bytes\\)"},
    // The ape select's own texture files get the checks every texture file
    // gets: a level count no 64 x 64 texture has is refused at boot.
    {"ApeSelectTextureLevelsPastItsSize",
     [](const fs::path& d) {
         damage_pack_entry(d, "ape", "kolo_sl.tpl",
                           [](std::vector<u8>& f) { f[4 + 12] = 0xf0, f[4 + 13] = 0xff; });
     },
     "--frames 5", 1,
     "kovir: fatal: /ape/kolo_sl\\.tpl: entry 0: 65520 mipmap levels are more than a 64 x 64 "
     "texture has"},
    // Its one picture with its sides zeroed has no image: the file has lost
    // what the ape select draws from it.
    {"ApeSelectPictureOfNoSize",
     [](const fs::path& d) {
         damage_pack_entry(d, "ape", "kolo_sm.tpl",
                           [](std::vector<u8>& f) { std::fill(f.begin() + 12, f.begin() + 16, 0); });
     },
     "--frames 5", 1,
     "kovir: fatal: /ape/kolo_sm\\.tpl: holds no textures, but the ape select draws from it"},
    // The sound collection, not its list, is named.
    {"SoundCollectionCut",
     [](const fs::path& d) {
         damage_pack_entry(d, "sndvrk", "comn.acx", [](std::vector<u8>& f) { f.resize(100); });
     },
     "--frames 20", 1, "kovir: fatal: sndvrk/comn\\.acx: [^\n]*\\(sample 0, sound id [0-9]+ of "},
    {"StreamScriptNamingAnotherFile",
     [](const fs::path& d) {
         replace_in_file(d / "KOVIR/data/sndstm/stmx.scp", "entry.adx", "en\x01ry.adx");
     },
     "--frames 20", 1,
     // The spoiled byte is shown, not written raw to the terminal.
     "kovir: fatal: KOVIR/data/sndstm/stmx\\.scp: line [0-9]+: 'en\\\\x01ry\\.adx' where the "
     "pack's file [0-9]+ is 'entry\\.adx'"},
    // The pack's list, not the stream script, spoiled: the mismatch names
    // both files.
    {"StreamPackListNamingAnotherFile",
     [](const fs::path& d) {
         replace_in_file(d / "KOVIR/data/sndstm/sndstm.scp", "entry.adx", "entrx.adx");
     },
     "--frames 20", 1,
     "kovir: fatal: KOVIR/data/sndstm/stmx\\.scp: line [0-9]+: 'entry\\.adx' where the pack's "
     "file [0-9]+ is 'entrx\\.adx' as KOVIR/data/sndstm/sndstm\\.scp names it"},
    // A stream script that lost its last lines still parses: the streams it
    // no longer names play once, and the script is named.
    {"StreamScriptShortOfItsFiles",
     [](const fs::path& d) {
         const fs::path script = d / "KOVIR/data/sndstm/stmx.scp";
         const std::vector<u8> bytes = read_bytes(script);
         std::string text(bytes.begin(), bytes.end());
         text.resize(text.find("#Stm 1 sf.adx"));
         write_bytes(script, std::vector<u8>(text.begin(), text.end()));
     },
     "--frames 20", 0,
     "kovir: warning: KOVIR/data/sndstm/stmx\\.scp: 30 #Stm lines for the 34 files of sndstm; "
     "sf\\.adx and the files after it play once\n"},
    // A sound bank script cut inside a line still parses ("unit 500 1000"
    // as "unit 500 10"); the bank's sounds would be other ones.
    {"SoundScriptCutInsideALine",
     [](const fs::path& d) {
         damage_pack_entry(d, "sndvrk", "comn.scp", [](std::vector<u8>& f) {
             const std::string text(f.begin(), f.end());
             f.resize(text.find("unit ") + 11);
         });
     },
     "--frames 20", 1, "kovir: fatal: sndvrk/comn\\.scp: its last line has no line feed"},
    // A script cut after a whole line parses: the samples of its lost lines
    // are said, naming the script and its collection.
    {"SoundScriptCutAfterALine",
     [](const fs::path& d) {
         damage_pack_entry(d, "sndvrk", "allse.scp", [](std::vector<u8>& f) {
             const std::string text(f.begin(), f.end());
             f.resize(text.find("mxm 2 "));
         });
     },
     "--frames 20", 0,
     "kovir: warning: sndvrk/allse\\.scp: 41 of the 42 samples of sndvrk/allse\\.acx are played "
     "by no sound of it, the first sample 1"},
    // The attract loop's cut scene whose kind names no chapter: it plays
    // with the last ending's motions, saying which scene and where.
    {"SceneKindNamesNoChapter",
     [](const fs::path& d) {
         damage_pack_entry(d, "scnplay", "scndat_SCENE1A.bin", [](std::vector<u8>& f) {
             const u32 huge = 0x7ffffff0;
             std::memcpy(&f[16], &huge, 4); // the first scene's kind
         });
     },
     "--frames 1100", 0,
     "kovir: warning: scnplay/scndat_SCENE1A\\.bin: scene 1: kind 2147483632 at offset 16 names "
     "no chapter \\(0-21\\); its characters take the last ending's motions\n"},
    // A NaN in the attract loop's cut scene's camera eye: the file is
    // refused as it loads, naming the key, and the scene never films from it
    // (taken, it would draw the scene empty from a NaN eye).
    {"SceneCameraKeyAtNoNumber",
     [](const fs::path& d) {
         damage_pack_entry(d, "scnplay", "scndat_SCENE1A.bin", [](std::vector<u8>& f) {
             ASSERT_EQ(get16(f, get32(f, 0)), 9); // the first object: the camera eye
             const u32 nan = 0x7fc00000;
             std::memcpy(&f[scene_key_value_at(f, 0, 2)], &nan, 4);
         });
     },
     "--frames 2400 --trace-scene-points", 0,
     "scnplay/scndat_SCENE1A\\.bin: scene 1: object 1 \\(\"CAMERA_EYE\"\\): node 0: position y "
     "key 0 value: nan at offset [0-9]+ where a number must stand; the file is not used\n",
     nullptr, "scene-camera [^\n]*nan"},
    // A pack list naming a file the disc's code asks for by another name.
    {"FontListNamingAnotherFile",
     [](const fs::path& d) {
         replace_in_file(d / "KOVIR/data/font/font.scp", "fnt_asc_24x24.bin",
                         "fnt_asc_24x2\xff.bin");
     },
     "--frames 60", 1,
     "kovir: fatal: Can not find font/fnt_asc_24x24\\.bin: the pack list "
     "KOVIR/data/font/font\\.scp "
     "does not name it"},
    // Zeroed counts: the files load as empty, and the entries the game asks
    // of them are missing. The stage's floor model is needed to play...
    {"StageModelCountZeroed",
     [](const fs::path& d) { damage_pack_entry(d, "stage", "st017.gma", zero_count); },
     "--stage 17 --frames 20", 1,
     "kovir: fatal: st017\\.gma: model <st[0-9]+_g[0-9]+>, which STAGE017\\.lz draws, is in "
     "no model set"},
    // ... and so is the ape's face clip it starts with...
    {"ClipTableCountZeroed",
     [](const fs::path& d) { damage_pack_entry(d, "ape", "kolo_face.mta", zero_count); },
     "--stage 1 --frames 20", 1,
     "kovir: fatal: kolo_face\\.mta: clip 0 asked of a table of 0 clips"},
    // ... and a NaN in a hand's joint rotation, read as the game boots...
    {"ApeJointRotationAtNoNumber",
     [](const fs::path& d) {
         damage_pack_entry(d, "ape", "kolo_handr.skl", [](std::vector<u8>& f) {
             const u32 nan = 0x7ffffff0;
             std::memcpy(&f[20], &nan, 4); // the wrist's first rotation, w
         });
     },
     "--frames 60", 1,
     "kovir: fatal: kolo_handr\\.skl: joint tree: joint 0 \\(\"wrist\"\\) bind rotation a: nan "
     "at offset 20 where a number must stand"},
    // ... or in the speed of the ape's first node, read as the floor starts.
    {"ApeNodeSpeedAtNoNumber",
     [](const fs::path& d) {
         damage_pack_entry(d, "ape", "kolo_common.mal", [](std::vector<u8>& f) {
             const u32 nan = 0x7ffffff0;
             std::memcpy(&f[get32(f, 8) + 20], &nan, 4);
         });
     },
     "--stage 1 --frames 20", 1,
     "kovir: fatal: kolo_common\\.mal: node 0: speed: nan at offset 60 where a number must "
     "stand"},
    // ... while a screen plays on without its pictures, saying so once.
    {"RankingPictureCountZeroed",
     [](const fs::path& d) { damage_pack_entry(d, "bmp", "bmp_rnk_g.tpl", zero_count); },
     "--language de --dip DEBUG --frames 420", 0,
     "kovir: warning: bmp/bmp_rnk_g\\.tpl: picture [0-9]+ asked of a file of 0 pictures; drawn "
     "without it\n",
     GOLF2_ROAD},
    // A member the archive's table gives no bytes: its reader names the
    // member, the boot has named the archive first.
    {"PackTableLengthZeroed",
     [](const fs::path& d) { zero_pack_table_length(d, "init", "common.tpl"); }, "--frames 60", 1,
     "kovir: warning: KOVIR/data/init/init\\.afs: its table gives file [0-9]+ \\(common\\.tpl\\) "
     "no bytes\n(.*\n)*kovir: fatal: [^\n]*common\\.tpl"},
    // The game's module file too short for the modules it holds: the old
    // report stays, and the file and its length are named after it.
    {"GameModuleFileCut",
     [](const fs::path& d) {
         const fs::path modules = d / "KOVIR/MODULES/KOVIR.IRX";
         std::vector<u8> bytes = read_bytes(modules);
         bytes.resize(100);
         write_bytes(modules, bytes);
     },
     "--frames 5", 1,
     "ERROR:Can't Read KOVIR\\.IRX from DVD disk!\nkovir: fatal: KOVIR/MODULES/KOVIR\\.IRX: 100 "
     "bytes, too short for the game's modules \\([0-9]+ bytes\\)"},
    // A floor module's file whose header is damaged where the loader skips
    // it: the mark's zeros are checked as the mark is, before anything runs.
    {"FloorModuleHeaderPaddingDamaged",
     [](const fs::path& d) {
         const fs::path module = d / "KOVIR/MAINGAME.BIN";
         std::vector<u8> bytes = read_bytes(module);
         bytes[16] = 0xf0;
         write_bytes(module, bytes);
     },
     "--stage 1 --frames 20", 1,
     "kovir: fatal: cdrom0:/KOVIR/MAINGAME\\.BIN;1: not this program's module: its header holds "
     "240 at offset 16 where the mark's zeros stand"},
    // The movie's pictures spoiled past its headers: it plays on as the
    // decoder can, with a warning naming the file.
    {"MovieSpoiled",
     [](const fs::path& d) {
         const fs::path movie = d / "KOVIR/data/movies/25fps/movie_de.sfd";
         std::vector<u8> bytes = read_bytes(movie);
         for (size_t i = 3000; i < bytes.size(); i += 61)
             bytes[i] ^= 0x5a;
         write_bytes(movie, bytes);
     },
     "--frames 60", 0, "kovir: movie: KOVIR/data/movies/25fps/movie_de\\.sfd: the file is damaged"},
    // The packet naming the movie's stream damaged: its sound is no longer
    // taken for ADX, and the movie plays without it, saying so.
    {"MovieStreamNameDamaged",
     [](const fs::path& d) {
         const fs::path movie = d / "KOVIR/data/movies/25fps/movie_de.sfd";
         std::vector<u8> bytes = read_bytes(movie);
         const std::string text(bytes.begin(), bytes.begin() + 256);
         const size_t at = text.find("Sofdec");
         ASSERT_NE(at, std::string::npos);
         bytes[at] = 'X';
         write_bytes(movie, bytes);
     },
     "--frames 60", 0,
     "kovir: movie: KOVIR/data/movies/25fps/movie_de\\.sfd: its sound is not named ADX"},
    // A stage model whose meshes no drawing program takes (vertex attributes
    // zeroed) stops as the model loads, naming it, not at its first draw. The
    // first model's first mesh is found through the file's own offsets: the
    // model table's length moves it whenever the floor gains a model.
    {"StageModelAttributesZeroed",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "st229.gma", [](std::vector<u8>& f) {
             u32 base, model, meshes;
             std::memcpy(&base, &f[4], 4);
             std::memcpy(&model, &f[8], 4);
             std::memcpy(&meshes, &f[base + model + 32], 4);
             std::fill_n(f.begin() + base + model + meshes + 28, 4, 0);
         });
     },
     "--stage 229 --frames 20", 1,
     "kovir: fatal: st229\\.gma: model \"st[0-9]+_g[0-9]+\", mesh 0: no vector-unit program "
     "draws vertex attributes 0x0\n"},
    // A NaN radius would reach the floor's view test and depth sort.
    {"StageModelRadiusNaN",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "st017.gma", [](std::vector<u8>& f) {
             u32 base, model;
             std::memcpy(&base, &f[4], 4);
             std::memcpy(&model, &f[8], 4);
             const u32 nan = 0x7ffffff0;
             std::memcpy(&f[base + model + 20], &nan, 4);
         });
     },
     "--stage 17 --frames 20", 1,
     "kovir: fatal: st017\\.gma: model \"st[0-9]+_g[0-9]+\": bounding-sphere radius: nan at "
     "offset [0-9]+ where a number must stand"},
    // A picture that lost its width is left out, said naming the file.
    {"BitmapPictureLostItsWidth",
     [](const fs::path& d) {
         damage_pack_entry(d, "bmp", "bmp_com.tpl",
                           [](std::vector<u8>& f) { f[4 + 8] = f[4 + 9] = 0; });
     },
     "--frames 40", 0,
     "kovir: warning: bmp/bmp_com\\.tpl: entry 0: a 0 x [0-9]+ image \\(format [0-9]+ at offset "
     "[0-9]+\\) has a side of 0 and is left out\n"},
    // A goal at no number would carry the ball's motion off with it.
    {"StageGoalAtNoNumber",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "STAGE001.lz", [](std::vector<u8>& f) {
             change_stage_def(f, [](std::vector<u8>& image) {
                 const u32 nan = 0x7fc00000;
                 std::memcpy(&image[get32(image, 28)], &nan, 4);
             });
         });
     },
     "--stage 1 --frames 20", 1,
     "kovir: fatal: STAGE001\\.lz: [a-z 0-9]+: goal 0: -?nan at offset [0-9]+ where a position or "
     "size must be a number"},
    // One quiet NaN in the key-frame curve of a moving floor (the features
    // floor's group 3 slides along z): refused as the stage loads, on one
    // line naming the file, the key and its offset, before the ball rolls.
    {"StageKeyAtNoNumber",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "STAGE907.lz", [](std::vector<u8>& f) {
             change_stage_def(f, [](std::vector<u8>& image) {
                 const u32 group3 = get32(image, 12) + 3 * 1180;
                 const u32 anim = get32(image, group3 + 20);
                 ASSERT_NE(anim, 0u);
                 ASSERT_GE(get32(image, anim + 40), 3u); // the z curve's keys
                 const u32 nan = 0x7fc00000;
                 std::memcpy(&image[get32(image, anim + 44) + 2 * 20 + 8], &nan, 4);
             });
         });
     },
     "--stage 907 --frames 300", 1,
     "kovir: fatal: STAGE907\\.lz: collision group 3: translation z key 2: -?nan at offset "
     "[0-9]+ where a key's value must be a number\n$"},
    // The lift's key a world away: a number all the same, but no floor's.
    // It would throw the ball after it; refused as the stage loads.
    {"StageLiftKeyAWorldAway",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "STAGE907.lz", [](std::vector<u8>& f) {
             change_stage_def(f, [](std::vector<u8>& image) {
                 // The lift: the group whose translation y curve has keys.
                 u32 keys = 0;
                 for (u32 g = 0; g < get32(image, 8) && !keys; ++g) {
                     const u32 anim = get32(image, get32(image, 12) + g * 1180 + 20);
                     if (anim && get32(image, anim + 32) >= 2) keys = get32(image, anim + 36);
                 }
                 ASSERT_NE(keys, 0u);
                 const f32 far = 1e30f;
                 std::memcpy(&image[keys + 20 + 8], &far, 4); // key 1's value
             });
         });
     },
     "--stage 907 --frames 300", 1,
     "kovir: fatal: STAGE907\\.lz: collision group [0-9]+: translation y key 1: 1e\\+30 at "
     "offset [0-9]+ where a key's value must lie within 10000 of 0\n$"},
    // The normal of the start plate's first triangle a world long: the ball
    // would fall through the plate. Refused as the stage loads.
    {"StageTriangleNormalAWorldLong",
     [](const fs::path& d) {
         damage_pack_entry(d, "stage", "STAGE907.lz", [](std::vector<u8>& f) {
             change_stage_def(f, [](std::vector<u8>& image) {
                 const u32 tris = get32(image, get32(image, 12) + 36);
                 ASSERT_NE(tris, 0u);
                 const f32 far = 1e30f;
                 std::memcpy(&image[tris + 12 + 4], &far, 4); // triangle 0, normal y
             });
         });
     },
     "--stage 907 --frames 300", 1,
     "kovir: fatal: STAGE907\\.lz: collision group 0: triangle 0 normal: 1e\\+30 at offset "
     "[0-9]+ where a normal must lie within 1\\.01 of 0\n$"},
};

void PrintTo(const damage_case& c, std::ostream* out) {
    *out << c.name;
}

class DamagedDisc : public testing::TestWithParam<damage_case> {};

TEST_P(DamagedDisc, IsRefusedOrWarnedOfNamingTheFile) {
    const damage_case& c = GetParam();
    test_support::temp_dir dir, road;
    link_demo_disc(dir.path());
    c.damage(dir.path());
    if (HasFatalFailure()) return;
    std::string args = c.args;
    if (c.road) {
        const fs::path script = road.path() / "road.txt";
        std::ofstream(script) << c.road;
        args += " --input " + script.string();
    }
    const e2e::run_result r =
        e2e::run_kovir("--disc " + dir.path().string() + " --headless --seed 1 --no-card " + args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_TRUE(std::regex_search(r.output, std::regex(c.says))) << c.says << "\n" << r.output;
    if (c.never)
        EXPECT_FALSE(std::regex_search(r.output, std::regex(c.never))) << c.never << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDisc, testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// A bit of a floor's packed stream that puts its pieces a world away (each
// float it codes 2^64 times larger) leaves every number a number, but
// numbers no floor can hold: the stage is refused as it loads, naming the
// file and the first piece past its bound, before anything overflows.
TEST(DamagedDiscPayload, AFloorWhosePiecesLieAWorldAwayIsRefused) {
    test_support::temp_dir dir, road;
    link_demo_disc(dir.path());
    damage_pack_entry(dir.path(), "stage", "STAGE204.lz", [](std::vector<u8>& f) {
        ASSERT_GT(f.size(), 542u);
        f[542] ^= 0x20;
        std::vector<u8> image(get32(f, 4));
        ASSERT_EQ(lz_decompress(f.data(), u32(f.size()), image.data(), u32(image.size())),
                  image.size());
        bool far = false;
        for (size_t at = 0; at + 4 <= image.size(); at += 4) {
            f32 v;
            std::memcpy(&v, &image[at], 4);
            far |= std::isfinite(v) && std::fabs(v) > 1e20f;
        }
        ASSERT_TRUE(far) << "the flip no longer puts a piece a world away: pick another bit";
    });
    if (HasFatalFailure()) return;
    const fs::path script = road.path() / "road.txt";
    std::ofstream(script) << "0 0\n40 0 ly=-128\n";
    const e2e::run_result r =
        e2e::run_kovir("--disc " + dir.path().string() + " --headless --seed 8128 --no-card "
                       "--stage 204 --frames 250 --input " + script.string());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(std::regex_search(
        r.output, std::regex("kovir: fatal: STAGE204\\.lz: collision group 0: banana 0: "
                             "-7\\.37[0-9]*e\\+19 at offset [0-9]+ where a position or size "
                             "must lie within 10000 of 0\n$")))
        << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
}

// A file of the disc that is missing, or there as something that is no file
// (a FIFO, a folder, a link leading nowhere), is the user's disc, not a
// fault of the program: one line names the file as the disc holds it and
// says what is wrong with it, without the program's own source file and
// line before it; whatever reads the file (the archive access, the module
// loader, the movie player) says it alike. A FIFO is never opened (nothing
// would ever write it). A movie the disc cannot give is left out and the run
// goes on.
TEST(DiscFileShapes, AreSaidInOneLineNamingTheFile) {
    const std::string stage = "KOVIR/data/stage/stage.afs";
    const std::string module = "the module maingame cannot be loaded: 'KOVIR/MAINGAME.BIN' is ";
    const std::string movie =
        "kovir: movie: a movie cannot be opened: 'KOVIR/data/movies/25fps/movie_de.sfd' is ";
    // (A module file there as no file is a disc that is wrong, not one that
    // is no game's.)
    const std::string image = "kovir: fatal: cannot use the disc {disc}: "
                              "'KOVIR/MODULES/IOPRP300.IMG' is ";
    const auto fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
    const auto folder = [](const fs::path& p) { fs::create_directory(p); };
    const auto dangling = [](const fs::path& p) { fs::create_symlink("/nonexistent/x", p); };
    const auto loop = [](const fs::path& p) { fs::create_symlink(p.filename(), p); };
    const struct {
        const char* shape;
        const char* file;
        std::function<void(const fs::path&)> put; // at the file's place, its link removed
        const char* args;
        int exit_code;
        std::string said; // the whole output of a run that stops, else one line of it ({disc}:
                          // the disc's folder)
    } rows[] = {
        {"a FIFO", "KOVIR/data/stage/stage.afs", fifo, "--frames 5", 1,
         "kovir: fatal: the archive " + stage + " cannot be opened: '" + stage +
             "' is a FIFO, not a regular file\n"},
        {"a folder", "KOVIR/data/stage/stage.afs", folder, "--frames 5", 1,
         "kovir: fatal: the archive " + stage + " cannot be opened: '" + stage +
             "' is a folder, not a file\n"},
        {"a link to nothing", "KOVIR/data/stage/stage.afs", dangling, "--frames 5", 1,
         "kovir: fatal: the archive " + stage + " cannot be opened: '" + stage +
             "' is a symbolic link to a missing file\n"},
        {"a link to a folder", "KOVIR/data/stage/stage.afs",
         [](const fs::path& p) { fs::create_directory_symlink("/", p); }, "--frames 5", 1,
         "kovir: fatal: the archive " + stage + " cannot be opened: '" + stage +
             "' is a symbolic link to a folder, which a disc does not follow\n"},
        {"missing", "KOVIR/MAINGAME.BIN", [](const fs::path&) {}, "--stage 1 --frames 20", 1,
         "kovir: fatal: " + module + "not on the disc\n"},
        {"a folder", "KOVIR/MAINGAME.BIN", folder, "--stage 1 --frames 20", 1,
         "kovir: fatal: " + module + "a folder, not a file\n"},
        {"a FIFO", "KOVIR/MAINGAME.BIN", fifo, "--stage 1 --frames 20", 1,
         "kovir: fatal: " + module + "a FIFO, not a regular file\n"},
        {"a FIFO", "KOVIR/data/movies/25fps/movie_de.sfd", fifo, "--seed 1 --frames 60", 0,
         movie + "a FIFO, not a regular file\n"},
        {"a link in a loop", "KOVIR/data/movies/25fps/movie_de.sfd", loop, "--seed 1 --frames 60",
         0, movie + "a symbolic link in a loop\n"},
        {"a folder", "KOVIR/data/movies/25fps/movie_de.sfd", folder, "--seed 1 --frames 60", 0,
         movie + "a folder, not a file\n"},
        {"a FIFO", "KOVIR/MODULES/IOPRP300.IMG", fifo, "--frames 5", 1,
         image + "a FIFO, not a regular file\n"},
        {"a folder", "KOVIR/MODULES/IOPRP300.IMG", folder, "--frames 5", 1,
         image + "a folder, not a file\n"},
        {"a link to nothing", "KOVIR/MODULES/IOPRP300.IMG", dangling, "--frames 5", 1,
         image + "a symbolic link to a missing file\n"},
        {"a link to a device", "KOVIR/MODULES/IOPRP300.IMG",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "--frames 5", 1,
         image + "a symbolic link to a device, not a regular file\n"},
        {"a FIFO", "KOVIR/MODULES/KOVIR.IRX", fifo, "--frames 5", 1,
         "kovir: fatal: cannot use the disc {disc}: 'KOVIR/MODULES/KOVIR.IRX' is a FIFO, not a "
         "regular file\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " as " + row.shape);
        test_support::temp_dir dir;
        link_demo_disc(dir.path());
        fs::remove(dir / row.file);
        row.put(dir / row.file);
        const e2e::run_result r = e2e::run_kovir("--disc " + dir.path().string() +
                                                 " --headless --no-card " + row.args);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.output;
        std::string said = row.said;
        if (const size_t at = said.find("{disc}"); at != std::string::npos)
            said.replace(at, 6, dir.path().string());
        if (row.exit_code != 0) {
            EXPECT_EQ(r.output, said);
        } else {
            EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
        }
    }
}

} // namespace damaged_disc
