// Skeleton instances: loading motion lists, node requests under the node
// rules, channel keys around the body frame and their mix, the extra list,
// resolvers, and the checks that stop a damaged list.
#include "ball/pose_fixture.h"
#include "ball/skeleton.h"
#include "game/boot.h"
#include "support/file_bytes.h"

#include <functional>
#include <string>

using test_support::get32;
using test_support::set16;
using test_support::set32;

namespace {

// Nodes start and loop at frame 1 and end at 60 unless a test changes them. The end may exceed the
// clip, as with "run", which has 30 frames.
mal_node node(const char* clip, const char* status, u16 flags = 0, u16 end = 60) {
    mal_node n;
    n.clip = clip;
    n.status = status;
    n.flags = flags;
    n.start = 1;
    n.end = end;
    n.loop = 1;
    return n;
}

// Motion 0 "idle": node 0 with face keys at frames 10 and 30 (channel 0)
// and one target weighted 0 then 10000 (channel 1); node 1 runs "run".
// Motion 1 "pinned": node 0 cannot be left before its clip loops.
// Motion 2 "stop": node 0 holds at its end.
mal_file common_list() {
    // Channel 2 gets no keys on purpose, for the tests of an empty channel. Motion 3 names a clip
    // the table lacks. The list totals 6 nodes and 4 keys, and the damage cases below count on
    // these numbers: 6 x 36 = 216 bytes of nodes and 4 x 16 = 64 bytes of keys.
    mal_file f;
    f.kind = 3;
    f.channel_count = 3;
    mal_node idle = node("walk", "idle");
    idle.channels = {{{0, 10, 0, "smile"}, {0, 30, 0, "frown"}},
                     {{0, 0, 0, "open"}, {2, 10, 10000, "open"}}};
    mal_node run = node("run", "run");
    run.blend_frames = 4;
    run.speed = 1.0f;
    f.motions = {{"idle", {idle, run}},
                 {"pinned", {node("walk", "pinned", NODE_PINNED), node("run", "after")}},
                 {"stop", {node("run", "stop", NODE_HOLD)}},
                 {"lost", {node("no such clip", "lost")}}};
    return f;
}

// An extra list with one node per motion and a single key at frame 5 on channel 0. The channel
// count is a parameter so that a test can make it too small for the skeleton.
mal_file set_list(u8 channels = 3) {
    mal_file f;
    f.kind = 3;
    f.channel_count = channels;
    mal_node a = node("run", "extra");
    a.channels = {{{0, 5, 0, "wink"}}};
    f.motions = {{"jump", {a}}, {"fall", {node("walk", "fall")}}};
    return f;
}

// Supplies the two tables a skeleton needs before it can play: joint trees and body clips. It also
// pins the tick rate, because node speeds depend on it.
class SkeletonTest : public PoseTest {
  protected:
    void SetUp() override {
        PoseTest::SetUp();
        saved_rate = tick_rate;
        tick_rate = 60;
        // Only k3 has two joints, so a body with joint_count 2 can have come from no other entry.
        std::vector<u8> ska = motion_table_build({{"k0", skl_build({{"a"}})},
                                                  {"k1", skl_build({{"a"}})},
                                                  {"k2", skl_build({{"a"}})},
                                                  {"k3", skl_build({{"root"}, {"arm", 0}})}});
        joint_trees =
            motion_table_load("skel.ska", load(ska), u32(ska.size()), MOTION_TABLE_JOINT_TREES);
        body_clips = clips({{"walk", 60, {curves({{6, ramp(0, 0, 60, 60)}})}},
                            {"run", 30, {curves({{6, hold(-1)}})}}});
    }
    void TearDown() override {
        // The tick rate is a global, so it is put back for the tests that run afterwards.
        tick_rate = saved_rate;
        PoseTest::TearDown();
    }

