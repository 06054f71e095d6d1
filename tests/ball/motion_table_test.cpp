// Named tables of clips and joint trees: one relocation however many owners
// fix them up, lookup by exact name, and the checks that stop a damaged file.
#include "ball/motion_table.h"
#include "ball/motion_fixture.h"
#include "support/file_bytes.h"

#include <functional>

using test_support::get32;
using test_support::set16;
using test_support::set32;

namespace {

// Builds small table images in memory, loads them and checks relocation, lookup and validation.
// two_clips() and two_trees() supply the bytes. The plain tests read the loaded table back, while
// the Damaged suite alters a fresh image before loading it and expects exit code 1 with a message
// that locates the damage. Many of those messages hold literal offsets, so changing the names,
// keys or joints built here moves them.
mta_clip small_clip(const char* name, u16 length) {
    mta_clip c{name, length, {mta_joint{}}};
    // Channel 6 alone has keys, so the joint's mask is 0x40 and the damage messages speak of
    // channel 6.
    c.joints[0].curves[6] = {{1, 0, 0.0f}, {1, 10, 5.0f}};
    return c;
}

// The table takes 16 bytes: count, names offset and two entry offsets. The names with their
// terminators fill bytes 16 to 24, and the clips start at 32 and 80. Clip 0 has 4 bytes of header,
// 8 of joint block and two keys of 16, so it ends at 76 and four bytes of padding follow.
std::vector<u8> two_clips() {
    return mta_build({small_clip("walk", 60), small_clip("Run", 30)});
}

// Tree 0 has two joints so that a child's parent index can be damaged; its entry starts at offset
// 32, after 16 bytes of table and 12 of names.
std::vector<u8> two_trees() {
    std::vector<skl_joint> tree = {{"root"}, {"arm", 0}};
    std::vector<skl_joint> other = {{"body"}};
    return motion_table_build({{"kind0", skl_build(tree)}, {"kind1", skl_build(other)}});
}

using MotionTableTest = MotionTest;

TEST_F(MotionTableTest, AnImageIsRelocatedOnceForEveryOwner) {
    std::vector<u8> file = two_clips();
    auto* t = reinterpret_cast<motion_table*>(load(file));
    u32 base = addr32(t);
    motion_table_fixup(t);
    // The top bit marks the table as relocated and the low bits keep the count of 2. Without the
    // mark the second fixup below would add the base again.
    EXPECT_EQ(t->count_word, 0x80000002u);
    // Expected addresses come from the vector, which still holds plain offsets after the loaded
    // image has been rewritten.
    EXPECT_EQ(t->names.addr, base + get32(file, 4));
    EXPECT_EQ(motion_table_entries(t)[1].addr, base + get32(file, 12));
    motion_table_fixup(t); // a second owner
    EXPECT_EQ(t->names.addr, base + get32(file, 4));
    EXPECT_EQ(motion_table_entries(t)[0].addr, base + get32(file, 8));
}

TEST_F(MotionTableTest, EntriesAreFoundByTheirExactName) {
    std::vector<u8> file = two_clips();
    motion_table* t =
        motion_table_load("clips.mta", load(file), u32(file.size()), MOTION_TABLE_CLIPS);
    EXPECT_EQ(motion_find_by_name(t, "walk"), 0);
    EXPECT_EQ(motion_find_by_name(t, "Run"), 1);
    // Case counts, and so does a trailing space: neither near miss may fall back to the similar
    // entry.
    EXPECT_EQ(motion_find_by_name(t, "run"), -1);
    EXPECT_EQ(motion_find_by_name(t, "walk "), -1);
    EXPECT_STREQ(motion_table_name(t, 1), "Run");
    // Index 2 equals the count, the first one out of range.
    EXPECT_EQ(motion_table_name(t, 2), nullptr);
    auto* clip = reinterpret_cast<clip_header*>(motion_table_entry(t, 1));
    EXPECT_EQ(clip->length, 30);

    std::vector<u8> none = mta_build({});
    motion_table* empty =
        motion_table_load("none.mta", load(none), u32(none.size()), MOTION_TABLE_CLIPS);
    // With no entries even the empty name must miss, rather than match bytes that lie after the
    // table.
    EXPECT_EQ(motion_find_by_name(empty, ""), -1);
    EXPECT_EQ(motion_table_name(empty, 0), nullptr);
}

TEST_F(MotionTableTest, JointTreeTablesShareEqualEntries) {
    std::vector<skl_joint> tree = {{"root"}};
    std::vector<u8> file = motion_table_build({{"a", skl_build(tree)}, {"b", skl_build(tree)}});
    // Equal offsets in the file become equal addresses after loading, so the checks have to accept
    // two entries that start at the same place.
    EXPECT_EQ(get32(file, 8), get32(file, 12));
    motion_table* t =
        motion_table_load("skel.ska", load(file), u32(file.size()), MOTION_TABLE_JOINT_TREES);
    EXPECT_EQ(motion_table_entry(t, 0), motion_table_entry(t, 1));
}

// what also becomes the test's name, so it must be unique. trees picks both the image and the kind
// passed to the loader. message is a regular expression, hence the escaped brackets.
struct damage_case {
    const char* what;
    bool trees;
    std::function<void(std::vector<u8>&)> damage;
    const char* message;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// beside the one in MotionTest.
class Damaged : public MotionTest, public testing::WithParamInterface<damage_case> {};

TEST_P(Damaged, StopsNamingTheFile) {
    const damage_case& c = GetParam();
    std::vector<u8> file = c.trees ? two_trees() : two_clips();
    // Damage comes before load(), so the image and the size passed below both reflect it, even
    // when a case shortens the file.
    c.damage(file);
    u8* image = load(file);
    // The loader runs in a child process, so its exit does not end the test run; the message is
    // matched against what the child wrote to stderr.
    EXPECT_EXIT(motion_table_load("ape/x.mta", image, u32(file.size()),
                                  c.trees ? MOTION_TABLE_JOINT_TREES : MOTION_TABLE_CLIPS),
                testing::ExitedWithCode(1), c.message);
}

// Clip 0: header at entry 0, its joint block's mask at +4, the first curve's
// key count at +8.
u32 clip0(const std::vector<u8>& f) {
    // Reads the offset from the table word at 8, which is 32 in two_clips(); a case that
    // overwrites that word must call this first.
    return get32(f, 8);
}

// A case must leave whatever is checked earlier intact, or another message appears first.
INSTANTIATE_TEST_SUITE_P(
    MotionTable, Damaged,
    testing::Values(
        damage_case{"count", false, [](auto& f) { set32(f, 0, 1000); },
                    "ape/x.mta: table: entries at offset 8 \\(4000 bytes\\) runs past the end"},
        damage_case{"relocated", false, [](auto& f) { set32(f, 0, 0x80000002u); },
                    "count word 0x80000002 is marked as relocated"},
        damage_case{"names", false, [](auto& f) { set32(f, 4, u32(f.size()) + 4); },
                    "entry 0: name at offset [0-9]+ \\(0 bytes\\) runs past the end"},
        damage_case{"unterminated name", false,
                    [](auto& f) {
                        // Cuts the file to 18 bytes: the table stays whole, but just "wa" is left
                        // of the first name.
                        f.resize(get32(f, 4) + 2);
                        set32(f, 8, 0);
                    },
                    "entry 0: name at offset [0-9]+ has no end inside the file"},
        damage_case{"entry offset", false, [](auto& f) { set32(f, 12, u32(f.size()) - 2); },
                    "entry 1 \\(\"Run\"\\): clip header at offset [0-9]+ \\(4 bytes\\) runs past"},
        // Relocation rewrites the header and entry words after the checks.
        damage_case{"entry over the header", false, [](auto& f) { set32(f, 8, 0); },
                    "entry 0 \\(\"walk\"\\): entry at offset 0 lies inside the table's 16 bytes"},
        damage_case{"names over the entries", false, [](auto& f) { set32(f, 4, 8); },
                    "ape/x.mta: table: names at offset 8 lie inside the table's 16 bytes"},
        damage_case{"misaligned entry", false, [](auto& f) { set32(f, 8, clip0(f) + 2); },
                    "entry 0 \\(\"walk\"\\): clip header at offset [0-9]+ is not aligned"},
        damage_case{"joint count", false, [](auto& f) { set16(f, get32(f, 12) + 2, 5000); },
                    "entry 1 \\(\"Run\"\\): joint block at offset [0-9]+ .* runs past"},
        damage_case{"mask", false, [](auto& f) { set16(f, clip0(f) + 4, 0x240); },
                    "joint 0 has channel mask 0x240, beyond the nine channels"},
        damage_case{"key count", false, [](auto& f) { set16(f, clip0(f) + 8, 999); },
                    "curve keys at offset [0-9]+ \\(15984 bytes\\) runs past"},
        damage_case{"parent", true, [](auto& f) { set16(f, get32(f, 8) + 4 + 56, 7); },
                    "entry 0 \\(\"kind0\"\\): joint 1 \\(\"arm\"\\) names parent 7 of 2 joints"},
        damage_case{"joint count of a tree", true, [](auto& f) { set16(f, get32(f, 12), 300); },
                    "entry 1 \\(\"kind1\"\\): joint record at offset [0-9]+ .* runs past"},
        // Clip 0's first key at +12: flags, frame, value +4, tangents +8 and +12.
        damage_case{"key value", false, [](auto& f) { set32(f, clip0(f) + 16, 0x7ffffff0u); },
                    "ape/x.mta: entry 0 \\(\"walk\"\\): joint 0 channel 6 key 0: nan at offset "
                    "48 where a number must stand"},
        damage_case{"key tangent", false, [](auto& f) { set32(f, clip0(f) + 40, 0xfffffff0u); },
                    "joint 0 channel 6 key 1: -?nan at offset 72 where a number must stand"},
        damage_case{"key flags", false, [](auto& f) { set16(f, clip0(f) + 12, 3); },
                    "joint 0 channel 6 key 0 has flags 0x3, no interpolation"},
        damage_case{"key frames", false, [](auto& f) { set16(f, clip0(f) + 14, 20); },
                    "joint 0 channel 6 key 1 at frame 10 comes after frame 20"},
        // A count that lost part of an entry, or grew past it.
        damage_case{"clip ends early", false, [](auto& f) { set16(f, clip0(f) + 2, 0); },
                    "entry 0 \\(\"walk\"\\): its records end at offset 36, but byte 36 after "
                    "them is not padding"},
        damage_case{"clip runs on", false,
                    [](auto& f) {
                        // Three keys from offset 44 end at 44 + 3 x 16 = 92, past entry 1 at 80.
                        set16(f, clip0(f) + 8, 3);
                        // The padding would read as frame 0, and the frame order check would fail
                        // after the second key's frame 10.
                        set16(f, clip0(f) + 46, 10); // the third key's frame, in the padding
                    },
                    "entry 0 \\(\"walk\"\\): its records end at offset 92, inside entry 1 at "
                    "offset 80"},
        damage_case{"names run on", false,
                    [](auto& f) {
                        // Overwrites the terminator at 24 and the padding up to 31. The name then
                        // runs into clip 0's length, 60, and stops at the zero byte at 33, so it
                        // ends at 34.
                        for (u32 at = 24; at < 32; ++at) // from the last name's end
                            f[at] = 'x';
                    },
                    "ape/x.mta: table: the names end at offset 34, inside entry 0 at offset 32"},
        // Tree 0's root record at +4: parent, flags, rotations +4 and +20,
        // offset +36.
        damage_case{"bind rotation", true, [](auto& f) { set32(f, get32(f, 8) + 20, 0); },
                    "entry 0 \\(\"kind0\"\\): joint 0 \\(\"root\"\\) bind rotation a at offset "
                    "40 has length 0, not a unit quaternion"},
        damage_case{"bind rotation nan", true,
                    [](auto& f) { set32(f, get32(f, 8) + 24, 0x7ffffff0u); },
                    "joint 0 \\(\"root\"\\) bind rotation b: nan at offset 56 where a number"},
        damage_case{"joint offset", true, [](auto& f) { set32(f, get32(f, 8) + 40, 0xff800000u); },
                    "joint 0 \\(\"root\"\\) offset: -inf at offset 72 where a number"},
        damage_case{"parent after", true, [](auto& f) { set16(f, get32(f, 8) + 4, 1); },
                    "joint 0 \\(\"root\"\\) names parent 1, not a joint before it"},
        damage_case{"joint flags", true, [](auto& f) { set16(f, get32(f, 8) + 6, 0x7fff); },
                    "joint 0 \\(\"root\"\\) has flags 0x7fff, beyond the joint flags 0x1f"}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s) {
            // Test names may not contain spaces.
            if (ch == ' ') ch = '_';
        }
        return s;
    });

TEST_F(MotionTableTest, JointTreeFilesAreChecked) {
    // The hand's flags of 1 matter below: its parent 0 looks like padding, so byte 62 is the first
    // to betray a lost joint.
    std::vector<u8> file = skl_build({{"root"}, {"hand", 0, 1}});
    joint_tree_check("ape/a_handr.skl", load(file), u32(file.size()));
    // The name starts at offset 108, so losing six bytes removes its terminator but not its start.
    std::vector<u8> cut(file.begin(), file.end() - 6); // the last name loses its end
    u8* image = load(cut);
    EXPECT_EXIT(joint_tree_check("ape/a_handr.skl", image, u32(cut.size())),
                testing::ExitedWithCode(1),
                "ape/a_handr.skl: joint tree: joint name at offset 108 has no end inside");
    std::vector<u8> short_count = file; // the count lost a joint
    // One joint ends at 4 + 56 = 60, which leaves the second record as unexplained bytes.
    set16(short_count, 0, 1);
    image = load(short_count);
    EXPECT_EXIT(joint_tree_check("ape/a_handr.skl", image, u32(short_count.size())),
                testing::ExitedWithCode(1),
                "ape/a_handr.skl: joint tree: its records end at offset 60, but byte 62 after them "
                "is not padding");
}

} // namespace
