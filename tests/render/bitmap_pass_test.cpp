// The 2-D pass as a whole: the modules' queues, framed boxes, the order of
// fade and sprites, the switch that turns sprites off, and one frame kept as
// a picture golden.
#include "render/model_fixture.h"
#include "render/twod_fixture.h"

namespace {

using namespace twod;

// Within the blending's 127/128 of every channel.
bool near(u32 pixel, u32 rgb, s32 slack = 8) {
    for (u32 shift : {0u, 8u, 16u}) {
        const s32 got = s32(pixel >> shift & 0xff), want = s32(rgb >> shift & 0xff);
        if (got < want - slack || got > want + slack) return false;
    }
    return true;
}

u32 px(u32 gs_colour) {
    return gs_colour & 0xffffff;
}

class BitmapPassTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
    }
    static sprite* bitmap_sprite(u16 id, f32 x, f32 y, f32 depth, f32 scale = 2) {
        sprite* s = sprite_alloc();
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = id;
        s->x = x;
        s->y = y;
        s->align = 4;
        s->scale_x = s->scale_y = scale;
        s->depth = depth;
        return s;
    }
};

TEST_F(BitmapPassTest, TheTextBufferDrawsCellsOfItsFontAndEmptiesItself) {
    gs_image img = frame_2d([] {
        text_buffer_set_pos(100, 100);
        text_buffer_puts("AB\nA");
        const u8 codes[] = {TEXTBUF_COLOUR, 7,   TEXTBUF_SCALE, 32, 0, '\r', 'C',
                            '\t',           'D', ' ',           'E'};
        text_buffer_write(codes, sizeof codes);
    });
    EXPECT_EQ(text_buffer_ptr, text_buffer);
    auto cell = [&](f32 x, f32 y) { return at(img, x + 4, y + 4); };
    EXPECT_TRUE(near(cell(100, 100), px(cell_colour('A')))) << std::hex << cell(100, 100);
    EXPECT_TRUE(near(cell(108, 100), px(cell_colour('B'))));
    // The newline goes back to the line start one cell down, and so does
    // the return, whose C covers that A; the tab moves on to the next
    // 64-unit stop (from 108 to 128); the space skips a cell.
    EXPECT_TRUE(near(cell(100, 108), px(cell_colour('C'))));
    EXPECT_TRUE(near(cell(128, 108), px(cell_colour('D'))));
    EXPECT_TRUE(near(cell(144, 108), px(cell_colour('E'))));
    EXPECT_TRUE(near(cell(136, 108), 0));
}

TEST_F(BitmapPassTest, TheTextBufferNeverWritesPastItsEnd) {
    std::vector<u8> fill(TEXT_BUFFER_SIZE, 'A');
    EXPECT_EQ(text_buffer_write(fill.data(), TEXT_BUFFER_SIZE), 0);
    EXPECT_EQ(text_buffer_write(fill.data(), TEXT_BUFFER_SIZE - 1), 1);
    EXPECT_EQ(text_buffer_write(fill.data(), 1), 0);
    EXPECT_EQ(text_buffer_ptr, text_buffer + TEXT_BUFFER_SIZE - 1);
    frame_2d();
    // A module that moved the pointer to the very end: the end code still
    // goes inside the buffer.
    text_buffer_ptr = text_buffer + TEXT_BUFFER_SIZE;
    frame_2d();
    EXPECT_EQ(text_buffer_ptr, text_buffer);
    // A position code cut off by the end of the buffer ends the stream.
    std::memset(text_buffer, 'A', TEXT_BUFFER_SIZE);
    text_buffer[TEXT_BUFFER_SIZE - 3] = TEXTBUF_POS;
    text_buffer_ptr = text_buffer + TEXT_BUFFER_SIZE - 1;
    frame_2d();
}

