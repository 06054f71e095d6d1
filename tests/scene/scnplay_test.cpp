// The cut-scene player: the 50-Hz clock over 60-Hz keys, visibility by
// alpha, the scene camera, balls on a link, accessories, shared cast
// handles, the dialog key swap under the condition bits.
#include "scene/scnplay.h"

#include "ball/ape.h"
#include "ball/camera_modes.h"
#include "core/mode/mode.h"
#include "scene/scene_fixture.h"
#include "scene/scn_curve.h"
#include "screens/face_icon.h"

#include <cmath>
#include <cstring>

namespace {

using ScenePlayerTest = SceneTest;

// A node with a constant alpha on channel 0 and a ramp on channel 1 whose value equals its key
// time. Position x therefore reads back the key time the player used: at tick 100 it is 60 x 100 /
// 50 = 120.
scene_node_desc scnplay_alpha_node(f32 alpha) {
    scene_node_desc n;
    n.channels[0] = {scene_key_step(0, alpha)};
    n.channels[1] = {scene_key_linear(0, 0.0f), scene_key_linear(300, 300.0f)};
    return n;
}

TEST_F(ScenePlayerTest, ClockRunsFiftyHertzTicksOverSixtyHertzKeys) {
    scene_desc s;
    s.length = 300;
    s.objects = {scene_object_of(0, "PROP", scnplay_alpha_node(1.0f))};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    ASSERT_EQ(scnplay_state.scene, 1);
    // 300 keys at 60 Hz last five seconds, which is 250 ticks at 50 Hz.
    EXPECT_EQ(scnplay_state.length, 250);
    s32 ticks = 0;
    while (scnplay_state.scene) {
        scnplay_main();
        // The call that ends the scene also frees its objects, so the loop must leave before it
        // reads objects[0].
        if (!scnplay_state.scene) break;
        ++ticks;
        // Keys are read at 60 x tick / 50.
        EXPECT_NEAR(scnplay_state.objects[0].nodes[0].position.x, 60.0f * scnplay_state.tick / 50.0f, 1e-3f);
    }
    // Both ends count: tick 0 reads key 0 and tick 250 reads key 300, the last one. The call after
    // that ends the scene and is not counted.
    EXPECT_EQ(ticks, 251) << "ticks 0 to 250 are evaluated";
    EXPECT_EQ(scnplay_state.objects, nullptr);
}

// Visibility is a test for exactly 1 and not a threshold, so 0.999 hides as fully as 0 would. The
// flags also record changes: one bit for the tick an object appears, one for the tick it
// disappears, and one that stays set once it has been seen.
TEST_F(ScenePlayerTest, AlphaOfOneShowsAndAnyOtherHides) {
    const struct {
        f32 alpha;
        u32 flags;
    } cases[] = {{1.0f, SCN_OBJ_VISIBLE | SCN_OBJ_APPEARED | SCN_OBJ_SEEN}, {0.999f, 0}};
    for (const auto& c : cases) {
        scene_desc s;
        s.objects = {scene_object_of(0, "PROP", scnplay_alpha_node(c.alpha))};
        ASSERT_NE(load({s}), 0u);
        scnplay_start(1, 0);
        scnplay_main();
        EXPECT_EQ(scnplay_state.objects[0].flags, c.flags) << c.alpha;
        scnplay_main();
        // The appeared bit lasts one tick, so the second call drops it and keeps the other two.
        // For the hidden case the mask changes nothing, as its flags are 0 already.
        EXPECT_EQ(scnplay_state.objects[0].flags, c.flags & ~u32(SCN_OBJ_APPEARED)) << c.alpha;
        // The scene is still running here, so its objects and then its file are freed by hand
        // before the next case loads another.
        scnplay_objects_free();
        scnplay_file_free();
    }
    // Shown, then hidden at tick 10 (60-Hz 12).
    scene_node_desc n = scnplay_alpha_node(1.0f);
    n.channels[0].push_back(scene_key_step(12, 0.0f));
    scene_desc s;
    s.objects = {scene_object_of(0, "PROP", n)};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    // Eleven calls evaluate ticks 0 to 10, so the flags are read on the very tick of the change.
    // One call more would be too late for a bit that marks only that tick.
    for (int i = 0; i <= 10; ++i) scnplay_main();
    EXPECT_EQ(scnplay_state.objects[0].flags, SCN_OBJ_DISAPPEARED | SCN_OBJ_SEEN);
}

// Three objects share the work: kind 9 gives the eye, kind 10 the point looked at, and kind 11 the
// field of view and roll. The author camera takes its values from them when the scene is ticked.
TEST_F(ScenePlayerTest, CameraObjectsDriveTheSceneCamera) {
    scene_desc s;
    scene_node_desc lens;
    lens.channels[0] = {scene_key_step(0, 1.0f)};
    lens.channels[4] = {scene_key_step(0, 0.5f)};  // field of view
    lens.channels[6] = {scene_key_step(0, -0.25f)}; // roll
    s.objects = {scene_object_of(9, "EYE", scene_node_at(0, 1, 2, 3)),
                 scene_object_of(10, "TARGET", scene_node_at(0, 4, 5, 6)),
                 scene_object_of(11, "LENS", lens)};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    // The field of view before any lens key has been read. In units of 65536 to the turn this is a
    // sixth of a turn, 60 degrees.
    EXPECT_EQ(scnplay_state.fov, 10922);
    scnplay_main();
    EXPECT_FLOAT_EQ(camera_author.eye.y, 2.0f);
    EXPECT_FLOAT_EQ(camera_author.look.z, 6.0f);
    // The keys are radians and the camera counts 65536 to the turn. 0.5 x 65536 / 2pi is 5215.19,
    // stored as 5215, and -0.25 gives -2607.6, stored as -2607, so the fraction is cut off towards
    // zero.
    EXPECT_EQ(camera_author.fov, s16(5215));
    EXPECT_EQ(camera_author.roll, s16(-2607));
}

// A character of kind 13 runs no per-tick update, so a bare record serves.
class ScenePlayerCastTest : public ScenePlayerTest {
  protected:
    void SetUp() override {
        ScenePlayerTest::SetUp();
        // The member has no initialiser, so the whole record is zeroed before its kind is set.
        // That also makes the accessory bits start at 0.
        std::memset(static_cast<void*>(&robot), 0, sizeof robot);
        robot.kind = 13;
        // The name ROB in the scenes below resolves to this slot, so the objects point at the
        // fixture's own record.
        scnplay_cast[13] = &robot;
    }
    ape robot;
};

TEST_F(ScenePlayerCastTest, BallsFollowOrRollAndAccessoriesSetPartBits) {
    scene_node_desc walker = scene_node_at(0, 0, 0, 0);
    // Five units in 60 keys, or 50 ticks. After ten calls the last tick evaluated is 9, which is
    // key 10.8, so the walker stands at x 0.9 and the balls have had a distance to follow.
    walker.channels[1] = {scene_key_linear(0, 0.0f), scene_key_linear(60, 5.0f)};
    walker.channels[5] = {scene_key_step(0, 0.5f)}; // rotation y
    scene_node_desc acc = scene_node_at(0, 0, 0, 0);
    // Key 24 is tick 20, so the accessory is still shown at tick 9, after the first ten calls, and
    // hidden at tick 24, after the fifteen that follow.
    acc.channels[0].push_back(scene_key_step(24, 0.0f));
    scene_desc s;
    // The last two arguments are the parameter and the link. The hat and both balls share link 7
    // with the first ROB, while the second ROB has link 8 and must not become their parent. The
    // children stand before their parent in the file on purpose.
    s.objects = {scene_object_of(14, "HAT", acc, 2, 7),
                 scene_object_of(3, "BALL_STILL", scene_node_at(0, 0, 0, 0), 0, 7),
                 scene_object_of(3, "BALL_ROLL", scene_node_at(0, 0, 0, 0), 1, 7),
                 scene_object_of(1, "ROB", walker, 0, 7),
                 scene_object_of(1, "ROB", scene_node_at(0, 0, 0, 0), 0, 8)};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    // Building order: accessory (pass 2), characters (3), balls (4).
    scnplay_object* o = scnplay_state.objects;
    ASSERT_EQ(scnplay_state.object_count, 5);
    EXPECT_EQ(o[0].kind, 14);
    EXPECT_EQ(o[1].kind, 1);
    EXPECT_EQ(o[3].kind, 3);
    // The accessory is built before the character it hangs on, so a parent has to be found by its
    // link whatever the building order.
    EXPECT_EQ(o[0].parent, &o[1]);
    EXPECT_EQ(o[1].character, &robot);
    EXPECT_EQ(o[2].character, &robot) << "two objects of one cast name share the character";
    EXPECT_EQ(o[3].parent, &o[1]);

    for (int i = 0; i < 10; ++i) scnplay_main();
    EXPECT_EQ(robot.props[0], 0x4u) << "parameter 2 sets bit 0x4";
    const mtx& parent_rot = o[1].nodes[0].rotation_mtx;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(o[3].world[r][c], parent_rot[r][c], 1e-6f) << "parameter 0 never rolls";
    EXPECT_FLOAT_EQ(o[3].world[3][0], o[1].nodes[0].position.x);
    // The absolute values are summed because the sign and the axis of the roll do not matter here,
    // only that the ball has turned while its position still follows the parent.
    EXPECT_GT(std::fabs(o[4].rotation.x) + std::fabs(o[4].rotation.z), 0.01f) << "parameter 1 rolls";
    EXPECT_FLOAT_EQ(o[4].world[3][0], o[1].nodes[0].position.x);

    for (int i = 0; i < 15; ++i) scnplay_main();
    EXPECT_EQ(robot.props[0], 0u) << "hidden, the bit is cleared";

    // The file holds one scene. Asking for a second one while the first is running still frees the
    // first one's objects.
    scnplay_start(2, 0);
    EXPECT_EQ(scnplay_state.scene, 0) << "a scene beyond the count leaves none running";
    EXPECT_EQ(scnplay_state.objects, nullptr);
}

// The scene kind is a word of the file: a damaged one picks a motion set
// like any set past the table, with no arithmetic on it overflowing.
TEST_F(ScenePlayerCastTest, AMotionCueUnderADamagedSceneKindPlaysOn) {
    // Values at the edges of a signed word: 0x7ffffff0 overflows once 16 or more is added,
    // 0xffffffff reads as -1, and 0x80000000 is the lowest value there is.
    for (const u32 kind : {0x7ffffff0u, 0xffffffffu, 0x80000000u}) {
        scene_desc s;
        s.kind = kind;
        s.objects = {scene_object_of(1, "ROB", scene_node_at(0, 0, 0, 0), 0, 7),
                     scene_object_of(2, "WAVE", scene_node_at(0, 0, 0, 0), 0, 7)};
        ASSERT_NE(load({s}), 0u);
        scnplay_start(1, 0);
        ASSERT_EQ(scnplay_state.object_count, 2) << std::hex << kind;
        // No result is compared after these ticks. The test is that the cue of kind 2, linked to
        // the character by 7, can be played at all.
        for (int i = 0; i < 3; ++i) scnplay_main();
        scnplay_objects_free();
        scnplay_file_free();
    }
}

TEST_F(ScenePlayerTest, KindsOutsideTheTableBuildNothing) {
    scene_desc s;
    // Kinds 18 and 0xffff stand on either side of a valid object, so dropping one must neither
    // stop the build nor leave a gap. Updating and drawing then run on one object although the
    // file lists three.
    s.objects = {scene_object_of(18, "ODD", scene_node_at(0, 0, 0, 0)),
                 scene_object_of(0, "PROP", scene_node_at(0, 0, 0, 0)),
                 scene_object_of(0xffff, "ODD", scene_node_at(0, 0, 0, 0))};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    EXPECT_EQ(scnplay_state.object_count, 1);
    scnplay_main();
    scnplay_draw(-1);
}

TEST_F(ScenePlayerTest, DialogKeysUnderTheConditionBits) {
    // A key is swapped only if the condition in force has an entry for it; 999 under 0x80 and 123
    // under 0x1 come back unchanged. Under 0x10 the key 152 also depends on the player's
    // character: 0, 2 and 3 give 187, 189 and 190.
    const struct {
        u32 flag;
        u32 condition;
        const char* key;
        u8 character;
        const char* expect;
    } cases[] = {
        {0, 0, "123", 0, "123"},
        {0, 0x80, "123", 0, "201"},
        {0, 0x100, "130", 0, "163"},
        {0, 0x10, "152", 2, "189"},
        {0, 0x10, "152", 0, "187"},
        {0, 0x10, "152", 3, "190"},
        {0, 0x40, "152", 1, "153"},
        {0, 0x200, "146", 0, "218"},
        {0, 0x400, "139", 0, "221"},
        {0, 0x80, "999", 0, "999"},
        {0, 0x1, "123", 0, "123"},
    };
    for (const auto& c : cases) {
        scnplay_condition = c.condition;
        // The character is looked up through the current player, so both are set for each case.
        mode.current_player = 0;
        face_player_character[0] = c.character;
        EXPECT_STREQ(scnplay_motion_swap(c.key), c.expect) << c.key << " under " << c.condition;
    }
    face_player_character[0] = 0;
    scnplay_condition = 0;

    // The key is what follows a fixed prefix of the object's name: six letters without a parent,
    // four with one. SERIFU123 and SARU123 both give 123, while SARU1 with five letters and SAR
    // with three are too short and give null.
    scnplay_object o{};
    o.name = "SARU1";
    EXPECT_EQ(scnplay_dialog_key(&o), nullptr) << "without a speaker the prefix is six long";
    o.name = "SERIFU123";
    EXPECT_STREQ(scnplay_dialog_key(&o), "123");
    scnplay_object speaker{};
    o.parent = &speaker;
    o.name = "SARU123";
    EXPECT_STREQ(scnplay_dialog_key(&o), "123");
    o.name = "SAR";
    EXPECT_EQ(scnplay_dialog_key(&o), nullptr);
}

// The bits depend on combinations of flags, not on single ones. Starting from 0x8, which gives
// 0x1, adding 0x40 gives 0x2, then 0x800000 gives 0x4, then 0x20000000 gives 0x10. A counter can
// take a result away, as the row with 5 shows, and the last row sets two bits at once.
TEST_F(ScenePlayerTest, ConditionBitsFromTheModeFlag) {
    const struct {
        u32 flag;
        u16 c1;
        s16 c2;
        u32 c3;
        u32 bits;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0x8, 0, 0, 0, 0x1},
        {0x800000, 0, 0, 0, 0x1},
        {0x8 | 0x40, 0, 0, 0, 0x2},
        {0x8 | 0x40 | 0x800000, 0, 0, 0, 0x4},
        {0x8 | 0x40 | 0x800000 | 0x20000000, 0, 0, 0, 0x10},
        {0x8 | 0x40 | 0x800000 | 0x20000000, 0, 0, 5, 0},
        {0x8 | 0x40 | 0x20000000, 0, 3, 0, 0x800},
        {0x20000000 | 0x8 | 0x100000, 0, 0, 0, 0x100},
        {0x20000000 | 0x100000, 0, 0, 0, 0x80},
        {0x20000000 | 0x100000 | 0x10, 0, 0, 0, 0x200},
        {0x20000000 | 0x100000 | 0x800000, 0, 0, 0, 0x400},
        {0x20000000 | 0x40 | 0x10, 0, 0, 0, 0x20},
        {0x20000000 | 0x40 | 0x10 | 0x800000, 1, 0, 0, 0x40 | 0x10},
    };
    const u32 saved = mode.flag;
    for (const auto& c : cases) {
        mode.flag = c.flag;
        scnplay_counter_c1 = c.c1;
        scnplay_counter_c2 = c.c2;
        scnplay_counter_c3 = c.c3;
        scnplay_condition_update();
        // The comparison is for equality, so each update has to replace the earlier bits. One left
        // over from the row before would fail here.
        EXPECT_EQ(scnplay_condition, c.bits) << std::hex << c.flag;
    }
    mode.flag = saved;
    scnplay_counter_c1 = 0;
    scnplay_counter_c2 = 0;
    scnplay_counter_c3 = 0;
}

} // namespace
