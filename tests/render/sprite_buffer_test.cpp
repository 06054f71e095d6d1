// The sprite request buffer's phases and the screen fade's timing, and how
// the two meet in the 2-D pass: what waits for the fade, what shows under it.
#include "render/twod_fixture.h"

#include <array>
#include <random>

namespace {

using namespace twod;

// Checks which quads nlSprPut stores in the sprite buffer, how a screen fade runs down, and what
// the picture shows when the two meet. The buffer tests set sprite_buffer_phase, fade_state and
// pool sprites by hand, put quads, then compare the answer with sprite_buffer_count. The fade
// tests start fades with fade_screen and either read fade_state or step whole frames. All of this
// state is global, so the fixture empties the buffer before each test.
sprite_quad quad_at_depth(f32 depth, u32 flags = 0) {
    sprite_quad q{};
    q.bitmap_id = 0;
    q.depth = depth;
    q.flags = flags | SPRQ_ANCHOR_CENTRE;
    return q;
}

// The report hook is a lambda without captures, so the text it gathers lives in a static that both
// hook and test can reach. The hook appends, so the test clears the text first.
std::string& last_report() {
    static std::string text;
    return text;
}

class SpriteBufferTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        nlSprReset();
    }
};

TEST_F(SpriteBufferTest, PhaseZeroQueuesEverythingAndDropsBeyondTheBuffer) {
    auto previous = OSSetReportHook([](const char* text) { last_report() += text; });
    last_report().clear();
    // Five puts go past the room there is, and each still gets 1, so in this phase the answer does
    // not tell whether a quad was stored. The index in x does: the last slot must hold
    // SPRITE_BUFFER_SIZE - 1, not a later quad written over it.
    for (s32 i = 0; i < SPRITE_BUFFER_SIZE + 5; ++i) {
        sprite_quad q = quad_at_depth(0.5f);
        q.x = f32(i);
        EXPECT_EQ(nlSprPut(&q), 1) << i;
    }
    // EXPECT failures in the loop do not leave the test, so the old hook is put back even then. An
    // ASSERT there could return early and leave this one installed.
    OSSetReportHook(previous);
    EXPECT_EQ(sprite_buffer_count, SPRITE_BUFFER_SIZE);
    EXPECT_EQ(sprite_buffer[SPRITE_BUFFER_SIZE - 1].x, f32(SPRITE_BUFFER_SIZE - 1));
    EXPECT_NE(last_report().find("nlSprPut : SPRITE BUFFER OVER !! BMP_COM #0"), std::string::npos);
}

TEST_F(SpriteBufferTest, DrawingPhasesNeverQueue) {
    const sprite_quad q = quad_at_depth(0.1f);
    for (s32 phase : {SPRQ_PHASE_DRAIN, SPRQ_PHASE_FADE}) {
        sprite_buffer_phase = phase;
        // A quad at 0.1 in front of a running fade is one the hold phase would queue, so a 0 here
        // comes from the phase alone.
        fade_state = {FADE_OUT, 0, 20, 40};
        EXPECT_EQ(nlSprPut(&q), 0);
    }
    EXPECT_EQ(sprite_buffer_count, 0);
}

struct hold_case {
    const char* what;
    screen_fade fade;
    f32 depth;
    u32 flags;
    s32 queued;
};

TEST_F(SpriteBufferTest, DuringTheSpritePassesOnlyQuadsInFrontOfARunningFadeWait) {
    // The third and fourth fade values are timer and duration. A quad waits only if its depth is
    // strictly less than the fade's, so 0.25 against 0.25 is not queued. The near fade's limit
    // lies above 0.005 and no higher than 0.01. The hold has duration 0 but timer 1, and the timer
    // makes it count as running.
    const hold_case cases[] = {
        {"no fade", {FADE_OUT, 0, 0, 0}, 0.1f, 0, 0},
        {"in front of a fade", {FADE_OUT, 0, 10, 20}, 0.2f, 0, 1},
        {"behind a fade", {FADE_OUT, 0, 10, 20}, 0.3f, 0, 0},
        {"at the fade's depth", {FADE_OUT, 0, 10, 20}, 0.25f, 0, 0},
        {"behind a near fade", {FADE_OUT | FADE_NEAR, 0, 10, 20}, 0.01f, 0, 0},
        {"in front of a near fade", {FADE_OUT | FADE_NEAR, 0, 10, 20}, 0.005f, 0, 1},
        {"in perspective", {FADE_OUT, 0, 10, 20}, 0.1f, SPRQ_PERSPECTIVE, 0},
        {"a hold", {FADE_HOLD, 0, 1, 0}, 0.1f, 0, 1},
    };
    for (const hold_case& c : cases) {
        nlSprReset();
        sprite_buffer_phase = SPRQ_PHASE_HOLD;
        fade_state = c.fade;
        const sprite_quad q = quad_at_depth(c.depth, c.flags);
        EXPECT_EQ(nlSprPut(&q), c.queued) << c.what;
        EXPECT_EQ(sprite_buffer_count, c.queued) << c.what;
    }
}

