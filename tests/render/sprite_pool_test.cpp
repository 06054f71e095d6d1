// The sprite pool and the SPRITE event: allocation and killing, callbacks,
// rectangles and chains, and the order and choice of the sprite passes.
#include "render/twod_fixture.h"

#include <random>

namespace {

using namespace twod;

class SpritePoolTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        dests.clear();
    }
    static inline std::vector<s32> dests;
    static void note_dest(sprite* s) { dests.push_back(s->slot); }
};

TEST_F(SpritePoolTest, AllocationInitialisesTheSlot) {
    sprite* s = sprite_alloc();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slot, 0);
    EXPECT_EQ(s->r + s->g + s->b, 3 * 255);
    EXPECT_FLOAT_EQ(s->depth, 0.1f);
    EXPECT_FLOAT_EQ(s->scale_x, 1.0f);
    EXPECT_FLOAT_EQ(s->alpha, 1.0f);
    EXPECT_EQ(s->flags, SPRQ_FROM_SPRITE);
    EXPECT_EQ(s->right, 1);
    EXPECT_FLOAT_EQ(s->u_right, 1.0f);
    EXPECT_EQ(pool_table[POOL_SPRITE].status[0], 2);
    for (s32 i = 1; i < SPRITE_COUNT; ++i)
        ASSERT_NE(sprite_alloc(), nullptr);
    EXPECT_EQ(sprite_alloc(), nullptr);
}

TEST_F(SpritePoolTest, TheTextSetterAlwaysTerminatesInsideTheField) {
    sprite* s = sprite_alloc();
    const std::string long_text(100, 'x');
    sprite_set_text(s, long_text.c_str());
    EXPECT_EQ(std::string(s->text), long_text.substr(0, SPRITE_TEXT_SIZE - 1));
    sprite_printf(s, "%s-%d", long_text.c_str(), 7);
    EXPECT_EQ(std::strlen(s->text), SPRITE_TEXT_SIZE - 1);
    sprite_set_text(s, nullptr);
    EXPECT_STREQ(s->text, "");
    sprite_printf(s, "TIME %02d", 5);
    EXPECT_STREQ(s->text, "TIME 05");
}

TEST_F(SpritePoolTest, KillCallsDestAndAStatusWriteDoesNot) {
    sprite* a = sprite_alloc();
    sprite* b = sprite_alloc();
    sprite* c = sprite_alloc();
    a->id = b->id = 7;
    c->id = 8;
    for (sprite* s : {a, b, c})
        s->dest = note_dest;
    // c ends itself from its main callback.
    c->main = [](u8* status, sprite*) { *status = 0; };
    sprite_main();
    EXPECT_FALSE(sprite_live(c));
    EXPECT_TRUE(dests.empty());
    EXPECT_EQ(sprite_find(7), a);
    sprite_kill(7);
    EXPECT_EQ(dests, (std::vector<s32>{0, 1}));
    EXPECT_EQ(sprite_find(7), nullptr);
}

TEST_F(SpritePoolTest, MainCallbacksRunEachTickUnlessTheDebugPauseHolds) {
    sprite* s = sprite_alloc();
    s->id = 35; // bit 3 of the mask
    s->main = [](u8*, sprite* me) { ++me->owner_counter; };
    pool_sweep_all();
    sprite_main();
    EXPECT_EQ(s->owner_counter, 1);
    EXPECT_EQ(sprite_id_mask, 1u << 3);
    for (u32 flag : {DEBUG_FLAG_PAUSE, DEBUG_FLAG_HOLD}) {
        debug_flags = flag;
        sprite_main();
    }
    debug_flags = 0;
    EXPECT_EQ(s->owner_counter, 1);
    // A sprite made by a callback runs in the same tick when its slot is later.
    s->main = [](u8*, sprite* me) {
        if (me->owner_counter++ == 1) sprite_alloc()->main = [](u8*, sprite* n) { n->id = 99; };
    };
    sprite_main();
    EXPECT_NE(sprite_find(99), nullptr);
}

