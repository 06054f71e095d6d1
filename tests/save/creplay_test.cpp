// The compact replay: its 16-bit delta form, a long seeded recording decoded
// bit for bit, shrinking, packing and loading back, and slot 17 answering
// the playback queries.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_info.h"
#include "save/replay_title.h"
#include "save/mc_files.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_rtc.h"
#include "core/util/game_text.h"
#include "save/rle_pack.h"
#include "stage/info.h"
#include "stage/stage_fixture.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

u32 cr_bits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
}

f32 cr_from_bits(u32 b) {
    f32 v;
    std::memcpy(&v, &b, 4);
    return v;
}

TEST(CreplayDelta, SixteenBitForm) {
    struct row {
        f32 in;
        u16 half;
        f32 back;
    };
    const row rows[] = {
        {0.0f, 0x0000, 0.0f},
        {1.0f, 0x3C00, 1.0f},
        {-2.5f, 0xC100, -2.5f},
        {70000.0f, 0x7C46, 70016.0f},   // exponent 31 is a number
        {65520.0f, 0x7C00, 65536.0f},   // no infinity
        {131008.0f, 0x7FFF, 131008.0f}, // the largest
        {131040.0f, 0x7FFF, 131008.0f}, // and everything beyond saturates
        {1.0e9f, 0x7FFF, 131008.0f},
        {-131040.0f, 0xFFFF, -131008.0f},
        {cr_from_bits(0x32ffffff), 0x0000, 0.0f}, // below 2^-25
        {-cr_from_bits(0x32ffffff), 0x8000, -0.0f},
        {cr_from_bits(0x33800000), 0x0001, cr_from_bits(0x33800000)},       // 2^-24, the least step
        {1.0f + 1.0f / 2048.0f, 0x3C00, 1.0f},                         // a tie goes to the even fraction
        {1.0f + 3.0f / 2048.0f, 0x3C02, 1.0f + 2.0f / 1024.0f},        // here upwards
        {1.0f + 1.0f / 2048.0f + 1.0f / 65536.0f, 0x3C01, 1.0f + 1.0f / 1024.0f},
        {cr_from_bits(0x38000000), 0x0200, cr_from_bits(0x38000000)}, // 2^-15, a subnormal
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "value " << r.in);
        EXPECT_EQ(creplay_delta_encode(r.in), r.half);
        EXPECT_EQ(cr_bits(creplay_delta_decode(r.half)), cr_bits(r.back));
    }
}

class CreplayRecording : public test_support::stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        auto* mem = static_cast<u8*>(OSAllocFromHeap(heap_, 300 * 1024));
        ReplayHeap = OSCreateHeap(mem, mem + 300 * 1024);
        replay_work_area = OSAllocFromHeap(heap_, REPLAY_WORK_SIZE);
        replay_module_init();
        tick_rate = 50;
        info = {};
        info.timer = 3000;
        info.time_limit = 3000;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.current_player = 0;
        mode.flag = 0;
        stage_id = 331;
        stage_state = {};
        ball_pool[0] = {};
        ball_pool[0].status = BALL_ACTIVE;
        ball_pool[0].position = {1.5f, 2.0f, -3.0f};
        ball_pool[0].score = 40;
        nowball = &ball_pool[0];
        world_records[0] = {};
        StageBuilder sb;
        sb.groups.resize(3);
        sb.groups[1].anim[4] = {{0, 0}, {10, 10}};
        sb.groups[1].anim_id = 4;
        sb.groups[2].flags = COLI_GROUP_SEESAW;
        sb.switches.push_back({{0, 0, 0}, {0, 0, 0}, 1, 4, 0});
        make_stage_current(sb);
        stage_group_handlers_create();
        recplay_init();
        replay_recorder_set_slot(0, 3);
        replay_rec_start();
    }
    void TearDown() override {
        recplay_dest(0);
        replay_free_all();
        replay_module_init();
        ReplayHeap = -1;
        replay_work_area = nullptr;
        stage_group_handlers_free();
        drop_stage();
        stage_heap_test::TearDown();
    }
    // One tick with the ball at p, its tilt and the moving part's state.
    void tick(s32 n, vec3 p) {
        ball_pool[0].position = p;
        ball_pool[0].rotation[0] = s16(n * 37);
        ball_pool[0].surface_direction = {0.0f, 1.0f, 0.0f};
        ball_pool[0].impact_speed = f32(n % 3) * 0.25f;
        world_records[0].tilt_x = s16(n * 3);
        world_records[0].tilt_z = s16(-n);
        coli_group_states[1].frame = 500 + n;
        coli_group_states[1].play_state = u32(n % 5);
        stage_state.frame = u32(n);
        recplay_main();
    }
};

