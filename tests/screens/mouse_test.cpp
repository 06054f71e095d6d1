// The debug cursor: its steps (8 with B held), the clamp to 0-624 x 0-464,
// picking on a box edge, dragging a child's whole family, and letting go of
// a sprite that has ended or been replaced.
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "render/sprite.h"
#include "screens/mouse.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Mouse : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        pool_init_all();
        event_clear_all();
        sprite_init();
        dip_switch = 0;
        debug_flags = 0;
        std::memset(pad_records, 0, sizeof pad_records);
        mouse_init();
    }
    void TearDown() override { sprite_kill_all(); }
    static void tick(u16 held, u16 repeat, u16 pressed = 0, s8 sx = 0, s8 sy = 0) {
        pad_records[0].current.button = held;
        pad_records[0].repeat.button = repeat;
        pad_records[0].pressed.button = pressed;
        pad_records[0].current.stick_x = sx;
        pad_records[0].current.stick_y = sy;
        mouse_main();
    }
    static sprite* boxed(s32 l, s32 t, s32 r, s32 b) {
        sprite* s = sprite_alloc();
        s->left = l;
        s->top = t;
        s->right = r;
        s->bottom = b;
        return s;
    }
};

TEST_F(Mouse, StepsAndClamps) {
    const struct {
        u16 held, repeat;
        s8 sx, sy;
        s16 x, y;
    } cases[] = {
        {0, PAD_BTN_RIGHT, 0, 0, 321, 240},
        {PAD_BTN_B, PAD_BTN_RIGHT | PAD_BTN_DOWN, 0, 0, 329, 248},
        {PAD_BTN_B, PAD_BTN_UP | PAD_BTN_LEFT, 0, 0, 321, 240},
        // The stick: a tenth of its offset, cut to whole units; up is -y.
        {0, 0, 127, 127, 333, 228},
        {0, 0, -128, -128, 321, 240},
    };
    for (const auto& c : cases) {
        tick(c.held, c.repeat, 0, c.sx, c.sy);
        EXPECT_EQ(mouse.x, c.x);
        EXPECT_EQ(mouse.y, c.y);
    }
    for (s32 i = 0; i < 100; ++i)
        tick(PAD_BTN_B, PAD_BTN_RIGHT | PAD_BTN_DOWN);
    EXPECT_EQ(mouse.x, 624);
    EXPECT_EQ(mouse.y, 464);
    EXPECT_EQ(mouse.step_x, 0);
    for (s32 i = 0; i < 100; ++i)
        tick(PAD_BTN_B, PAD_BTN_LEFT | PAD_BTN_UP);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
}

TEST_F(Mouse, PicksOnTheEdgeAndDragsTheWholeFamily) {
    tick(0, 0, PAD_BTN_A);
    EXPECT_EQ(mouse.picked, -1); // nothing under the cursor
    sprite* parent = boxed(0, 0, 10, 10);
    parent->x = 50;
    sprite* child = sprite_alloc_child(parent);
    child->left = 300;
    child->top = 230;
    child->right = 320; // the cursor sits on its right edge
    child->bottom = 250;
    tick(0, 0, PAD_BTN_A);
    ASSERT_EQ(mouse.picked, child->slot);
    tick(PAD_BTN_B, PAD_BTN_RIGHT);
    EXPECT_FLOAT_EQ(parent->x, 58.0f);
    EXPECT_FLOAT_EQ(child->x, 0.0f);
    tick(0, 0, PAD_BTN_A);
    EXPECT_EQ(mouse.picked, -1);
    tick(PAD_BTN_B, PAD_BTN_RIGHT);
    EXPECT_FLOAT_EQ(parent->x, 58.0f);
}

TEST_F(Mouse, AnEndedOrReplacedSpriteIsLetGo) {
    sprite* s = boxed(310, 230, 330, 250);
    s->id = 5;
    tick(0, 0, PAD_BTN_A);
    ASSERT_EQ(mouse.picked, s->slot);
    // The slot now holds another sprite (a new id in it).
    s->id = 9;
    const f32 x = s->x;
    tick(PAD_BTN_B, PAD_BTN_RIGHT);
    EXPECT_EQ(mouse.picked, -1);
    EXPECT_FLOAT_EQ(s->x, x);
    // Picked again, then ended.
    tick(0, 0, PAD_BTN_A);
    ASSERT_EQ(mouse.picked, s->slot);
    sprite_kill(9);
    tick(PAD_BTN_B, PAD_BTN_RIGHT);
    EXPECT_EQ(mouse.picked, -1);
    // A parent loop stops after its links instead of running for ever.
    sprite* a = boxed(320, 240, 340, 260);
    sprite* b = boxed(0, 0, 1, 1);
    a->parent = b;
    b->parent = a;
    mouse.x = 330;
    mouse.y = 250;
    tick(0, 0, PAD_BTN_A);
    tick(PAD_BTN_B, PAD_BTN_RIGHT);
    EXPECT_NE(mouse.picked, -1);
    a->parent = b->parent = nullptr;
}

} // namespace
