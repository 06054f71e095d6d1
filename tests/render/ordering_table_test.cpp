#include "core/math/math_mtx.h"
#include "platform/ee/ee_memory.h"
#include "render/ordering_table.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class OrderingTable : public testing::Test {
  protected:
    static constexpr u32 POOL = 0x10000;
    void SetUp() override {
        pool = ee_memory_take(POOL);
        ot_pool_init(pool, POOL);
        ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
        drawn.clear();
    }
    void TearDown() override { ee_memory_release(pool); }

    struct tagged : ot_request {
        int tag;
    };
    static inline std::vector<int> drawn;
    static void draw(ot_request* r) { drawn.push_back(static_cast<tagged*>(r)->tag); }

    void queue(s32 key, int tag) {
        auto* r = static_cast<tagged*>(ot_alloc(sizeof(tagged)));
        ASSERT_NE(r, nullptr);
        r->set_draw(draw);
        r->tag = tag;
        ot_insert(ot_set_key(key), r);
    }

    void* pool = nullptr;
};

struct key_case {
    vec3 eye;
    f32 bias;
    s32 key;
};

TEST_F(OrderingTable, KeyGrowsWithDistanceAndNeverReachesTheCount) {
    const key_case cases[] = {
        {{0, 0, -400}, 0, 8192},   // half the keys cover the first 400 units
        {{0, 0, 0}, 0, 0},         //
        {{0, 300, -400}, 0, 9102}, // distance 500: 16384 x 500 / 900
        {{3, 4, 10}, 0, 202},      // behind the camera: depth counts as near
        {{0, 0, -1e9f}, 0, 16383}, //
        {{0, 0, -300}, 100, 8192}, // bias adds to the distance
        {{0, 0, -100}, -200, 0},   // below zero
    };
    for (const key_case& c : cases) {
        ot_set_depth_bias(c.bias);
        EXPECT_EQ(ot_key_of_vec(&c.eye)->key, c.key) << c.eye.x << "," << c.eye.y << "," << c.eye.z;
    }
    ot_set_depth_bias(50);
    ot_add_depth_bias(50);
    EXPECT_EQ(ot_key_of_depth(-300)->key, 8192);
    EXPECT_EQ(ot_key_of_depth(-300), &ot_key_header);
    // A model point goes through matrix A first.
    ot_set_depth_bias(0);
    mtx_a_from_translate(0, 0, -400);
    const vec3 origin{0, 0, 0};
    EXPECT_EQ(ot_key_of_point(&origin)->key, 8192);
}

TEST_F(OrderingTable, DrawsFarthestFirstAndTheNewestOfEqualKeysFirst) {
    queue(5, 1);
    queue(9, 2);
    queue(5, 3);
    queue(0, 4);
    ot_flush();
    EXPECT_EQ(drawn, (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(ot_state.count, 0);
    EXPECT_EQ(ot_state.head, nullptr);
}

TEST_F(OrderingTable, PoolRefusesRequestsBelowTheReserve) {
    // Leave exactly 2048 bytes.
    ASSERT_NE(ot_alloc(POOL - OT_POOL_RESERVE), nullptr);
    EXPECT_EQ(ot_pool_state.left, OT_POOL_RESERVE);
    ot_request* last = ot_alloc(1); // rounded to 16
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(reinterpret_cast<u8*>(last), static_cast<u8*>(pool) + POOL - OT_POOL_RESERVE);
    EXPECT_EQ(ot_pool_state.left, OT_POOL_RESERVE - 16);
    EXPECT_EQ(ot_alloc(16), nullptr);
    // Even an empty flush gives the pool back.
    ot_flush();
    EXPECT_EQ(drawn.size(), 0u);
    EXPECT_EQ(ot_pool_state.left, POOL);
    EXPECT_EQ(ot_alloc(16), pool);
}

TEST_F(OrderingTable, RequestLargerThanWhatIsLeftIsRefused) {
    ot_pool_init(pool, 4096);
    EXPECT_EQ(ot_alloc(4096 + 16), nullptr);
    EXPECT_NE(ot_alloc(4096), nullptr);
}

TEST_F(OrderingTable, ResetForgetsTheQueueWithoutDrawing) {
    queue(3, 1);
    ot_reset();
    ot_flush();
    EXPECT_TRUE(drawn.empty());
}

} // namespace