// A recording made by hand: planes written directly, tick 0 without the
// 16-bit mark, so the deltas are the older integer form.
TEST_F(CreplayRecording, TheOlderIntegerForm) {
    // Blocks live where 32-bit address words reach: in the heap.
    auto* b = static_cast<creplay_block*>(OSAllocFromHeap(heap_, creplay_layout_size(2, {})));
    creplay_lay_out(b, 2, {});
    b->frames = 2;
    b->recorded = 2;
    b->start[0] = 10.0f;
    b->planes[0][0] = 100; // x: +100 units
    b->planes[0][1] = 100;
    b->planes[CREPLAY_PLANE_FLAGS + 2][1] = 0x1; // tick 1 carries a jump mark
    f32 d[3];
    creplay_tick_delta(b, 0, d);
    EXPECT_EQ(cr_bits(d[0]), cr_bits(100.0f * cr_from_bits(0x38c00180)));
    creplay_tick_delta(b, 1, d);
    EXPECT_EQ(cr_bits(d[0]), cr_bits(100.0f * cr_from_bits(0x3c000100)));
    replay_ball_frame f{};
    creplay_decode_frame(b, 1, &f);
    EXPECT_EQ(f.position[0], 10.0f + 100.0f * cr_from_bits(0x38c00180) + 100.0f * cr_from_bits(0x3c000100));
    // With the mark on tick 0 the same bytes are 16-bit floats.
    b->planes[CREPLAY_PLANE_FLAGS + 2][0] = 0x2;
    creplay_tick_delta(b, 0, d);
    EXPECT_EQ(cr_bits(d[0]), cr_bits(creplay_delta_decode(100)));
    OSFreeToHeap(heap_, b);
}

// The decoder's sum for every tick is the recorder's running position, bit
// for bit; the error from the true position never grows past one tick's
// rounding; a floor cleared early shrinks to its ticks; pack and load give
// back every byte.
TEST_F(CreplayRecording, ASeededLongRecordingDecodesBitForBit) {
    ASSERT_NE(creplay_current, nullptr);
    EXPECT_EQ(creplay_current->capacity, 3000);
    EXPECT_EQ(creplay_current->score_gain, -1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> step(-0.6f, 0.6f);
    vec3 p = ball_pool[0].position;
    const s32 ticks = 1800;
    for (s32 n = 0; n < ticks; ++n) {
        // Now and then a jump (a warp) far away.
        if (n % 400 == 399) p = {p.x + 900.0f, p.y - 40.0f, p.z};
        p = {p.x + step(rng), p.y + step(rng) * 0.1f, p.z + step(rng)};
        tick(n, p);
        replay_ball_frame f{};
        creplay_decode_frame(creplay_current, u32(n), &f);
        ASSERT_EQ(cr_bits(f.position[0]), cr_bits(creplay_running[0])) << "tick " << n;
        ASSERT_EQ(cr_bits(f.position[1]), cr_bits(creplay_running[1])) << "tick " << n;
        ASSERT_EQ(cr_bits(f.position[2]), cr_bits(creplay_running[2])) << "tick " << n;
        const f32 truth[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            // Half a step of the 16-bit form at the delta's size, plus the
            // float sum's own rounding.
            const f32 bound = std::fabs(truth[i]) * 1.2e-7f + 1000.0f / 2048.0f;
            ASSERT_LE(std::fabs(f.position[i] - truth[i]), bound) << "tick " << n << " axis " << i;
        }
    }
    EXPECT_EQ(creplay_current->recorded, ticks);
    EXPECT_EQ(replay_frame_count(REPLAY_COMPACT_SLOT), f32(ticks));
    EXPECT_FALSE(replay_has_compact()); // still recording

    const std::vector<u8> whole(reinterpret_cast<u8*>(creplay_current),
                                reinterpret_cast<u8*>(creplay_current) + creplay_current->size);
    ball_pool[0].score = 140;
    creplay_set_score_gain();
    replay_rec_finish(1);
    creplay_block* b = creplay_current;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, ticks);
    EXPECT_EQ(b->size, 184u + 24u * ticks + 8 + 1800 + 8 + 4 * 1800);
    EXPECT_EQ(b->score_gain, 100);
    EXPECT_TRUE(replay_has_compact());
    for (u32 i = 0; i < CREPLAY_PLANES; ++i)
        ASSERT_EQ(std::memcmp(b->planes[i].get(), whole.data() + CREPLAY_HEADER_SIZE + i * 3000, ticks), 0)
            << "plane " << i;

    // Pack, then load the packed bytes back: every byte is the same.
    const u32 packed = creplay_packed_size();
    std::vector<u8> buf(packed);
    ASSERT_EQ(creplay_pack(buf.data()), packed);
    EXPECT_LT(packed, b->size / 2); // byte planes pack
    creplay_ptrs_to_rel(b);
    const std::vector<u8> before(reinterpret_cast<u8*>(b), reinterpret_cast<u8*>(b) + b->size);
    creplay_ptrs_to_abs(b);
    ASSERT_EQ(creplay_load(buf.data(), packed), 1);
    creplay_block* back = creplay_current;
    EXPECT_EQ(back->flags & REPLAY_FLAG_LOADED, REPLAY_FLAG_LOADED);
    creplay_ptrs_to_rel(back);
    std::vector<u8> after(reinterpret_cast<u8*>(back), reinterpret_cast<u8*>(back) + back->size);
    creplay_ptrs_to_abs(back);
    after[0] &= u8(~REPLAY_FLAG_LOADED);
    after[1] &= u8(~(REPLAY_FLAG_LOADED >> 8));
    EXPECT_EQ(after, before);
    // A stage load keeps a replay that came from a card.
    replay_free(1);
    EXPECT_EQ(creplay_current, back);
}

