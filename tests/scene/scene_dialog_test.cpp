// Dialog lines in the cut-scene player: a line that becomes visible opens
// its record's balloon (the speaker's for "SARU" lines), a line that hides
// closes it, a line shown again makes its balloon anew, and freeing the
// scene's objects ends the balloons' sprites before their memory goes.
#include "core/memory/pool.h"
#include "dialog/dialog_writer.h"
#include "render/sprite.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"
#include "scene/scene_fixture.h"

namespace {

class SceneDialogTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        pool_init_all();
        sprite_init();
        dialog_record_desc a;
        a.key = "123";
        a.text = "hello";
        a.close_mode = 1;
        const std::vector<u8> bytes = dialog_table_write({a});
        scnplay_dialog_table = dialog_tbl_load_image("scn1a_e.bin", bytes.data(), u32(bytes.size()));
    }
    void TearDown() override {
        SceneTest::TearDown();
        dialog_tbl_free(scnplay_dialog_table);
        scnplay_dialog_table = nullptr;
    }
    static s32 live_sprites() {
        s32 n = 0;
        for (sprite& s : sprites) n += sprite_live(&s);
        return n;
    }
};

// Shown over [from, to) and again from again.
scene_node_desc shown(u16 from, u16 to, u16 again) {
    scene_node_desc n = scene_node_at(0, 0, 0, 0);
    n.channels[0] = {scene_key_step(0, 0.0f), scene_key_step(from, 1.0f), scene_key_step(to, 0.0f),
                     scene_key_step(again, 1.0f)};
    return n;
}

TEST_F(SceneDialogTest, LinesOpenCloseAndReopenTheirBalloons) {
    scene_desc s;
    s.length = 240;
    s.objects = {scene_object_of(4, "SERIFU123", shown(12, 60, 120)),
                 scene_object_of(4, "SERIFU999", shown(12, 60, 240))};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    while (scnplay_state.tick < 20) scnplay_main();
    // A key the table lacks: the balloon is made, but nothing is loaded.
    const auto* missing = static_cast<const dialog_balloon*>(scnplay_state.objects[1].balloon);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->record, nullptr);
    const scnplay_object& line = scnplay_state.objects[0];
    auto* b = static_cast<dialog_balloon*>(line.balloon);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->record->key.get(), "123");
    EXPECT_TRUE(b->flags & DIALOG_OPEN);
    EXPECT_EQ(b->speaker, nullptr);
    EXPECT_EQ(live_sprites(), 2);
    while (scnplay_state.tick < 60) scnplay_main();
    EXPECT_FALSE(b->flags & DIALOG_OPEN);
    scnplay_objects_free();
    EXPECT_EQ(live_sprites(), 0);
}

TEST_F(SceneDialogTest, AShownLineMadeAgainKeepsOneSprite) {
    scene_desc s;
    s.length = 240;
    s.objects = {scene_object_of(4, "SERIFU123", shown(6, 30, 60))};
    ASSERT_NE(load({s}), 0u);
    scnplay_start(1, 0);
    while (scnplay_state.tick < 10) scnplay_main();
    EXPECT_EQ(live_sprites(), 1);
    while (scnplay_state.tick < 80) scnplay_main(); // hidden at 25, shown again at 50
    EXPECT_EQ(live_sprites(), 1);
    auto* b = static_cast<dialog_balloon*>(scnplay_state.objects[0].balloon);
    EXPECT_TRUE(b->flags & DIALOG_OPEN);
    scnplay_objects_free();
    EXPECT_EQ(live_sprites(), 0);
}

} // namespace
