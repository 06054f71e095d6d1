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

// What no output file may be is named; a file, a folder, a character device
// and a place not made yet are none of it. An output opens without waiting:
// a pipe nobody reads fails at once, one that is read takes the bytes, and a
// file is written from its start.
TEST(HostPlace, OddPlacesAreNamedAndOutputsOpenWithoutWaiting) {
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

    errno = 0;
    EXPECT_EQ(host_place_open_output(pipe), nullptr);
    EXPECT_EQ(errno, ENXIO);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE* out = host_place_open_output(pipe);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fputs("through", out), 1);
    EXPECT_EQ(std::fclose(out), 0);
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);

    FILE* file = host_place_open_output(d + "/file");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    std::ifstream in(dir / "file");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
}

} // namespace
