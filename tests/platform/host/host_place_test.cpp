// Two spellings of one place are one place; a neighbour whose name begins
// with the folder's is not inside it.
#include "platform/host/host_place.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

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

} // namespace
