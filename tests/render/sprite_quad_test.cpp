// The quad drawer drawn through the whole path and checked against where
// the quad's anchor, scale, turn and mirror flags must put its picture.
#include "render/twod_fixture.h"

namespace {

using namespace twod;

// Full intensity is 128, so a channel of 255 comes out a little darker.
bool is(u32 pixel, u32 rgb) {
    // The top byte is ignored. Each channel may be 8 off either way, so 255 accepts 247 and up,
    // and 0 accepts up to 8. The values are signed because 0 - 8 would otherwise wrap round.
    for (u32 shift : {0u, 8u, 16u}) {
        const s32 got = s32(pixel >> shift & 0xff), want = s32(rgb >> shift & 0xff);
        if (got < want - 8 || got > want + 8) return false;
    }
    return true;
}

constexpr u32 PX_RED = 0x0000ff, PX_GREEN = 0x00ff00, PX_BLUE = 0xff0000, PX_WHITE = 0xffffff,
              PX_BLACK = 0;

class SpriteQuadTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
    }
};

// The anchor packs two 2-bit codes, the column in the low bits and the row above them. Code 2
// centres, so 200 - 16 = 184; code 3 puts the far edge on the point, so 200 - 32 = 168.
struct anchor_case {
    u32 anchor;
    f32 left, top; // where a 32 x 32 quad placed at (200, 200) must start
};

TEST_F(SpriteQuadTest, AnchorBitsPlaceThePictureAroundXY) {
    // Codes 0 and 1 both mean the left (top) edge.
    const anchor_case cases[] = {
        {0, 200, 200},          {1 | 1 << 2, 200, 200}, {2 | 2 << 2, 184, 184},
        {3 | 3 << 2, 168, 168}, {3 | 1 << 2, 168, 200}, {1 | 3 << 2, 200, 168},
    };
    for (const anchor_case& c : cases) {
        gs_image img = frame_2d([&] {
            // The setters fill the shared bitmap_param, so each draw starts from a reset to keep
            // an earlier case's values out.
            bitmap_param_reset();
            bitmap_set_offset(200, 200);
            bitmap_set_scale(2, 2);
            bitmap_set_blend(c.anchor);
            bitmap_draw(0);
        });
        SCOPED_TRACE(c.anchor);
        EXPECT_TRUE(is(at(img, c.left + 2, c.top + 2), PX_RED));
        EXPECT_TRUE(is(at(img, c.left + 30, c.top + 30), PX_RED));
        EXPECT_TRUE(is(at(img, c.left - 3, c.top + 16), PX_BLACK));
        EXPECT_TRUE(is(at(img, c.left + 35, c.top + 16), PX_BLACK));
        EXPECT_TRUE(is(at(img, c.left + 16, c.top - 4), PX_BLACK));
        EXPECT_TRUE(is(at(img, c.left + 16, c.top + 36), PX_BLACK));
    }
}

// The four colours are those expected on the screen, after the turn and mirroring. Angles count
// 0x10000 to a full turn, so 0x4000 is a quarter. The name becomes part of the test's name, so it
// must be unique and free of spaces.
struct turn_case {
    const char* name;
    s32 angle;
    u32 flags;
    u32 top_left, top_right, bottom_left, bottom_right;
};

// The quadrant picture: red, green over blue, white.
const turn_case turn_cases[] = {
    {"Upright", 0, 0, PX_RED, PX_GREEN, PX_BLUE, PX_WHITE},
    {"MirroredX", 0, SPRQ_MIRROR_X, PX_GREEN, PX_RED, PX_WHITE, PX_BLUE},
    {"MirroredY", 0, SPRQ_MIRROR_Y, PX_BLUE, PX_WHITE, PX_RED, PX_GREEN},
    // A quarter turn by minus the angle: on a screen whose y points down the
    // picture's right edge comes up to the top.
    {"QuarterTurn", 0x4000, 0, PX_GREEN, PX_WHITE, PX_RED, PX_BLUE},
    {"HalfTurn", 0x8000, 0, PX_WHITE, PX_BLUE, PX_GREEN, PX_RED},
};

class SpriteQuadTurn : public SpriteQuadTest, public testing::WithParamInterface<turn_case> {};