TEST_F(SpritePoolTest, StartAndStopOfTheEventEndTheSprites) {
    sprite* a = sprite_alloc();
    a->dest = note_dest;
    sprite_alloc()->dest = note_dest;
    pool_sweep_all();
    sprite_init(); // no callbacks
    EXPECT_TRUE(dests.empty());
    EXPECT_EQ(sprite_find(0), nullptr);
    sprite* b = sprite_alloc();
    b->dest = note_dest;
    sprite_dest(0);
    EXPECT_EQ(dests, (std::vector<s32>{b->slot}));
    EXPECT_FALSE(sprite_live(b));
    EXPECT_EQ(pool_table[POOL_SPRITE].free_hint, 0);
}

TEST_F(SpritePoolTest, AllocAfterTakesTheFirstFreeSlotBeyondTheLastWithTheId) {
    for (int i = 0; i < 5; ++i)
        sprite_alloc();
    sprites[3].id = 21;
    pool_table[POOL_SPRITE].status[1] = 0;
    sprite* s = sprite_alloc_after(21);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slot, 5);
    EXPECT_EQ(pool_table[POOL_SPRITE].high_water, 6);
    // No sprite with the id: a plain allocation (slot 1 is free again).
    EXPECT_EQ(sprite_alloc_after(55)->slot, 6);
}

TEST_F(SpritePoolTest, RectanglesFollowAlignmentChainsAndDrawCallbacks) {
    boot();
    sprite* s = sprite_alloc();
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = 2; // 32 x 16
    s->x = 100;
    s->y = 50;
    s->scale_x = 2;
    s->align = 2 * 3 + 1; // right column, middle row
    sprite_calc_rect(s);
    EXPECT_EQ(s->left, 100 - 64);
    EXPECT_EQ(s->top, 50 - 8);
    EXPECT_EQ(s->right, 100);
    EXPECT_EQ(s->bottom, 58);

    // A chained sprite at x 6 starts 6 units right of its parent's edge,
    // placed by its row against the parent's height; columns do not count.
    sprite* c = sprite_alloc_child(s);
    c->kind = SPRITE_KIND_BITMAP;
    c->bitmap_id = 0; // 16 x 16
    c->x = 6;
    c->y = 1;
    c->align = 2 * 3 + 2;
    sprite_calc_rect(c);
    EXPECT_EQ(c->left, 106);
    EXPECT_EQ(c->top, 58 - 16 + 1);
    EXPECT_EQ(c->right, 122);

    sprite* d = sprite_alloc();
    d->x = 300.7f;
    d->y = 20;
    d->draw = [](sprite*) {};
    sprite_calc_rect(d);
    EXPECT_EQ(d->left, 250);
    EXPECT_EQ(d->top, -30);
    EXPECT_EQ(d->right, 350);
    EXPECT_EQ(d->bottom, 70);
    // A bitmap of a group not loaded gets the same box.
    d->draw = nullptr;
    d->kind = SPRITE_KIND_BITMAP;
    d->bitmap_id = 9 << 8;
    sprite_calc_rect(d);
    EXPECT_EQ(d->right - d->left, 100);
}

TEST_F(SpritePoolTest, AChildInheritsThePerspectiveFlag) {
    sprite* p = sprite_alloc();
    p->flags |= SPRQ_PERSPECTIVE;
    sprite* c = sprite_alloc_child(p);
    EXPECT_EQ(p->child, c);
    EXPECT_EQ(c->parent, p);
    EXPECT_TRUE(c->flags & SPRQ_PERSPECTIVE);
}

// The passes record their draws through draw callbacks.
std::vector<s32> drawn;
void record(sprite* s) {
    drawn.push_back(s->owner_counter);
}

sprite* recorder(s32 tag, f32 depth, s8 id = 0, u32 flags = 0) {
    sprite* s = sprite_alloc();
    s->owner_counter = s16(tag);
    s->depth = depth;
    s->id = id;
    s->flags |= flags;
    s->draw = record;
    return s;
}