TEST_F(CreplayRecording, SlotSeventeenAnswersThePlaybackQueries) {
    for (s32 n = 0; n < 10; ++n)
        tick(n, {f32(n), 0.0f, 0.0f});
    info.time_at_goal = 2500;
    replay_mark_goal(0);
    replay_rec_finish(1);
    const s32 S = REPLAY_COMPACT_SLOT;
    replay_info head;
    replay_get_info(S, &head);
    EXPECT_EQ(head.flags, REPLAY_FLAG_GOAL | REPLAY_FLAG_RATE_50);
    EXPECT_EQ(head.stage_id, 331);
    struct row {
        f32 t;
        f32 x; // the ball
        s16 tilt_x;
        f32 code;
    };
    const row rows[] = {
        {-1.0f, 9.0f, 27, 9 % 5}, {0.0f, 9.0f, 27, 9 % 5},  {9.0f, 0.0f, 0, 0},
        {25.0f, 0.0f, 0, 0},      {0.5f, 8.5f, 25, 9 % 5}, // 27 x 0.5 + 24 x 0.5, truncated
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "t " << r.t);
        replay_ball_frame f{};
        replay_get_ball(S, &f, r.t);
        EXPECT_FLOAT_EQ(f.position[0], r.x);
        s16 tilt[2];
        replay_get_tilt(S, tilt, r.t);
        EXPECT_EQ(tilt[0], r.tilt_x);
        f32 c[2];
        replay_get_counter(S, 1, c, r.t);
        EXPECT_EQ(c[0], r.code);
    }
    replay_ball_frame f{};
    replay_get_ball(S, &f, 3.0f);
    EXPECT_EQ(f.rotation[0], 6 * 37);
    EXPECT_EQ(f.direction[1], 127 * 256);
    EXPECT_EQ(f.flags & CREPLAY_FLAG_HALF_DELTAS, CREPLAY_FLAG_HALF_DELTAS);
    EXPECT_EQ(replay_frame_count(S), 10.0f);
    EXPECT_EQ(replay_clock(S, 0.0f), 2990.0f);
    EXPECT_EQ(replay_clock(S, -600.0f), 2500.0f); // never below the end clock after a goal
    EXPECT_EQ(replay_stage_frame(S, 2.0f), 7.0f);
    EXPECT_FLOAT_EQ(replay_length_sec(S), 50.0f);
    EXPECT_EQ(replay_export_size(S), creplay_packed_size());
    // Freed: the head says empty and the ball query gives the live ball.
    replay_free(0);
    replay_get_info(S, &head);
    EXPECT_EQ(head.flags, REPLAY_FLAG_EMPTY);
    ball_pool[0].position = {4.0f, 5.0f, 6.0f};
    replay_get_ball(S, &f, 1.0f);
    EXPECT_EQ(f.position[2], 6.0f);
}