TEST_P(SpriteQuadTurn, QuadrantsLandWhereTheTurnAndMirrorsPutThem) {
    const turn_case& c = GetParam();
    gs_image img = frame_2d([&] {
        bitmap_param_reset();
        bitmap_set_offset(320, 240);
        bitmap_set_scale(4, 4);
        bitmap_set_angle(c.angle);
        bitmap_set_flags(c.flags);
        bitmap_draw(4);
    });
    // Each of these four samples lies 16 units from the centre on both axes, inside one quadrant.
    // The last check, 40 above the centre, is outside the picture in every case.
    EXPECT_TRUE(is(at(img, 304, 224), c.top_left)) << std::hex << at(img, 304, 224);
    EXPECT_TRUE(is(at(img, 336, 224), c.top_right)) << std::hex << at(img, 336, 224);
    EXPECT_TRUE(is(at(img, 304, 256), c.bottom_left)) << std::hex << at(img, 304, 256);
    EXPECT_TRUE(is(at(img, 336, 256), c.bottom_right)) << std::hex << at(img, 336, 256);
    EXPECT_TRUE(is(at(img, 320, 200), PX_BLACK));
}

INSTANTIATE_TEST_SUITE_P(Turns, SpriteQuadTurn, testing::ValuesIn(turn_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(SpriteQuadTest, ColourAndAddColourAreHalvedAndSummed) {
    // The colours passed in hold red in bits 16 to 23, while the expected pixel has red in its low
    // byte: 0xffff0000 plus 0x0000ff00 comes out as 0x00ffff. The fourth row has 0 in the colour's
    // top byte and still shows the full add colour.
    struct colour_case {
        u32 colour, add;
        f32 alpha;
        u32 want;
    };
    const colour_case cases[] = {
        {0xffffffff, 0, 1.0f, PX_WHITE},
        {0xff000000, 0, 1.0f, PX_BLACK},          // the black copies
        {0xff00ff00, 0, 1.0f, PX_GREEN},          // green only
        {0x00000000, 0x00ff0000, 1.0f, PX_RED},   // add colour alone
        {0xffff0000, 0x0000ff00, 1.0f, 0x00ffff}, // red plus added green
        {0xffffffff, 0, 0.5f, 0x808080},          // half alpha over black
        {0xffffffff, 0, 1.5f, PX_WHITE},          // alpha beyond 1 counts as 1
        {0xffffffff, 0, -2.0f, PX_BLACK},         // and below 0 as 0
    };
    for (const colour_case& c : cases) {
        gs_image img = frame_2d([&] {
            bitmap_param_reset();
            bitmap_set_offset(100, 100);
            bitmap_set_scale(4, 4);
            bitmap_set_color(c.colour);
            bitmap_set_add_color(c.add);
            bitmap_set_alpha(c.alpha);
            bitmap_draw(96);
        });
        EXPECT_TRUE(is(at(img, 100, 100), c.want))
            << std::hex << c.colour << " + " << c.add << ": " << at(img, 100, 100);
    }
}

TEST_F(SpriteQuadTest, APictureOfAGroupNotLoadedOrPastTheSetDrawsNothing) {
    gs_image img = frame_2d([] {
        bitmap_param_reset();
        bitmap_set_offset(100, 100);
        bitmap_set_scale(4, 4);
        // A bitmap id is the group shifted up by 8 plus the index within it. The three draws aim
        // at one spot, so the single black check covers them together.
        bitmap_draw(6 << 8 | 0); // group 6 is not loaded
        bitmap_draw(200);        // group 0 has 97 entries
        bitmap_draw(93);         // an empty slot: no picture size
    });
    EXPECT_TRUE(is(at(img, 100, 100), PX_BLACK));
    EXPECT_EQ(bitmap_width(6 << 8), 0);
    EXPECT_EQ(bitmap_width(2), 32);
    EXPECT_EQ(bitmap_height(2), 16);
}

TEST_F(SpriteQuadTest, SqueezeNarrowsAboutItsCentreOnlyOnWideScreens) {
    for (u32 wide : {0u, 1u}) {
        // The squeeze flag is set on both passes; without widescreen it must change nothing, so
        // the quad stays centred on 480 at its full 64 units.
        mode.widescreen = wide;
        gs_image img = frame_2d([] {
            bitmap_param_reset();
            bitmap_set_offset(480, 240);
            bitmap_set_scale(2, 2); // 64 x 32
            bitmap_set_flags(SPRQ_SQUEEZE);
            bitmap_param.squeeze_x = 320;
            bitmap_draw(2);
        });
        // Squeezed: centre 320 + 160 x 0.75 = 440, 48 wide.
        const f32 centre = wide ? 440 : 480, half = wide ? 24 : 32;
        SCOPED_TRACE(wide);
        EXPECT_TRUE(is(at(img, centre - half + 2, 240), PX_GREEN));
        EXPECT_TRUE(is(at(img, centre + half - 2, 240), PX_GREEN));
        EXPECT_TRUE(is(at(img, centre - half - 3, 240), PX_BLACK));
        EXPECT_TRUE(is(at(img, centre + half + 3, 240), PX_BLACK));
    }
}

TEST_F(SpriteQuadTest, AQuadQueuedDuringASqueezeIsDrawnSqueezedAfterItEnds) {
    mode.widescreen = 1;
    gs_image img = frame_2d([] {
        sprite_wide_begin(320);
        bitmap_param_reset();
        bitmap_set_offset(480, 240);
        bitmap_set_scale(2, 2);
        bitmap_draw(2);
        sprite_wide_end();
        // The squeeze has ended before the quad is drawn, so the flag and the centre have to
        // travel with the queued quad.
        EXPECT_EQ(sprite_buffer[0].flags & SPRQ_SQUEEZE, SPRQ_SQUEEZE);
        EXPECT_EQ(sprite_buffer[0].squeeze_x, 320);
    });
    // Unsqueezed, the quad would span 448 to 512, leaving 418 black and 467 green. Squeezed, it
    // spans 416 to 464, so both samples swap.
    EXPECT_TRUE(is(at(img, 440 - 22, 240), PX_GREEN));
    EXPECT_TRUE(is(at(img, 440 + 27, 240), PX_BLACK));
}

TEST_F(SpriteQuadTest, PerspectiveQuadsKeepTheirScreenPlace) {
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    sprite* s = sprite_alloc();
    ASSERT_NE(s, nullptr);
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = 0;
    s->x = 160;
    s->y = 120;
    s->align = 4; // centred
    s->scale_x = s->scale_y = 2;
    // The depth must not change place or size: the quad stays 32 units wide around (160, 120), so
    // 14 from the centre is inside and 19 is outside.
    s->depth = 50.0f;
    s->flags |= SPRQ_PERSPECTIVE;
    gs_image img = frame_2d();
    EXPECT_TRUE(is(at(img, 160, 120), PX_RED)) << std::hex << at(img, 160, 120);
    EXPECT_TRUE(is(at(img, 160 - 14, 120 - 14), PX_RED));
    EXPECT_TRUE(is(at(img, 160 + 14, 120 + 14), PX_RED));
    EXPECT_TRUE(is(at(img, 160 - 19, 120), PX_BLACK));
    EXPECT_TRUE(is(at(img, 160 + 19, 120), PX_BLACK));
}

TEST_F(SpriteQuadTest, ABatchDrawsEachQuadAtItsOwnPlaceWithOneSetUp) {
    gs_image img = frame_2d([] {
        sprite_quad q = bitmap_param;
        q.bitmap_id = 3;
        q.flags = SPRQ_ANCHOR_LEFT_TOP;
        // One sprite_quad serves the whole batch: picture and flags are set before the begin,
        // place and colour before each put.
        sprite_batch_begin(&q);
        for (int i = 0; i < 3; ++i) {
            q.x = 100.0f + 40.0f * f32(i);
            q.y = 100;
            // Red on a blue picture leaves no channel lit, so the middle quad comes out black,
            // which shows that the colour is taken at each put and not once at the begin.
            q.colour = i == 1 ? 0xffff0000 : 0xffffffff;
            sprite_batch_put(&q);
        }
        sprite_batch_end(&q);
        // Each put takes a buffer entry of its own; the batch is not stored as one.
        EXPECT_EQ(sprite_buffer_count, 3);
    });
    EXPECT_TRUE(is(at(img, 108, 108), PX_BLUE));
    EXPECT_TRUE(is(at(img, 148, 108), PX_BLACK)); // blue picture, red colour
    EXPECT_TRUE(is(at(img, 188, 108), PX_BLUE));
    EXPECT_TRUE(is(at(img, 128, 108), PX_BLACK));
}

} // namespace