TEST_F(SpriteBufferTest, ThePauseMenuHoldsBackQuadsInFrontOfItsBackdrop) {
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    sprite_buffer_phase = SPRQ_PHASE_HOLD;
    sprite* pause = sprite_alloc();
    pause->id = SPRITE_ID_PAUSE;
    // The limit is inclusive here, unlike the fade's: 0.05 against 0.05 is held back, 0.06 is not.
    pause->owner.floats[SPRITE_HOLD_BACK_WORD] = 0.05f;
    const sprite_quad front = quad_at_depth(0.05f), behind = quad_at_depth(0.06f);
    EXPECT_EQ(nlSprPut(&front), 1);
    EXPECT_EQ(nlSprPut(&behind), 0);
    // A how-to-play screen lets everything through.
    sprite* how = sprite_alloc();
    how->id = SPRITE_ID_HOW_TO;
    EXPECT_EQ(nlSprPut(&front), 0);
    EXPECT_EQ(sprite_buffer_count, 1);
}

// Puts in a seeded random order of phases, depths, flags, fades and pause
// menus: the buffer holds exactly the quads the rules queue, in the order
// they came, never more than it has room for.
TEST_F(SpriteBufferTest, RandomPutsQueueExactlyWhatTheRulesSay) {
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    std::mt19937 rng(1357);
    std::vector<f32> model; // the x of each queued quad, in order
    sprite* pause = nullptr;
    for (int step = 0; step < 3000; ++step) {
        switch (rng() % 40) {
        case 0:
            nlSprReset();
            model.clear();
            break;
        case 1:
            sprite_buffer_phase = s32(rng() % 4);
            break;
        case 2:
            fade_state = {u32(rng() % 3) | (rng() % 2 ? FADE_NEAR : 0u), 0, s32(rng() % 3), 20};
            break;
        case 3:
            if (pause) {
                // Clearing the status ends the sprite directly. The pointer is dropped with it,
                // because the slot may be handed out again.
                pool_table[POOL_SPRITE].status[pause->slot] = 0;
                pause = nullptr;
            } else {
                pause = sprite_alloc();
                pause->id = SPRITE_ID_PAUSE;
                // The limit and the quads' depths come from the same hundred steps of 0.005, so
                // exact ties can turn up and test the inclusive comparison.
                pause->owner.floats[SPRITE_HOLD_BACK_WORD] = f32(rng() % 100) / 200.0f;
            }
            break;
        default: {
            sprite_quad q =
                quad_at_depth(f32(rng() % 100) / 200.0f, rng() % 4 == 0 ? SPRQ_PERSPECTIVE : 0u);
            q.x = f32(step);
            const bool room = model.size() < size_t(SPRITE_BUFFER_SIZE);
            bool want;
            s32 answer;
            switch (sprite_buffer_phase) {
            case SPRQ_PHASE_QUEUE:
                want = room;
                answer = 1;
                break;
            // Unlike the queueing phase, a full buffer answers 0 here. Perspective exempts a quad
            // from the fade's rule but not from the pause menu's.
            case SPRQ_PHASE_HOLD: {
                const bool before_fade =
                    !(q.flags & SPRQ_PERSPECTIVE) && fade_state.timer > 0 && q.depth < fade_depth();
                const bool held = pause && q.depth <= pause->owner.floats[SPRITE_HOLD_BACK_WORD];
                want = room && (before_fade || held);
                answer = want ? 1 : 0;
                break;
            }
            default:
                want = false;
                answer = 0;
                break;
            }
            ASSERT_EQ(nlSprPut(&q), answer) << "step " << step;
            if (want) model.push_back(q.x);
            break;
        }
        }
        ASSERT_EQ(sprite_buffer_count, s32(model.size())) << "step " << step;
        ASSERT_LE(sprite_buffer_count, SPRITE_BUFFER_SIZE);
        if (!model.empty()) {
            ASSERT_EQ(sprite_buffer[model.size() - 1].x, model.back());
        }
    }
}

// --- The fade -------------------------------------------------------------------

TEST_F(SpriteBufferTest, FadeLengthsAreShortenedByThreeFromFourOn) {
    struct length_case {
        u32 type;
        s32 frames, duration;
    };
    // 10 becomes 7 and 4 becomes 1, but 3 stays 3, and a hold of 10 keeps its length.
    for (const length_case& c : {length_case{FADE_OUT, 3, 3}, length_case{FADE_OUT, 10, 7},
                                 length_case{FADE_IN, 4, 1}, length_case{FADE_HOLD, 10, 10}}) {
        // A running fade of the same type would be kept, so each case starts with none.
        fade_state = {};
        fade_screen(c.type, 0xff, c.frames);
        EXPECT_EQ(fade_state.duration, c.duration) << c.type << " " << c.frames;
        EXPECT_EQ(fade_state.timer, c.duration);
    }
}