TEST_F(CreplayRecording, ALoadThatIsRefusedKeepsTheCurrentReplay) {
    for (s32 n = 0; n < 20; ++n)
        tick(n, {0.0f, 0.0f, f32(n)});
    replay_rec_finish(1);
    creplay_block* kept = creplay_current;
    std::vector<u8> good(creplay_packed_size());
    creplay_pack(good.data());
    struct row {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<u8> cut(good.begin(), good.end() - 3);
    // A block whose size word lies about its layout, packed as it is.
    std::vector<u8> raw(kept->size);
    creplay_ptrs_to_rel(kept);
    std::memcpy(raw.data(), kept, kept->size);
    creplay_ptrs_to_abs(kept);
    std::vector<u8> lying = raw;
    lying[52] += 4;
    std::vector<u8> lying_packed(lying.size() + 8);
    lying_packed.resize(rle_pack(lying.data(), lying_packed.data(), u32(lying.size())));
    std::vector<u8> moved = raw;
    moved[72] += 1; // plane 0 one byte off
    std::vector<u8> moved_packed(moved.size() + 8);
    moved_packed.resize(rle_pack(moved.data(), moved_packed.data(), u32(moved.size())));
    std::vector<u8> huge = good;
    huge[7] = 0x7f; // an unpacked size StageHeap cannot give
    const row rows[] = {
        {"runs cut short", cut},
        {"size word", lying_packed},
        {"plane offset", moved_packed},
        {"too big", huge},
        {"nothing", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(creplay_load(r.bytes.data(), u32(r.bytes.size())), 0);
        EXPECT_EQ(creplay_current, kept);
    }
}

// Floats the showing hands to the ball must be finite numbers within any
// stage's reach: a NaN start, an infinite goal velocity or deltas that carry
// the ball out past the limit are refused, and the current replay stays.
TEST_F(CreplayRecording, ALoadWithFloatsTheBallCannotUseIsRefused) {
    for (s32 n = 0; n < 20; ++n)
        tick(n, {0.0f, 0.0f, f32(n)});
    replay_rec_finish(1);
    creplay_block* kept = creplay_current;
    std::vector<u8> raw(kept->size);
    creplay_ptrs_to_rel(kept);
    std::memcpy(raw.data(), kept, kept->size);
    creplay_ptrs_to_abs(kept);
    char why[128] = {};
    ASSERT_TRUE(creplay_check(raw.data(), u32(raw.size()), why, sizeof why)) << why;
    const struct row {
        const char* what;
        u32 at;
        f32 value;
        const char* says;
    } rows[] = {
        {"a NaN start", 60, std::nanf(""), "start position 0"},
        {"an infinite start", 68, -INFINITY, "start position 2"},
        {"a start beyond any stage", 64, 2.0e5f, "start position 1"},
        {"a NaN goal velocity", 40, std::nanf(""), "goal velocity 1"},
        // The deltas take z 19 units on from the start.
        {"deltas that carry the ball past the limit", 68, REPLAY_FLOAT_LIMIT - 5.0f, "position 2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<u8> bad = raw;
        std::memcpy(bad.data() + r.at, &r.value, 4);
        EXPECT_FALSE(creplay_check(bad.data(), u32(bad.size()), why, sizeof why));
        EXPECT_NE(std::string(why).find(r.says), std::string::npos) << why;
        std::vector<u8> packed(bad.size() + 8);
        packed.resize(rle_pack(bad.data(), packed.data(), u32(bad.size())));
        testing::internal::CaptureStderr();
        EXPECT_EQ(creplay_load(packed.data(), u32(packed.size())), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not a usable number"), std::string::npos) << err;
        EXPECT_EQ(creplay_current, kept);
    }
    // A start far out but within the limit is an ordinary replay.
    std::vector<u8> far = raw;
    const f32 x = -5000.0f;
    std::memcpy(far.data() + 60, &x, 4);
    EXPECT_TRUE(creplay_check(far.data(), u32(far.size()), why, sizeof why)) << why;
}

TEST_F(CreplayRecording, AFloorWithoutTimeRecordsNothing) {
    replay_rec_finish(0);
    info.time_limit = 0;
    replay_rec_start();
    EXPECT_EQ(creplay_current, nullptr);
    tick(0, {1.0f, 1.0f, 1.0f});
    EXPECT_FALSE(replay_has_compact());
}

TEST(ReplayTitle, CommentsInSixLanguages) {
    struct row {
        u16 flags;
        u8 course, floor;
        s32 language;
        const char* text;
    };
    const row rows[] = {
        {REPLAY_FLAG_STORY, 2, 4, 0, game_text<"Ｗ．３－５">},
        {0, 1, 12, 5, game_text<"　ふつ１２">},
        {0, 1, 3, 1, "FO.\x82\x52"},
        {0, 1, 3, 3, "AV.\x82\x52"},
        {0, 2, 7, 4, "Es.\x82\x56"},
        {REPLAY_FLAG_EXTRA, 0, 1, 0, game_text<"Ｂ．Ｅｘ．１">},
        {REPLAY_FLAG_EXTRA | REPLAY_FLAG_MASTER, 0, 2, 5, game_text<"　たつ２">},
        {REPLAY_FLAG_MASTER_EXTRA | REPLAY_FLAG_MASTER, 0, 2, 0, game_text<"Ｍ．Ｅｘ．２">},
        {REPLAY_FLAG_STORY, 0, 0, 2, game_text<"－－１－１">}, // the placeholder widens too
        {0, 7, 9, 0, game_text<"９">},                         // no word for another course
    };
    for (const row& r : rows) {
        char out[64];
        replay_title_comment(r.flags, r.course, r.floor, r.language, out, sizeof out);
        EXPECT_STREQ(out, r.text) << "language " << r.language << " floor " << int(r.floor);
    }
}

TEST_F(CreplayRecording, TheSaveBufferStampAndKey) {
    u8 stamp[REPLAY_STAMP_SIZE];
    char key[29];
    replay_free(0);
    mc_date_stamp(stamp);
    EXPECT_STREQ(replay_key_hex(stamp, key), "0000000000000000000000000000");
    u8* buffer = reinterpret_cast<u8*>(1);
    u32 size = 1;
    EXPECT_EQ(replay_title_build(&buffer, &size), nullptr);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);

    mode.flag = 0x8; // extra
    mode.course = 2;
    info.floor = 3;
    player_chara_table[0] = 2;
    replay_rec_start();
    for (s32 n = 0; n < 30; ++n)
        tick(n, {0.0f, 0.0f, f32(n) * 0.5f});
    ball_pool[0].score = 52;
    creplay_set_score_gain();
    replay_rec_finish(1);

    ee_clock_use_virtual(true);
    ee_clock_set(0);
    ee_rtc_time when;
    ASSERT_TRUE(ee_rtc_parse("2009-12-31T23:59:58", &when));
    ee_rtc_set_start(when);
    mc_date_stamp(stamp);
    const u8 expect[REPLAY_STAMP_SIZE] = {2, 2, 3, 2, 331 & 0xff, 331 >> 8, 0, 58, 59, 23, 0, 31, 12, 9};
    EXPECT_EQ(std::memcmp(stamp, expect, sizeof expect), 0);
    EXPECT_STREQ(replay_key_hex(stamp, key), "020203024B01003A3B17001F0C09");
    ASSERT_TRUE(ee_rtc_parse("2001-01-01T00:00:00", &when));
    ee_rtc_set_start(when);
    ee_clock_use_virtual(false);

    ASSERT_NE(replay_title_build(&buffer, &size), nullptr);
    const u32 packed = creplay_packed_size();
    EXPECT_EQ(size, packed + 24);
    // Header space zero but for the comment; the head; the packed replay.
    for (u32 i = 0; i < 36; ++i)
        ASSERT_EQ(buffer[i], 0) << "byte " << i;
    char comment[64] = {};
    replay_title_comment(REPLAY_FLAG_EXTRA, 2, 3, OSGetLanguage(), comment, sizeof comment);
    EXPECT_EQ(std::memcmp(buffer + 36, comment, 64), 0);
    const u8 head[24] = {0, 0, 0, 0, u8(REPLAY_FLAG_EXTRA | REPLAY_FLAG_RATE_50),
                         u8((REPLAY_FLAG_EXTRA | REPLAY_FLAG_RATE_50) >> 8), 331 & 0xff, 331 >> 8, 2, 3, 2, 0, 12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buffer + 100, head, 24), 0);
    std::vector<u8> again(packed);
    creplay_pack(again.data());
    EXPECT_EQ(std::memcmp(buffer + 124, again.data(), packed), 0);
    for (u32 i = 124 + packed; i < mc_card_size(size); ++i)
        ASSERT_EQ(buffer[i], 0) << "byte " << i;
    // The packed part loads back.
    EXPECT_EQ(creplay_load(buffer + 124, packed), 1);
    memcard_rep_buffer_free();
}

} // namespace
