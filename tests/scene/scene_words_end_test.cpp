// A scene ends with its words whole and read: the opening's scenes, as the
// demo disc writes them, show their captions and their speakers' balloons
// whole and read before their end (and, as a row's last step, before the
// fade its player starts) in the six languages, and a scene whose line
// comes late waits until the line is whole and has stood long enough to
// be read.
#include "ball/ape.h"
#include "core/memory/pool.h"
#include "dialog/dialog_demo.h"
#include "dialog/dialog_writer.h"
#include "mkdisc/mkdisc_scene.h"
#include "render/sprite.h"
#include "scene/author.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"
#include "scene/scene_demo.h"
#include "scene/scene_fixture.h"

#include <cstring>
#include <string>

namespace {

class SceneWordsEndTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        pool_init_all();
        sprite_init();
        // The speakers: a character of kind 13 runs no per-tick update, so
        // a bare record stands in for each of the cast.
        std::memset(static_cast<void*>(&speaker), 0, sizeof speaker);
        speaker.kind = 13;
        speaker.scale = 1.0f;
        for (ape*& a : scnplay_cast) a = &speaker;
    }
    void TearDown() override {
        SceneTest::TearDown();
        dialog_tbl_free(scnplay_dialog_table);
        scnplay_dialog_table = nullptr;
    }
    ape speaker;
    void use_table(const std::vector<dialog_record_desc>& records) {
        dialog_tbl_free(scnplay_dialog_table);
        const std::vector<u8> bytes = dialog_table_write(records);
        scnplay_dialog_table = dialog_tbl_load_image("scn_test.bin", bytes.data(), u32(bytes.size()));
    }
    // The open lines, captions and balloons, not yet whole or not yet read.
    static std::string unfinished() {
        std::string out;
        for (s32 i = 0; i < scnplay_state.object_count; ++i) {
            const scnplay_object& o = scnplay_state.objects[i];
            const auto* b = static_cast<const dialog_balloon*>(o.balloon);
            if (o.kind != SCN_KIND_DIALOG || !b || !b->record || !(b->flags & DIALOG_OPEN)) continue;
            if (b->cursor && *b->cursor) out += std::string(o.name) + " at \"" + b->cursor + "\" ";
            else if (!dialog_balloon_read(b)) out += std::string(o.name) + " unread ";
        }
        return out;
    }
    // Plays scene n to its end as the game does (a tick of the scene, a
    // displayed frame every second tick), its last exit_ticks its way out
    // as its player sets them; the ticks it ran and the words still untyped
    // or unread on its last tick before the way out.
    static s32 play(s32 n, std::string* before_exit, u16 exit_ticks = 0) {
        scnplay_start(n, 0);
        scnplay_state.exit_ticks = exit_ticks;
        s32 ticks = 0;
        while (scnplay_state.tick < scnplay_state.length && ticks < 5000) {
            scnplay_main();
            if (++ticks % 2 == 0) scnplay_draw(1 << SCN_KIND_DIALOG);
            if (scnplay_state.tick + 1 + exit_ticks == scnplay_state.length) *before_exit = unfinished();
        }
        return ticks;
    }
};

TEST_F(SceneWordsEndTest, TheOpeningsLinesAreWholeAndReadBeforeItsEndAndItsFade) {
    ASSERT_NE(load(scene_demo_scenes(0, 2, MKDISC_SCENE_DEMO_LENGTH)), 0u);
    const char* const languages[] = {"English", "German", "French", "Spanish", "Italian", "Japanese"};
    // Each scene to its end, and the second as a row's last step, its
    // player fading over its last ticks.
    const struct {
        s32 scene;
        u16 exit_ticks;
    } plays[] = {{1, 0}, {2, 0}, {2, AUTHOR_FADE_OUT_TICKS}};
    for (s32 l = 0; l < 6; ++l) {
        SCOPED_TRACE(languages[l]);
        use_table(dialog_demo_records(DIA_CTGR_SCN1_A, l));
        for (const auto& p : plays) {
            SCOPED_TRACE("scene " + std::to_string(p.scene) + ", way out " + std::to_string(p.exit_ticks));
            std::string before_exit = "never reached";
            const s32 ticks = play(p.scene, &before_exit, p.exit_ticks);
            EXPECT_EQ(before_exit, "");
            // It waits no longer than its words need.
            EXPECT_LE(ticks, scnplay_state.length + 10 * 50);
            scnplay_objects_free();
        }
    }
}

// The author gives a row's last step its way out, the others none.
TEST_F(SceneWordsEndTest, TheLastStepOfARowKeepsItsFadeForTheWayOut) {
    ASSERT_NE(load(scene_demo_scenes(0, 2, MKDISC_SCENE_DEMO_LENGTH)), 0u);
    author_step_start(15, 0); // the first ending's one step, scene 1
    EXPECT_EQ(scnplay_state.scene, 1);
    EXPECT_EQ(scnplay_state.exit_ticks, AUTHOR_FADE_OUT_TICKS);
    author_step_start(0, 1); // the opening's second step of 18, scene 2
    EXPECT_EQ(scnplay_state.scene, 2);
    EXPECT_EQ(scnplay_state.exit_ticks, 0);
}

TEST_F(SceneWordsEndTest, ASceneWaitsForItsCaptionToBeWholeAndRead) {
    use_table({[] {
        dialog_record_desc d;
        d.key = "125";
        d.text = "A line that comes late\\t1.0";
        d.frame = 1;
        d.x = 320;
        d.y = 412;
        d.lines = 1;
        return d;
    }()});
    scene_desc s;
    s.length = 60; // 50 ticks at 50 a second
    scene_node_desc node = scene_node_at(0, 0, 0, 0);
    node.channels[0] = {scene_key_step(0, 0.0f), scene_key_step(48, 1.0f)};
    s.objects = {scene_object_of(4, "SERIFU125", node)};
    ASSERT_NE(load({s}), 0u);
    std::string last;
    const s32 ticks = play(1, &last);
    EXPECT_EQ(last, "");
    // The line opens at tick 40 and types a character a frame: 23 frames
    // (the "\t" one of them), whole by tick 86, then read for half a second
    // (a frame or two more for the opening and the last tick).
    const s32 read = 40 + 2 * 23 + s32(DIALOG_READ_SECONDS * 50.0f);
    EXPECT_GE(ticks, read);
    EXPECT_LE(ticks, read + 10);
    const auto* b = static_cast<const dialog_balloon*>(scnplay_state.objects[0].balloon);
    EXPECT_TRUE(dialog_balloon_read(b));
}

// A caption that is never drawn (nothing typed) holds the scene a while,
// not for good.
TEST_F(SceneWordsEndTest, AnUndrawnCaptionDoesNotHoldTheSceneForGood) {
    use_table({[] {
        dialog_record_desc d;
        d.key = "125";
        d.text = "Never typed";
        return d;
    }()});
    scene_desc s;
    s.length = 60;
    s.objects = {scene_object_of(4, "SERIFU125", scene_node_at(0, 0, 0, 0))};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    s32 ticks = 0;
    while (scnplay_state.tick < scnplay_state.length && ticks < 5000) {
        scnplay_main();
        ++ticks;
    }
    EXPECT_EQ(ticks, 1 + 50 + s32(SCNPLAY_WORDS_WAIT_LIMIT) * 50); // the first tick starts it
}

} // namespace