TEST_F(SpriteBufferTest, ARunningFadeOfTheSameTypeIsKeptAndAReversalGoesOnFromItsCover) {
    fade_screen(FADE_OUT, 0x123456, 63);
    EXPECT_EQ(fade_state.duration, 60);
    EXPECT_EQ(fade_state.colour, 0x123456u);
    fade_state.timer = 30; // half covered
    fade_screen(FADE_OUT, 0xffffff, 20);
    EXPECT_EQ(fade_state.timer, 30);
    EXPECT_EQ(fade_state.colour, 0x123456u);

    // 33 frames give a duration of 30. The fade out stood at 30 of 60, half covered, so the fade
    // in starts with half its own time left, 15 of 30, and the cover does not jump.
    fade_screen(FADE_IN, 0xffffff, 33);
    EXPECT_EQ(fade_state.type, FADE_IN);
    EXPECT_EQ(fade_state.duration, 30);
    EXPECT_EQ(fade_state.timer, 15);
    EXPECT_EQ(fade_state.colour, 0x123456u); // a fade in uncovers in the cover's colour
}

TEST_F(SpriteBufferTest, AFadeInKeepsTheColourThatCovered) {
    fade_screen(FADE_OUT | FADE_NEAR, 0x00ff00, 10);
    fade_state.timer = 0;
    fade_screen(FADE_IN | FADE_NEAR, 0xff0000, 10);
    EXPECT_EQ(fade_state.colour, 0x00ff00u);
    EXPECT_EQ(fade_get_type(), FADE_IN);
}

TEST_F(SpriteBufferTest, AFinishedFadeOutHoldsTheScreenCovered) {
    boot();
    // Each frame takes 2 off the timer: 4 to 2 gives 1 - 2/4 = 0.5, then 2 to 0 gives 1.
    fade_screen(FADE_OUT, 0xff, 7); // duration 4: two frames
    std::vector<f32> alphas;
    for (int i = 0; i < 4; ++i) {
        frame_2d();
        alphas.push_back(fade_last_alpha);
    }
    EXPECT_FLOAT_EQ(alphas[0], 0.5f);
    EXPECT_FLOAT_EQ(alphas[1], 1.0f);
    EXPECT_FLOAT_EQ(alphas[2], 1.0f);
    EXPECT_FLOAT_EQ(alphas[3], 1.0f);
    EXPECT_EQ(fade_state.type, FADE_HOLD);
    // The timer rests at 1 instead of 0, so the hold goes on counting as a running fade and quads
    // in front of it still wait.
    EXPECT_EQ(fade_state.timer, 1);
    EXPECT_EQ(fade_state.duration, 0);
    EXPECT_EQ(fade_get_type(), FADE_HOLD);
    EXPECT_EQ(fade_finished(), 0);

    // The fade in uncovers the screen from its hold.
    fade_screen(FADE_IN, 0, 7);
    frame_2d();
    EXPECT_FLOAT_EQ(fade_last_alpha, 0.5f);
    gs_image img = frame_2d();
    EXPECT_FLOAT_EQ(fade_last_alpha, 0.0f);
    EXPECT_EQ(fade_get_type(), -1);
    EXPECT_EQ(fade_finished(), 1);
    EXPECT_EQ(rgb(img, 320, 224), 0u);
}

TEST_F(SpriteBufferTest, SpritesInFrontOfARunningFadeShowAboveIt) {
    boot();
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    auto make = [](f32 depth, f32 x) {
        sprite* s = sprite_alloc();
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = 0;
        s->x = x;
        s->y = 240;
        s->align = 4;
        s->scale_x = s->scale_y = 2;
        s->depth = depth;
    };
    make(0.2f, 200);
    make(0.3f, 400);
    // The fade's colour has blue in its low byte, while a pixel read back has red there, so blue
    // is channel 2 below. The two sprites lie on either side of the fade's depth of 0.25.
    fade_screen(FADE_HOLD, 0x0000ff, 1); // covered in blue
    gs_image img = frame_2d();
    // Full intensity is 128: a covered channel keeps a trace of what is under it.
    auto channels = [&](u32 x) {
        const u32 p = rgb(img, x, 224);
        return std::array<u32, 3>{p & 0xff, p >> 8 & 0xff, p >> 16 & 0xff};
    };
    const auto red_above = channels(200), blue_over = channels(400);
    EXPECT_GT(red_above[0], 0xf0u);
    EXPECT_LT(red_above[2], 8u);
    EXPECT_GT(blue_over[2], 0xf0u);
    EXPECT_LT(blue_over[0], 8u);
}

} // namespace
