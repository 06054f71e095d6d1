// The animation writers: record layout as the loaders read it, and the demo
// disc's character files, each passing its loader's checks.
#include "ball/motion_fixture.h"
#include "ball/motion_table.h"
#include "ball/skeleton.h"
#include "motion/ape_demo.h"
#include "support/file_bytes.h"

#include <map>

using test_support::get16;
using test_support::get32;

namespace {

// Checks fixed byte offsets rather than reading back through a loader, so a change made alike in
// writer and loader still shows up here.
TEST(MotionWriter, RecordsAreLaidOutAsTheLoadersReadThem) {
    // Joint records: 48 bytes, then the name padded to (length + 4) & ~3.
    std::vector<u8> skl = skl_build({{"abc"}, {"abcd", 0}, {"", 1}});
    // The count sits in a 4-byte header and the first record starts at offset 4. By the padding
    // rule "abc" takes 4 bytes, "abcd" takes 8 and the empty name still takes 4, giving records of
    // 52, 56 and 52 bytes. A name thus always has room for its closing zero.
    EXPECT_EQ(get16(skl, 0), 3);
    EXPECT_EQ(get16(skl, 4 + 52), 0);      // second record's parent
    EXPECT_EQ(get16(skl, 4 + 52 + 56), 1); // third record after "abcd" + 4 bytes
    EXPECT_EQ(skl.size(), 4u + 52 + 56 + 52);

    // Clip: curves in ascending channel order after the joint's mask.
    mta_clip c{"c", 12, {mta_joint{}}};
    // Channel 8 is filled before channel 1, so the order in the file has to come from the writer
    // and not from the order of filling.
    c.joints[0].curves[8] = {{1, 3, 2.0f}};
    c.joints[0].curves[1] = {{2, 0, 1.0f}, {0, 12, 5.0f, 0.5f, 0.25f}};
    std::vector<u8> clip = clip_build(c);
    EXPECT_EQ(get16(clip, 0), 12);
    // One bit per channel that has keys: 1 << 1 plus 1 << 8 is 0x102.
    EXPECT_EQ(get16(clip, 4), 0x102);
    EXPECT_EQ(get16(clip, 8), 2);            // channel 1 first
    EXPECT_EQ(get16(clip, 12 + 16 + 2), 12); // its second key's frame
    EXPECT_EQ(get16(clip, 12 + 32), 1);      // then channel 8
    // The parts add up to 64 bytes: 12 up to the first key, two 16-byte keys for channel 1, a
    // 4-byte curve head for channel 8 and its single 16-byte key.
    EXPECT_EQ(clip.size(), 12u + 32 + 4 + 16);

    // Table: entries on 16-byte boundaries after the names.
    std::vector<u8> t = motion_table_build({{"one", {1, 2, 3}}, {"two", {4}}});
    // The count, the word at 4 and one offset for each of the two entries fill 16 bytes, the value
    // the word at 4 holds. Entry offsets start at 8, so the one at 12 belongs to "two" and must
    // lead to its only byte, 4.
    EXPECT_EQ(get32(t, 0), 2u);
    EXPECT_EQ(get32(t, 4), 16u);
    EXPECT_EQ(get32(t, 8) % 16, 0u);
    EXPECT_EQ(t[get32(t, 12)], 4);
}

class ApeDemoFiles : public MotionTest {};

// Takes the generated files along the game's path: tables are loaded by kind, a skeleton is made
// for each ape kind, bound to its tables and then played.
TEST_F(ApeDemoFiles, EveryFilePassesItsLoaderAndTheListsPlayTheirClips) {
    std::map<std::string, std::vector<u8>> files;
    for (auto& [name, bytes] : ape_demo_motion_files())
        files[name] = bytes;
    auto table = [&](const std::string& name, motion_table_kind kind) {
        // Lookup with at() throws for a name that was not generated, so a missing file fails the
        // test instead of adding an empty entry.
        const std::vector<u8>& f = files.at(name);
        return motion_table_load(name.c_str(), load(f), u32(f.size()), kind);
    };
    // One joint tree table serves every kind, so it is loaded once and handed to each skeleton in
    // the loop.
    motion_table* ska = table("skel.ska", MOTION_TABLE_JOINT_TREES);
    EXPECT_EQ(motion_table_count(ska), APE_DEMO_KINDS);
    for (const char* tail : {"madh_tail.mta", "madnkd_tail.mta"}) {
        EXPECT_EQ(motion_find_by_name(table(tail, MOTION_TABLE_CLIPS), "MAD_TAIL_Default"), 0);
    }
    joint_tree_check("madh_tail.skl", files.at("madh_tail.skl").data(),
                     u32(files.at("madh_tail.skl").size()));

    for (u32 k = 0; k < APE_DEMO_KINDS; ++k) {
        // The kind's name picks the files while its code picks the clips inside them. The two must
        // not be swapped.
        std::string kind = ape_kind_table[k].name, code = ape_kind_table[k].code;
        SCOPED_TRACE(kind);
        for (const char* part : {"_face.skl", "_handr.skl", "_handl.skl"}) {
            const std::vector<u8>& f = files.at(kind + part);
            joint_tree_check((kind + part).c_str(), f.data(), u32(f.size()));
        }
        EXPECT_EQ(get16(files.at(kind + "_handr.skl"), 0), 16); // the hand mirror's joints
        table(kind + "_face.mta", MOTION_TABLE_CLIPS);
        motion_table* hand = table(kind + "_hand.mta", MOTION_TABLE_CLIPS);
        // The search gives an index, and 0 is a valid find, as the tail clip above shows; so the
        // test is for 0 or more.
        EXPECT_GE(motion_find_by_name(hand, (code + "_TE_R").c_str()), 0);
        EXPECT_GE(motion_find_by_name(hand, (code + "_TE_OPEN_R").c_str()), 0);
        motion_table* body = table(kind + "_main.mta", MOTION_TABLE_CLIPS);

        const std::vector<u8>& mal = files.at(kind + "_common.mal");
        skeleton* s =
            skel_instance_create((kind + "_common.mal").c_str(), load(mal), u32(mal.size()));
        // Both tables are attached before the motions are assigned, and the counts below are read
        // only after that. Keep this order when adding checks.
        skel_set_joint_table(s, ska);
        skel_set_motion_table(s, body);
        skel_motion_assign(s);
        EXPECT_EQ(s->kind, k);
        EXPECT_EQ(s->motion_count, 10);
        EXPECT_EQ(motion_get_entry(s, 2)->node_count, 12);
        EXPECT_EQ(motion_get_entry(s, 7)->node_count, 10);
        for (u32 j = 0; j < s->node_count; ++j) {
            // A node keeps its clip's name as an offset into the skeleton's name block, not as a
            // pointer. Every name has to be found in this kind's body table.
            EXPECT_GE(motion_find_by_name(body, s->names + s->nodes[j].clip_name), 0) << j;
        }
        // Nothing is compared after the updates: the 30 steps only have to run through with the
        // clips just bound.
        skel_motion_request(s, 2, 11);
        for (int i = 0; i < 30; ++i)
            skel_update(s);
        skel_free(s);
    }
}

} // namespace
