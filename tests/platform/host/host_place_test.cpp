// Two spellings of one place are one place; a neighbour whose name begins
// with the folder's is not inside it.
#include "platform/host/host_place.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HostPlace, SpellingsOfOnePlaceAndWhatLiesInAFolder) {
    test_support::temp_dir dir;
    const std::string d = dir.path().string();
    fs::create_directories(dir / "cards/card0");
    fs::create_directories(dir / "cards2");
    std::ofstream(dir / "file") << "x";
    fs::create_symlink(dir / "cards", dir / "to_cards");
    fs::create_symlink("later", dir / "to_later"); // points nowhere yet
    const struct {
        std::string a, b;
        bool same, a_within_b;
    } rows[] = {
        {d + "/file", d + "/cards/../file", true, true},
        {d + "/to_cards/card0", d + "/cards/card0/", true, true},
        {d + "/to_later", d + "/later", true, true},
        {d + "/later", d + "/./later", true, true},
        {d + "/cards/card0/.kovir-card", d + "/to_cards", false, true},
        {d + "/cards2/x", d + "/cards", false, false},
        {d + "/cards", d + "/cards/card0", false, false},
        // Places not made yet: by their nearest folder and the names below it.
        {d + "/new/cards/card0/x", d + "/new/cards", false, true},
        {d + "/new/cards2", d + "/new/cards", false, false},
        {d + "/new/x", d + "/other/x", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.a + " and " + r.b);
        const host_place a = host_place_of(r.a), b = host_place_of(r.b);
        EXPECT_EQ(host_place_same(a, b), r.same);
        EXPECT_EQ(host_place_same(b, a), r.same);
        EXPECT_EQ(host_place_within(a, b), r.a_within_b);
    }
    EXPECT_TRUE(host_place_of("/dev/null").stream);
    EXPECT_FALSE(host_place_of(d + "/file").stream);
}

std::string place_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> place_names(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// What no output file may be is named; a file, a folder, a character device
// and a place not made yet are none of it.
TEST(HostPlace, OddPlacesAreNamed) {
    test_support::temp_dir dir;
    const std::string d = dir.path().string();
    std::ofstream(dir / "file") << "old contents";
    const std::string pipe = d + "/pipe", sock = d + "/sock";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, sock.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* odd;
    } rows[] = {
        {pipe, "a pipe"}, {sock, "a socket"},     {d + "/file", nullptr},
        {d, nullptr},     {"/dev/null", nullptr}, {d + "/new/x", nullptr},
    };
    for (const auto& r : rows) {
        const char* odd = host_place_of(r.path).odd;
        EXPECT_STREQ(odd ? odd : "", r.odd ? r.odd : "") << r.path;
    }
    close(listener);
}

// An output is made new and renamed over its name: every other name of the
// file that was there (a hard link, the target of a link in an output
// folder) keeps its bytes; a link the user named is followed and its target
// replaced, not written into; a pipe in an output folder is replaced too. Until it is placed the name holds what it held,
// and a file never placed leaves nothing behind.
TEST(HostPlace, AnOutputReplacesItsNameAndNeverWritesThrough) {
    test_support::temp_dir dir;
    const fs::path save = dir / "save.dat", elsewhere = dir / "elsewhere.dat";
    std::ofstream(save) << "the save";
    std::ofstream(elsewhere) << "kept";
    fs::create_directory(dir / "out");
    fs::create_hard_link(save, dir / "out/hard.wav");
    fs::create_symlink(elsewhere, dir / "out/link.png");
    fs::create_hard_link(elsewhere, dir / "out/target_too");
    fs::create_symlink(dir / "out/target.log", dir / "out/named_link.log");
    std::ofstream(dir / "out/target.log") << "old log";
    ASSERT_EQ(mkfifo((dir / "out/fifo.png").c_str(), 0600), 0);
    fs::create_hard_link(dir / "out/target.log", dir / "out/log_too");
    const struct {
        const char* name;
        bool follow;
        const char* replaced; // the name that holds the new bytes
    } rows[] = {
        {"hard.wav", true, "hard.wav"},
        {"link.png", false, "link.png"},
        {"named_link.log", true, "target.log"},
        {"fresh.txt", true, "fresh.txt"},
        {"fifo.png", false, "fifo.png"}, // never opened: it would wait for a reader
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const fs::path path = dir / "out" / r.name;
        const std::string before = fs::is_regular_file(dir / "out" / r.replaced)
                                       ? place_text(dir / "out" / r.replaced)
                                       : std::string("(none)");
        host_output out;
        ASSERT_TRUE(host_output_open(path.string(), r.follow, &out)) << std::strerror(errno);
        EXPECT_EQ(host_output_write(out, "new bytes", 9), 0);
        if (before != "(none)") {
            EXPECT_EQ(place_text(dir / "out" / r.replaced), before);
        }
        EXPECT_EQ(host_output_place(&out), 0);
        EXPECT_EQ(host_output_write(out, "!", 1), 0); // written on at the name
        EXPECT_EQ(host_output_close(&out), 0);
        EXPECT_EQ(place_text(dir / "out" / r.replaced), "new bytes!");
        EXPECT_EQ(fs::symlink_status(dir / "out" / r.replaced).type(), fs::file_type::regular);
    }
    EXPECT_EQ(place_text(save), "the save");
    EXPECT_EQ(place_text(elsewhere), "kept");
    EXPECT_EQ(place_text(dir / "out/log_too"), "old log");
    EXPECT_TRUE(fs::is_symlink(dir / "out/named_link.log"));

    // Stopped before it is placed: the name as it was, nothing left beside it.
    const std::set<std::string> names = place_names(dir / "out");
    host_output out;
    ASSERT_TRUE(host_output_open((dir / "out/hard.wav").string(), true, &out));
    EXPECT_EQ(host_output_write(out, "part", 4), 0);
    EXPECT_EQ(host_output_close(&out), 0);
    EXPECT_EQ(place_text(dir / "out/hard.wav"), "new bytes!");
    EXPECT_EQ(place_names(dir / "out"), names);

    errno = 0;
    EXPECT_FALSE(host_output_open(dir.path().string(), true, &out));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(host_output_open((dir / "none/x").string(), true, &out));
    EXPECT_EQ(errno, ENOENT);
}

// A device is written as it stands, never waiting: a pipe no program reads
// fails at once, one that is read takes the bytes.
TEST(HostPlace, AnOutputDeviceIsWrittenWithoutWaiting) {
    test_support::temp_dir dir;
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    host_output out;
    errno = 0;
    EXPECT_FALSE(host_output_open(pipe, true, &out));
    EXPECT_EQ(errno, ENXIO);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(host_output_open(pipe, true, &out));
    EXPECT_EQ(host_output_write(out, "through", 7), 0);
    EXPECT_EQ(host_output_place(&out), 0);
    EXPECT_EQ(host_output_close(&out), 0);
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    ASSERT_TRUE(host_output_open("/dev/null", true, &out));
    EXPECT_EQ(host_output_write(out, "x", 1), 0);
    EXPECT_EQ(host_output_place(&out), 0);
    EXPECT_EQ(host_output_close(&out), 0);
}

} // namespace