TEST_F(SpritePoolTest, PassesDrawFarthestFirstEqualDepthsInSlotOrder) {
    recorder(1, 0.1f);
    recorder(2, 0.05f);
    recorder(3, 0.1f);
    recorder(4, 0.5f);
    recorder(5, 0.2f, 0, SPRQ_PERSPECTIVE);
    sprite* parent = recorder(6, 0.01f);
    sprite* child = sprite_alloc_child(parent);
    child->owner_counter = 7;
    child->draw = record;
    child->depth = 0.9f; // drawn through its parent, never sorted itself
    pool_sweep_all();
    drawn.clear();
    sprite_draw_all(1);
    EXPECT_EQ(drawn, (std::vector<s32>{4, 1, 3, 2, 6, 7}));
    drawn.clear();
    sprite_draw_all(0);
    EXPECT_EQ(drawn, (std::vector<s32>{5}));

    // While VIEW runs only sprites with id 100.
    recorder(8, 0.3f, SPRITE_ID_VIEW);
    pool_sweep_all();
    event_set_state(EVENT_VIEW, STAT_NORMAL);
    drawn.clear();
    sprite_draw_all(1);
    EXPECT_EQ(drawn, (std::vector<s32>{8}));
}

TEST_F(SpritePoolTest, HiddenSpritesAndOrphanedChildrenAreNotDrawn) {
    sprite* a = recorder(1, 0.1f);
    a->hidden = SPRITE_HIDDEN;
    sprite* p = recorder(2, 0.1f);
    sprite* c = sprite_alloc_child(p);
    c->draw = record;
    c->owner_counter = 3;
    pool_table[POOL_SPRITE].status[p->slot] = 0;
    pool_sweep_all();
    drawn.clear();
    sprite_draw_all(1);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(SpritePoolTest, AChainLoopEndsAfterThePoolsLength) {
    sprite* a = recorder(1, 0.1f);
    sprite* b = sprite_alloc_child(a);
    b->draw = record;
    b->child = b; // a damaged chain
    pool_sweep_all();
    drawn.clear();
    sprite_draw_all(1);
    EXPECT_EQ(drawn.size(), size_t(1 + SPRITE_COUNT));
}

// Allocations, kills, self-ends and sweeps in a seeded random order: live
// slots follow a model, finds return the lowest live slot with the id, and
// every kill calls the dests of exactly the live sprites with its id.
TEST_F(SpritePoolTest, RandomAllocationsAndKillsKeepThePoolConsistent) {
    std::mt19937 rng(4242);
    std::vector<s8> model(SPRITE_COUNT, -1); // id of a live slot, -1 free
    for (int step = 0; step < 2000; ++step) {
        const s8 id = s8(rng() % 6);
        switch (rng() % 5) {
        case 0:
        case 1: {
            sprite* s = sprite_alloc();
            const bool full = std::count(model.begin(), model.end(), -1) == 0;
            ASSERT_EQ(s == nullptr, full) << step;
            if (!s) break;
            ASSERT_EQ(model[s->slot], -1) << step;
            s->id = id;
            s->dest = note_dest;
            model[s->slot] = id;
            break;
        }
        case 2: {
            dests.clear();
            sprite_kill(id);
            std::vector<s32> want;
            for (s32 i = 0; i < SPRITE_COUNT; ++i) {
                if (model[i] != id) continue;
                want.push_back(i);
                model[i] = -1;
            }
            ASSERT_EQ(dests, want) << step;
            break;
        }
        case 3: {
            const s32 slot = s32(rng() % SPRITE_COUNT);
            pool_table[POOL_SPRITE].status[slot] = 0; // ended by its owner
            model[slot] = -1;
            break;
        }
        default:
            pool_sweep_all();
            break;
        }
        for (s8 want = 0; want < 6; ++want) {
            const auto it = std::find(model.begin(), model.end(), want);
            sprite* found = sprite_find(want);
            ASSERT_EQ(found ? found->slot : -1, it == model.end() ? -1 : s32(it - model.begin()))
                << step;
        }
    }
}

} // namespace