TEST_F(BitmapPassTest, TheRequestQueueDrawsAlignedTurnedAndColouredPictures) {
    gs_image img = frame_2d([] {
        bitmap_request r{.x = 200,
                         .y = 100,
                         .scale_x = 2,
                         .scale_y = 2,
                         .id = 0,
                         .angle = 0,
                         .align = 2 * 3 + 2,
                         .r = 128,
                         .g = 128,
                         .b = 128,
                         .a = 128};
        bitmap_request_add(&r); // right and bottom edges at (200, 100)
        r = {.x = 400,
             .y = 300,
             .scale_x = 2,
             .scale_y = 2,
             .id = 4,
             .angle = -0x8000,
             .align = 0,
             .r = 128,
             .g = 128,
             .b = 128,
             .a = 128};
        bitmap_request_add(&r); // turned half about its top-left corner
        r.x = 500;
        r.angle = 0;
        r.r = 0;
        bitmap_request_add(&r); // no red
    });
    EXPECT_EQ(bitmap_request_count, 0);
    EXPECT_TRUE(near(at(img, 170, 70), 0x0000ff));
    EXPECT_TRUE(near(at(img, 203, 90), 0));
    EXPECT_TRUE(near(at(img, 190, 103), 0));
    // Half a turn about (400, 300): the picture lies up and left of it.
    EXPECT_TRUE(near(at(img, 392, 292), 0x0000ff)); // the red corner stays at (x, y)
    EXPECT_TRUE(near(at(img, 376, 276), 0xffffff));
    EXPECT_TRUE(near(at(img, 408, 308), 0));
    EXPECT_TRUE(near(at(img, 524, 324), 0xffff00)); // white without red
    EXPECT_TRUE(near(at(img, 508, 308), 0));        // red without red
    EXPECT_TRUE(near(at(img, 508, 292), 0));
}

TEST_F(BitmapPassTest, AFrameRightAlignedEndsAtXAndLeavesTheBlockCentred) {
    gs_image img = frame_2d([] {
        bitmap_param_reset();
        bitmap_set_offset(400, 200);
        bitmap_set_scale(200.0f / 32, 100.0f / 32); // a 200 x 100 box
        bitmap_set_blend(3 | 2 << 2);               // right edge at x, middle at y
        bitmap_draw_frame(5);
        EXPECT_FLOAT_EQ(bitmap_param.x, 300);
        EXPECT_FLOAT_EQ(bitmap_param.y, 200);
        EXPECT_EQ(bitmap_param.flags & 0xff, SPRQ_ANCHOR_CENTRE);
    });
    const u32 yellow = 0x00ffff, inside = 0x400000;
    // The border is 6 units thick whatever the box's size.
    EXPECT_TRUE(near(at(img, 202, 200), yellow));
    EXPECT_TRUE(near(at(img, 398, 200), yellow));
    EXPECT_TRUE(near(at(img, 300, 152), yellow));
    EXPECT_TRUE(near(at(img, 300, 248), yellow));
    EXPECT_TRUE(near(at(img, 215, 200), inside));
    EXPECT_TRUE(near(at(img, 385, 200), inside));
    EXPECT_TRUE(near(at(img, 300, 200), inside));
    EXPECT_TRUE(near(at(img, 196, 200), 0));
    EXPECT_TRUE(near(at(img, 404, 200), 0));

    // The border alone leaves the middle and the block as they were.
    img = frame_2d([] {
        const sprite_quad before = bitmap_param;
        bitmap_draw_frame_border(5);
        EXPECT_EQ(std::memcmp(&before, &bitmap_param, sizeof before), 0);
    });
    EXPECT_TRUE(near(at(img, 202, 200), yellow));
    EXPECT_TRUE(near(at(img, 300, 200), 0));
}

