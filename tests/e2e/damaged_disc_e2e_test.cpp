// Damaged disc files through the game's own load road: a copy of the demo
// disc with one file damaged (a pack's entry cut or spoiled, or a loose file
// rewritten), played until the file is loaded. Each is refused with a
// "kovir: fatal:" line or warned of, naming the file: never taken silently.
#include "afs/afs_writer.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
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

// Entry `name` of pack `pack` given to damage, and the archive written again.
void damage_pack_entry(const fs::path& disc, const std::string& pack, const std::string& name,
                       const std::function<void(std::vector<u8>&)>& damage) {
    const fs::path folder = disc / "KOVIR/data" / pack;
    std::ifstream list(folder / (pack + ".scp"));
    std::string line;
    int index = -1;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string keyword, symbol, file;
        int i = -1;
        if (words >> keyword >> symbol >> i >> file && keyword == "#define" && file == name)
            index = i;
    }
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

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct damage_case {
    const char* name;
    std::function<void(const fs::path& disc)> damage;
    const char* args; // how far the run goes: far enough to load the file
    int exit_code;
    const char* says;
};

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
    // The sound collection, not its list, is named.
    {"SoundCollectionCut",
     [](const fs::path& d) {
         damage_pack_entry(d, "sndvrk", "comn.acx", [](std::vector<u8>& f) { f.resize(100); });
     },
     "--frames 20", 1, "kovir: fatal: sndvrk.comn\\.acx: [^\n]*\\(sample 0, sound id [0-9]+ of "},
    {"StreamScriptNamingAnotherFile",
     [](const fs::path& d) {
         const fs::path script = d / "KOVIR/data/sndstm/stmx.scp";
         const std::vector<u8> bytes = read_bytes(script);
         std::string text(bytes.begin(), bytes.end());
         replace_all(text, "entry.adx", "en\x01ry.adx");
         write_bytes(script, std::vector<u8>(text.begin(), text.end()));
     },
     "--frames 20", 1,
     // The spoiled byte is shown, not written raw to the terminal.
     "kovir: fatal: KOVIR.data.sndstm.stmx\\.scp: line [0-9]+: 'en\\\\x01ry\\.adx' where the "
     "pack's file [0-9]+ is 'entry\\.adx'"},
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
     "ERROR:Can't Read KOVIR\\.IRX from DVD disk!\nkovir: fatal: KOVIR.MODULES.KOVIR\\.IRX: 100 "
     "bytes, too short for the game's modules \\([0-9]+ bytes\\)"},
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
     "--frames 60", 0, "kovir: movie: KOVIR.Data.movies.25fps.movie_de\\.sfd: the file is damaged"},
};

void PrintTo(const damage_case& c, std::ostream* out) {
    *out << c.name;
}

class DamagedDisc : public testing::TestWithParam<damage_case> {};

TEST_P(DamagedDisc, IsRefusedOrWarnedOfNamingTheFile) {
    const damage_case& c = GetParam();
    test_support::temp_dir dir;
    link_demo_disc(dir.path());
    c.damage(dir.path());
    if (HasFatalFailure()) return;
    const e2e::run_result r = e2e::run_kovir("--disc " + dir.path().string() +
                                             " --headless --seed 1 --no-card " + c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_TRUE(std::regex_search(r.output, std::regex(c.says))) << c.says << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDisc, testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

} // namespace damaged_disc
