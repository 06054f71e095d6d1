#include "core/math/math_mtx.h"
#include "platform/ee/ee_memory.h"
#include "render/ordering_table.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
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
        // Beyond the floats: an infinite or undefined distance sorts farthest.
        {{0, 0, -1e30f}, 0, 16383},
        {{1e30f, 1e30f, 0}, 0, 16383},
        {{std::nanf(""), 0, -10}, 0, 16383},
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

// A request of the random sequence: its number and size, and a fill of its
// data that the draw checks.
struct filled : ot_request {
    u32 number;
    u32 bytes;
    u8* data() { return reinterpret_cast<u8*>(this) + sizeof(filled); }
};
std::vector<std::pair<s32, u32>> random_drawn; // key, number
void draw_filled(ot_request* r) {
    auto* f = static_cast<filled*>(r);
    for (u32 i = 0; i < f->bytes - sizeof(filled); ++i)
        ASSERT_EQ(f->data()[i], u8(f->number + i)) << "request " << f->number << " overwritten";
    random_drawn.emplace_back(r->key, f->number);
}

// A seeded mix of requests of every size, keys from every key function
// (points out at the floats' limits among them), flushes and resets. After
// every step the requests are 16-aligned inside the pool and apart, used and
// left bytes add up, a request is refused only below the reserve or when it
// does not fit, and the list holds the queued requests in descending key
// order; every flush draws each of them once, farthest first, data intact.
TEST_F(OrderingTable, RandomSequencesKeepPoolAndOrderConsistent) {
    std::mt19937 rng(61);
    struct queued {
        u8* at;
        u32 rounded;
        s32 key;
        u32 number;
    };
    std::vector<queued> live;
    u32 next_number = 0;
    auto random_float = [&] {
        switch (rng() % 8) {
        case 0:
            return 1e30f;
        case 1:
            return -1e30f;
        case 2:
            return std::nanf("");
        case 3:
            return f32(INFINITY);
        default:
            return f32(s32(rng() % 2001) - 1000);
        }
    };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const u32 op = rng() % 100;
        if (op < 85) {
            const u32 size = u32(sizeof(filled)) + 1 + rng() % 600;
            const u32 rounded = (size + 15) & ~15u;
            const u32 left = ot_pool_state.left;
            auto* r = static_cast<filled*>(ot_alloc(size));
            ASSERT_EQ(r == nullptr, left < OT_POOL_RESERVE || rounded > left);
            if (!r) continue;
            r->number = next_number++;
            r->bytes = size;
            for (u32 i = 0; i < size - sizeof(filled); ++i)
                r->data()[i] = u8(r->number + i);
            r->set_draw(draw_filled);
            const vec3 v{random_float(), random_float(), random_float()};
            const ot_request* header = nullptr;
            switch (rng() % 3) {
            case 0:
                header = ot_key_of_vec(&v);
                break;
            case 1:
                header = ot_key_of_depth(v.z);
                break;
            default:
                header = ot_set_key(s32(rng() % 16384));
                break;
            }
            ASSERT_GE(header->key, 0);
            ASSERT_LT(header->key, 16384);
            ot_insert(header, r);
            live.push_back({reinterpret_cast<u8*>(r), rounded, r->key, r->number});
        } else if (op < 95) {
            random_drawn.clear();
            ot_flush();
            ASSERT_EQ(random_drawn.size(), live.size());
            std::multiset<u32> numbers;
            for (size_t i = 0; i < random_drawn.size(); ++i) {
                numbers.insert(random_drawn[i].second);
                if (i) {
                    ASSERT_GE(random_drawn[i - 1].first, random_drawn[i].first);
                }
            }
            for (const queued& q : live)
                ASSERT_EQ(numbers.count(q.number), 1u) << "request " << q.number;
            live.clear();
        } else {
            ot_reset();
            live.clear();
        }

        u32 used = 0;
        std::vector<std::pair<u8*, u8*>> spans;
        for (const queued& q : live) {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(q.at) % 16, 0u);
            ASSERT_GE(q.at, static_cast<u8*>(pool));
            ASSERT_LE(q.at + q.rounded, static_cast<u8*>(pool) + POOL);
            spans.emplace_back(q.at, q.at + q.rounded);
            used += q.rounded;
        }
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            ASSERT_LE(spans[i - 1].second, spans[i].first);
        ASSERT_EQ(used + ot_pool_state.left, POOL);
        ASSERT_EQ(ot_state.count, s32(live.size()));
        s32 n = 0, previous = INT32_MAX;
        for (const ot_request* r = ot_state.head; r; r = r->next, ++n) {
            ASSERT_LE(r->key, previous);
            previous = r->key;
            ASSERT_LE(n, ot_state.count);
        }
        ASSERT_EQ(n, ot_state.count);
    }
}

} // namespace