TEST_F(BitmapPassTest, SpritesOffKeepsFadeQueueAndTextButDropsSprites) {
    bitmap_sprite(0, 100, 100, 0.1f);
    pool_sweep_all();
    dip_switch = DIP_SPRITE_OFF;
    s32 mouse_draws = 0;
    static s32* mouse_count;
    mouse_count = &mouse_draws;
    bitmap_pass_clients.mouse_draw = [] { ++*mouse_count; };
    event_set_state(EVENT_MOUSE, STAT_NORMAL);
    fade_screen(FADE_OUT, 0xff0000, 63); // red cover, 60 ticks
    gs_image img = frame_2d([] {
        bitmap_param_reset();
        bitmap_set_offset(300, 300);
        bitmap_set_scale(2, 2);
        bitmap_draw(3); // a queued quad: dropped
        bitmap_request r{.x = 500,
                         .y = 300,
                         .scale_x = 2,
                         .scale_y = 2,
                         .id = 3,
                         .angle = 0,
                         .align = 4,
                         .r = 128,
                         .g = 128,
                         .b = 128,
                         .a = 128};
        bitmap_request_add(&r);
    });
    bitmap_pass_clients.mouse_draw = nullptr;
    EXPECT_EQ(mouse_draws, 0);
    EXPECT_EQ(sprite_buffer_count, 0);
    // The fade is 1/30 of the way: the request shows through it, the
    // sprite and the queued quad not at all.
    EXPECT_GT(at(img, 500, 300) >> 16 & 0xff, 0xd0u);
    EXPECT_LT(at(img, 100, 100) & 0xff, 0x20u);
    EXPECT_LT(at(img, 300, 300) >> 16 & 0xff, 0x10u);
    EXPECT_GT(at(img, 20, 20) & 0xff, 0u);
}

// One frame of the pass: three sprites overlapping in depth order, a chain,
// a framed box queued before the pass, and a half-covering black fade
// between the sprites in front of it and those behind.
TEST_F(BitmapPassTest, AFrameOfTwoDMatchesItsGolden) {
    bitmap_sprite(3, 250, 240, 0.3f, 6);               // blue, behind the fade
    bitmap_sprite(2, 290, 240, 0.2f, 3);               // green, in front of it
    sprite* red = bitmap_sprite(0, 330, 260, 0.1f, 4); // red, nearest
    sprite* child = sprite_alloc_child(red);
    child->kind = SPRITE_KIND_BITMAP;
    child->bitmap_id = 4;
    child->x = 6;
    child->align = 1; // middle row of the parent
    child->scale_x = child->scale_y = 3;
    child->depth = 0.9f; // drawn through the parent whatever its depth
    pool_sweep_all();
    fade_screen(FADE_OUT, 0, 43); // black, 40 ticks
    fade_state.timer = 22;        // half covered after this frame's step
    gs_image img = frame_2d([] {
        bitmap_param_reset();
        bitmap_set_offset(160, 120);
        bitmap_set_scale(240.0f / 32, 160.0f / 32);
        bitmap_set_depth(0.5f);
        bitmap_draw_frame(5);
    });
    EXPECT_FLOAT_EQ(fade_last_alpha, 0.5f);
    // Red above green above the fade; blue and the box under half the cover.
    EXPECT_TRUE(near(at(img, 320, 250), 0x0000ff)) << std::hex << at(img, 320, 250);
    EXPECT_TRUE(near(at(img, 260, 230), 0x00ff00)) << std::hex << at(img, 260, 230);
    EXPECT_TRUE(near(at(img, 210, 240), 0x800000, 12)) << std::hex << at(img, 210, 240);
    EXPECT_TRUE(near(at(img, 160, 120), 0x200000, 12)) << std::hex << at(img, 160, 120);
    // The child starts 6 units right of the red sprite's right edge (362);
    // its own depth puts it under the fade.
    EXPECT_TRUE(near(at(img, 370, 252), 0x000080, 12)) << std::hex << at(img, 370, 252);
    EXPECT_TRUE(near(at(img, 366, 252), 0));
    check_half_frame_golden(img, "sprites_fade_frame");
}

} // namespace