    // skel_motion_assign comes last because it needs both tables and otherwise only warns. It
    // starts motion 0 at node 0. The pose from skel_pose_alloc is not owned by the skeleton, so
    // skel_free leaves it to the caller.
    skeleton* make(const mal_file& list = common_list()) {
        std::vector<u8> file = mal_build(list);
        skeleton* s = skel_instance_create("a_common.mal", load(file), u32(file.size()));
        skel_set_joint_table(s, joint_trees);
        skel_pose_alloc(s, 3);
        skel_set_motion_table(s, body_clips);
        skel_motion_assign(s);
        return s;
    }
    // The body frame set by hand, the channel states refreshed there.
    static void refresh_at(skeleton* s, f32 frame) {
        // The pause keeps skel_update from advancing the frame, so the channel states are worked
        // out for exactly the frame given. It is cleared again so that later updates play on.
        s->body->track[0].frame = frame;
        s->body->flags |= POSE_PAUSED;
        skel_update(s);
        s->body->flags &= ~POSE_PAUSED;
    }

    s32 saved_rate = 0;
    motion_table* joint_trees = nullptr;
    motion_table* body_clips = nullptr;
};

TEST_F(SkeletonTest, ALoadedListResolvesClipsAndStartsItsFirstNode) {
    skeleton* s = make();
    EXPECT_EQ(s->kind, 3);
    EXPECT_EQ(s->flags, SKEL_NODE_ARRAY | SKEL_POSE_NOT_OWNED | SKEL_KEY_ARRAYS);
    EXPECT_EQ(s->motion_count, 4);
    EXPECT_STREQ(motion_get_entry(s, 1)->name, "pinned");
    EXPECT_EQ(motion_node_at(s, 0, 1)->clip, 1); // "run"
    // An unknown clip name does not stop the load; the node falls back to clip 0, here "walk".
    EXPECT_EQ(motion_node_at(s, 3, 0)->clip, 0); // unknown: clip 0
    EXPECT_EQ(motion_node_at(s, 0, 2), nullptr);
    EXPECT_EQ(s->body->joint_count, 2);
    EXPECT_FLOAT_EQ(s->body->track[0].frame, 1.0f);
    EXPECT_EQ(motion_get_key(s, 2), motion_get_entry(s, 2));
    // Indices run from 0 to 3, so 4 is the first past the list and gives null, as node 2 of a
    // motion with two nodes does above.
    EXPECT_EQ(motion_get_entry(s, 4), nullptr);
    s32 m, n;
    skel_current_motion_info(s, &m, &n);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(n, 0);
}

TEST_F(SkeletonTest, AssigningWithoutBothTablesOnlyWarns) {
    // The hook's lambda captures nothing, so the text is collected in a static, which has to be
    // emptied before use.
    static std::string said;
    said.clear();
    os_report_hook old = OSSetReportHook([](const char* t) { said += t; });
    std::vector<u8> file = mal_build(common_list());
    skeleton* s = skel_instance_create("a_common.mal", load(file), u32(file.size()));
    skel_motion_assign(s);
    // The old hook is restored before the checks, so the string holds only what the load and the
    // assignment reported.
    OSSetReportHook(old);
    EXPECT_EQ(said, "Warning: Motion or Skeleton unassigned yet.\n");
    EXPECT_EQ(s->body, nullptr);
}

TEST_F(SkeletonTest, RequestingTheCurrentNodeDoesNotRestartIt) {
    skeleton* s = make();
    skel_motion_request(s, 0, 1);
    // The blend length is taken from the node's blend_frames, 4 for the "run" node.
    EXPECT_EQ(s->body->blend_length, 4.0f);
    skel_update(s);
    skel_update(s);
    // Two updates have moved the clip off its start frame, so a restart by the second request
    // would show as a jump back.
    f32 frame = s->body->track[0].frame;
    skel_motion_request(s, 0, 1);
    EXPECT_FLOAT_EQ(s->body->track[0].frame, frame);
    EXPECT_EQ(motion_get_node(s)->clip, 1);
}

TEST_F(SkeletonTest, APinnedNodeIsLeftOnlyAfterItsClipHasLooped) {
    skeleton* s = make();
    skel_motion_request(s, 1, 0);
    // Half a frame before the end of 60: one update stops at the end without counting a loop, and
    // the next one wraps and counts it. The first request falls between the two and must be
    // dropped.
    s->body->track[0].frame = 59.5f;
    skel_update(s); // 60, the end shown
    skel_motion_request(s, 1, 1);
    EXPECT_EQ(motion_get_entry(s, 1)->current, 0); // dropped
    skel_update(s);                                // wraps
    EXPECT_EQ(s->body->track[0].loop_count, 1);
    skel_motion_request(s, 1, 1);
    EXPECT_EQ(motion_get_entry(s, 1)->current, 1);
}

TEST_F(SkeletonTest, AHoldingNodeStopsOnItsLastFrame) {
    skeleton* s = make();
    skel_motion_request(s, 2, 0);
    // Forty updates are more than the 30 frames of "run". The node's own end is 60, so the clip's
    // length is what holds the frame at 30.
    for (int i = 0; i < 40; ++i)
        skel_update(s);
    EXPECT_FLOAT_EQ(s->body->track[0].frame, 30.0f);
    EXPECT_TRUE(s->body->track[0].flags & TRACK_HELD);
    EXPECT_TRUE(s->body->flags & POSE_HELD);
    skel_motion_request(s, 1, 0); // a holding node is not pinned
    EXPECT_EQ(s->current_motion, 1);
}

TEST_F(SkeletonTest, NodeSpeedsAreRescaledAtFiftyTicks) {
    skeleton* s = make();
    // The rate is worked out when a node is requested: 1.0 x 60 / 50 = 1.2. Back at 60 ticks, the
    // next request gives 1.0 again.
    tick_rate = 50;
    skel_motion_request(s, 0, 1);
    EXPECT_FLOAT_EQ(s->body->rate, 1.2f);
    tick_rate = 60;
    skel_motion_request(s, 1, 0);
    EXPECT_FLOAT_EQ(s->body->rate, 1.0f);
}

TEST_F(SkeletonTest, ChannelKeysAroundTheFrameAndTheirMix) {
    skeleton* s = make();
    struct key_case {
        f32 frame;
        u16 current, next;
        f32 mix;
    };
    // Keys at 10 and 30: before the first the last key is current; from the
    // last on, the first key is next. mix = (frame - current) / (next - current).
    const key_case cases[] = {
        {20, 10, 30, 0.5f}, {10, 10, 30, 0.0f},   {5, 30, 10, 1.25f},
        {30, 30, 10, 0.0f}, {45, 30, 10, -0.75f},
    };
    // Outside the keys the divisor is negative, 10 - 30 = -20, so the mix leaves the range 0 to 1:
    // frame 5 gives (5 - 30) / -20 = 1.25 and frame 45 gives (45 - 30) / -20 = -0.75. Callers must
    // not take the mix as clamped.
    for (const key_case& c : cases) {
        refresh_at(s, c.frame);
        EXPECT_EQ(channel_key_current(s, 0)->frame, c.current) << c.frame;
        EXPECT_EQ(channel_key_next(s, 0)->frame, c.next) << c.frame;
        channel_blend b;
        skel_channel_blend(s, 0, &b);
        EXPECT_NEAR(b.mix, c.mix, 1e-6f) << c.frame;
        // The keys name different targets, "smile" and "frown", which is why the mix here follows
        // the frames and not the weights.
        EXPECT_NE(b.current_target, b.next_target);
    }
}

TEST_F(SkeletonTest, OneTargetMixesByTheKeysWeights) {
    skeleton* s = make();
    // Frame 5 is half way between the keys at 0 and 10. Both name "open", so their weights are
    // interpolated and scaled by 10000 instead of mixing two targets.
    refresh_at(s, 5.0f);
    channel_blend b;
    skel_channel_blend(s, 1, &b);
    // (0 + 0.5 x (10000 - 0)) / 10000
    EXPECT_FLOAT_EQ(b.mix, 0.5f);
    EXPECT_EQ(b.next_flags, 2);
    EXPECT_EQ(b.current_target, b.next_target);
}

TEST_F(SkeletonTest, AChannelWithoutKeysGivesTheDefaultKey) {
    skeleton* s = make();
    refresh_at(s, 12.0f);
    // Shows that the states held real keys before the change of node, so the zeros checked below
    // come from the refresh.
    EXPECT_EQ(s->next_keys[0].frame, 30);
    EXPECT_EQ(channel_key_next(s, 2), nullptr);
    EXPECT_EQ(channel_key_current(s, 2), nullptr);
    // The states must be cleared on a node without channels; otherwise the face would keep the
    // keys of the node before it.
    skel_motion_request(s, 0, 1); // a node without keys
    refresh_at(s, 12.0f);
    const motion_key zero{};
    for (u32 c = 0; c < 3; ++c) {
        EXPECT_EQ(std::memcmp(&s->current_keys[c], &zero, sizeof(motion_key)), 0);
        EXPECT_EQ(std::memcmp(&s->next_keys[c], &zero, sizeof(motion_key)), 0);
    }
    channel_blend b;
    // Channel 9 lies past the three the skeleton has; the blend must still be filled in, with a
    // mix of 0.
    skel_channel_blend(s, 9, &b); // no such channel
    EXPECT_EQ(b.mix, 0.0f);
}

// At frame 35 the current key would become 30 and the next 10. The lock on the current state keeps
// its 10, while the next state, which carries no lock, moves from 30 to 10. Clearing the flags
// lets the following refresh catch up.
TEST_F(SkeletonTest, ALockedStateKeepsItsValuesWhileTheNextFollows) {
    skeleton* s = make();
    refresh_at(s, 20.0f);
    s->current_keys[0].flags |= KEY_LOCKED;
    refresh_at(s, 35.0f);
    EXPECT_EQ(s->current_keys[0].frame, 10);
    EXPECT_EQ(s->next_keys[0].frame, 10);
    s->current_keys[0].flags = 0;
    refresh_at(s, 35.0f);
    EXPECT_EQ(s->current_keys[0].frame, 30);
}

TEST_F(SkeletonTest, ExtraMotionsAreNumberedFromTheExtraBase) {
    skeleton* s = make();
    skel_set_extra_base(s, 100);
    std::vector<u8> file = mal_build(set_list());
    skel_add_motion_list(s, "a_set.mal", load(file), u32(file.size()));
    EXPECT_EQ(s->extra_base, 100);
    EXPECT_STREQ(motion_get_entry(s, 100)->name, "jump");
    EXPECT_STREQ(motion_get_entry(s, 101)->name, "fall");
    // Numbers past the extra list give null, and so do those in the gap between the 4 motions of
    // the main list and the base of 100.
    EXPECT_EQ(motion_get_entry(s, 102), nullptr);
    EXPECT_EQ(motion_get_entry(s, 50), nullptr);
    EXPECT_EQ(motion_node_at(s, 100, 0)->clip, 1);
    skel_motion_request(s, 100, 0);
    // Frame 3 lies before the extra list's only key at 5. The main list has no key at frame 5, so
    // finding one proves that the extra key array is read.
    refresh_at(s, 3.0f);
    EXPECT_EQ(channel_key_next(s, 0)->frame, 5); // from the extra keys
    s32 m, n;
    skel_current_motion_info(s, &m, &n);
    EXPECT_EQ(m, 100);

    skeleton* low = make();
    // A base of 2 would give motions 2 and 3 two meanings, so adding the list raises it to 4, the
    // first free number.
    skel_set_extra_base(low, 2);
    skel_add_motion_list(low, "a_set.mal", load(file), u32(file.size()));
    EXPECT_EQ(low->extra_base, 4); // raised to the motion count
    EXPECT_STREQ(motion_get_entry(low, 4)->name, "jump");
}

TEST_F(SkeletonTest, ResolversRewriteOnlyTheirChannelsTargets) {
    skeleton* s = make();
    std::vector<u8> file = mal_build(set_list());
    skel_set_extra_base(s, 100);
    skel_add_motion_list(s, "a_set.mal", load(file), u32(file.size()));
    static std::string seen;
    seen.clear();
    // The returned value is the length of the text so far, which shows the order of the calls as
    // well: "smile," gives 6, "frown," 12 and "wink," 17. The main keys come first, then the extra
    // ones.
    skel_channel_resolve(
        s, 0,
        [](void*, const char* name) {
            seen += name;
            seen += ",";
            return u16(seen.size());
        },
        nullptr);
    EXPECT_EQ(seen, "smile,frown,wink,");
    EXPECT_EQ(s->keys[0].target, 6u);
    EXPECT_EQ(s->keys[1].target, 12u);
    EXPECT_EQ(s->extra_keys[0].target, 17u);
    skel_channel_resolve(
        s, 1, [](void*, const char*) { return u16(7); }, nullptr);
    // Key 2 belongs to channel 1. Key 0 belongs to channel 0 and must keep the 6 from the first
    // pass.
    EXPECT_EQ(s->keys[2].target, 7u);
    EXPECT_EQ(s->keys[0].target, 6u);
}

TEST_F(SkeletonTest, FreeingGivesEveryBlockBack) {
    std::vector<u8> common = mal_build(common_list()), set = mal_build(set_list());
    // Both images are loaded before the heap is measured and serve both rounds, so skel_free must
    // neither free them nor leave them unfit for a second load.
    u8* common_image = load(common);
    u8* set_image = load(set);
    s32 before = OSCheckHeap(heap);
    for (bool ape_owns_pose : {true, false}) {
        skeleton* s = skel_instance_create("a_common.mal", common_image, u32(common.size()));
        skel_set_joint_table(s, joint_trees);
        // In the first round the pose is allocated ahead of the assignment and the test has to
        // free it. In the second no pose is handed out, so skel_free alone must bring the heap
        // back to its starting size.
        pose* body = ape_owns_pose ? skel_pose_alloc(s, 3) : nullptr;
        skel_set_motion_table(s, body_clips);
        skel_motion_assign(s);
        skel_add_motion_list(s, "a_set.mal", set_image, u32(set.size()));
        skel_free(s);
        if (body) OSFreeToHeap(heap, body);
        EXPECT_EQ(OSCheckHeap(heap), before) << ape_owns_pose;
    }
}

// One way to damage a good list: what becomes the test's name, damage edits the built bytes, and
// message is a regular expression for the error text, hence the escaped brackets.
struct mal_damage {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
    const char* message;
};

class DamagedList : public SkeletonTest, public testing::WithParamInterface<mal_damage> {};

TEST_P(DamagedList, StopsNamingTheFile) {
    // Each case starts from a freshly built list, so a single damage is on trial. The offsets in
    // the messages follow from the layout: the nodes start at 40, so the speed of node 1 is at 40
    // + 36 + 20 = 96, and a count of 4000 claims 4000 x 36 = 144000 bytes.
    std::vector<u8> file = mal_build(common_list());
    GetParam().damage(file);
    u8* image = load(file);
    // The loader ends the process on a bad list, so the call runs in a child process, whose exit
    // code and error output are checked.
    EXPECT_EXIT(skel_instance_create("ape/a_common.mal", image, u32(file.size())),
                testing::ExitedWithCode(1), GetParam().message);
}

// Header words: node count +4, node offset +8, channel offset +12, key count
// +16, key offset +20, names size +24, names offset +28, channel count +33,
// flags +34, motion offset +36. Node records are 36 bytes, keys 16.
INSTANTIATE_TEST_SUITE_P(
    Mal, DamagedList,
    testing::Values(
        mal_damage{"not an array", [](auto& f) { set16(f, 34, 0); },
                   "ape/a_common.mal: motion list: flags 0x0: the nodes are not one array"},
        mal_damage{"nodes", [](auto& f) { set16(f, 4, 4000); },
                   "node records at offset 40 \\(144000 bytes\\) runs past"},
        mal_damage{"keys", [](auto& f) { set32(f, 20, u32(f.size()) - 8); },
                   "keys at offset [0-9]+ \\(64 bytes\\) runs past"},
        mal_damage{"names", [](auto& f) { set32(f, 24, 100000); },
                   "names block at offset [0-9]+ \\(100000 bytes\\) runs past"},
        mal_damage{"motions", [](auto& f) { set32(f, 36, 2); },
                   "motion list at offset 2 is not aligned"},
        mal_damage{"motion nodes", [](auto& f) { set16(f, get32(f, 36) + 8, 5); },
                   "motion 1: nodes 5 to 6 of 6"},
        mal_damage{"motion name", [](auto& f) { set32(f, get32(f, 36) + 4, 5000); },
                   "motion 0: name at 5000 lies outside the names block"},
        mal_damage{"clip name", [](auto& f) { set32(f, get32(f, 8) + 36 + 28, 999); },
                   "node 1: clip name at 999 lies outside"},
        mal_damage{"status name", [](auto& f) { set32(f, get32(f, 8) + 32, 999); },
                   "node 0: status name at 999 lies outside"},
        mal_damage{"channel keys", [](auto& f) { set16(f, get32(f, 12) + 2, 3); },
                   "node 0: channel 0: keys 3 to 4 of 4"},
        mal_damage{"key target", [](auto& f) { set32(f, get32(f, 20) + 16 + 8, 777); },
                   "key 1: target at 777 lies outside"},
        mal_damage{"names end", [](auto& f) { f[get32(f, 28) + get32(f, 24) - 1] = 'x'; },
                   "the names block does not end its last name"},
        // The words the head of a file holds, damaged as a disc damages them.
        mal_damage{"speed", [](auto& f) { set32(f, get32(f, 8) + 36 + 20, 0x7ffffff0u); },
                   "ape/a_common.mal: node 1: speed: nan at offset 96 where a number must "
                   "stand"},
        mal_damage{"speed threshold", [](auto& f) { set32(f, get32(f, 8) + 16, 0xff800000u); },
                   "node 0: speed threshold: -inf at offset 56 where a number must stand"},
        mal_damage{"node flags", [](auto& f) { set16(f, get32(f, 8), 0xfff0); },
                   "node 0: flags 0xfff0, beyond the node flags 0x1b"},
        mal_damage{"nodes over the header", [](auto& f) { set32(f, 8, 0); },
                   "node records at offset 0 \\(216 bytes\\) overlaps another part of the file"},
        mal_damage{"counts zeroed",
                   [](auto& f) {
                       // With a node count of 0 no section claims the records that start at offset
                       // 40, so byte 48, inside the first of them, is left over. Counts that are
                       // too small are caught this way, as no range check would fail on them.
                       set16(f, 4, 0);
                       f[6] = 0;
                   },
                   "ape/a_common.mal: motion list: byte 48 lies in no section and is not padding: a "
                   "count or an offset of the header is damaged"},
        mal_damage{"keys over the nodes", [](auto& f) { set32(f, 20, get32(f, 8)); },
                   "keys at offset 40 \\(64 bytes\\) overlaps another part"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "motion nodes" becomes
        // "motion_nodes".
        std::string s = info.param.what;
        for (char& ch : s) {
            if (ch == ' ') ch = '_';
        }
        return s;
    });

// A node's first and loop frames lie inside its clip ("walk" has 60).
TEST_F(SkeletonTest, ANodeStartsInsideItsClip) {
    // The extra list tries the loop frame, 61 against 60 frames, and the main list the start
    // frame, 0xfff0 = 65520. The messages number nodes across the whole list: motion 1 starts at
    // node 2 in the main list, after two nodes of motion 0, but at node 1 in the extra one.
    for (bool extra : {false, true}) {
        mal_file list = extra ? set_list() : common_list();
        list.motions[1].nodes[0].loop = u16(extra ? 61 : 1);
        list.motions[1].nodes[0].start = u16(extra ? 1 : 0xfff0);
        std::vector<u8> file = mal_build(list);
        u8* image = load(file);
        EXPECT_EXIT(
            {
                skeleton* s = extra ? make() : skel_instance_create("ape/a_common.mal", image,
                                                                    u32(file.size()));
                if (extra) {
                    // The skeleton from make already has its clips, so the extra list is checked
                    // as it is added.
                    skel_add_motion_list(s, "ape/a_set.mal", image, u32(file.size()));
                } else {
                    // Clip lengths are unknown while the main list loads, so its check has to wait
                    // for the motion table.
                    skel_set_motion_table(s, body_clips);
                }
            },
            testing::ExitedWithCode(1),
            extra ? "ape/a_set.mal: motion list: node 1 starts at frame 1 and loops to frame 61, "
                    "past the 60 frames of its clip \"walk\""
                  : "ape/a_common.mal: motion list: node 2 starts at frame 65520 and loops to "
                    "frame 1, past the 60 frames of its clip \"walk\"");
    }
}

TEST_F(SkeletonTest, AnExtraListMustCoverTheChannels) {
    skeleton* s = make();
    // One channel against the skeleton's three: the list is refused as a whole, even though its
    // keys use channel 0 alone.
    std::vector<u8> file = mal_build(set_list(1));
    u8* image = load(file);
    EXPECT_EXIT(skel_add_motion_list(s, "ape/a_set.mal", image, u32(file.size())),
                testing::ExitedWithCode(1), "ape/a_set.mal: 1 channels, the skeleton has 3");
}

} // namespace
