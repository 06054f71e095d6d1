// The records a stage file keeps and no game code reads (the floor's design
// at +104, the group labels at +112, the routes at +120): relocated to what
// the writer put there, and every count and address of them checked against
// the file's bytes, a damaged one refused naming the record and the offset.
#include "stage/stage_course.h"
#include "stage/stage_features.h"
#include "stage/stage_fixture.h"
#include "support/file_bytes.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using test_support::get32;
using test_support::set32;

class StcoliDesignTest : public test_support::stage_heap_test {
  protected:
    stagedef* load(const std::vector<u8>& image) { return relocate(image); }
};

// The full fixture with its design: plates in groups 0 and 2, a wall in
// group 0, none of either in group 1; a second goal, so that the two routes
// part.
StageBuilder stage_with_design() {
    StageBuilder s = test_support::stage_full();
    s.groups[2].goals.push_back({{4, 0, 0}, {0, 0, 0}, 1, 0});
    s.has_design = true;
    s.design_plates = {
        {-6, -10, 6, 10, 0, 0, 2}, {-6, -10, 6, 10, 0, 0, 0}, {-6, -18, 6, -10, 2, 0, 0}};
    s.design_walls = {{6, 10, 6, -18, 0, 2, 0}};
    return s;
}

const stage_design_piece* design_run(const stage_list<u8>& l) {
    return reinterpret_cast<const stage_design_piece*>(l.items.get());
}

TEST_F(StcoliDesignTest, TheDesignRecordsLeadToWhatTheFloorWasMadeOf) {
    const StageBuilder b = stage_with_design();
    stagedef* d = load(b.image());
    ASSERT_NE(d->aux_a.get(), nullptr);
    const stage_aux_a& a = *d->aux_a;
    // The plates in group order, each group's run a window into them.
    ASSERT_EQ(a.lists[0].count, 3u);
    EXPECT_EQ(design_run(a.lists[0])[0].group, 0u);
    EXPECT_EQ(design_run(a.lists[0])[1].y0, 2.0f);
    EXPECT_EQ(design_run(a.lists[0])[2].group, 2u);
    ASSERT_EQ(a.lists[1].count, 1u);
    EXPECT_EQ(design_run(a.lists[1])[0].y1, 2.0f);
    ASSERT_EQ(a.lists[3].count, 3u);
    const auto* rows = reinterpret_cast<const stage_aux_a_row*>(a.lists[3].items.get());
    EXPECT_EQ(rows[0].lists[0].count, 2u);
    EXPECT_EQ(design_run(rows[0].lists[0]), design_run(a.lists[0]));
    EXPECT_EQ(rows[0].lists[1].count, 1u);
    EXPECT_EQ(design_run(rows[0].lists[1]), design_run(a.lists[1]));
    EXPECT_EQ(rows[1].lists[0].count, 0u);
    EXPECT_EQ(rows[1].lists[0].items.get(), nullptr);
    EXPECT_EQ(design_run(rows[2].lists[0]), design_run(a.lists[0]) + 2);
    // Each row's third list is its group's triangles.
    for (u32 g = 0; g < 2; ++g) {
        EXPECT_EQ(static_cast<void*>(rows[g].lists[2].items.get()),
                  static_cast<void*>(d->groups[g].tris.get()));
    }
    EXPECT_EQ(rows[1].lists[2].count, 1u);
    EXPECT_EQ(rows[2].lists[2].count, 0u);
    // The labels: the model drawn in the group's frame, or the group's number.
    ASSERT_EQ(d->unread112.count, 3u);
    const char* const names[3] = {"demo_plate", "group 1", "demo_plate"};
    for (u32 g = 0; g < 3; ++g) {
        const u32* label = &d->unread112.items[3 * g];
        EXPECT_STREQ(reinterpret_cast<const ptr32<const char>*>(label)->get(), names[g]);
        EXPECT_EQ(label[1], g);
        EXPECT_EQ(label[2], b.groups[g].tris.size());
    }
    // The routes end on the first and the last goal, heading towards it.
    ASSERT_NE(d->aux_b.get(), nullptr);
    const group_anim* first = d->aux_b->anim_a.get();
    const group_anim* last = d->aux_b->anim_b.get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    for (s32 k = 0; k < 3; ++k) {
        EXPECT_EQ(first->pos[k].keys[0].value, d->start->pos[k]);
        EXPECT_EQ(first->pos[k].keys[1].value, d->goals.items[0].pos[k]);
        EXPECT_EQ(last->pos[k].keys[1].value, d->goals.items[1].pos[k]);
    }
    EXPECT_EQ(first->rot[1].keys[0].value, 0.0f); // straight down -z
    EXPECT_NEAR(last->rot[1].keys[0].value, -std::atan2(4.0f, 8.0f) * 180 / f32(M_PI), 1e-3);
    EXPECT_EQ(first->rot[0].keys.get(), nullptr);
}

struct design_damage {
    const char* what;
    std::function<void(std::vector<u8>&)> apply;
    const char* message;
};

TEST_F(StcoliDesignTest, ADamagedCountOrAddressStopsNamingTheRecordAndOffset) {
    const auto aux_a = [](const std::vector<u8>& f) { return get32(f, 104); };
    const auto rows = [&](const std::vector<u8>& f) { return get32(f, aux_a(f) + 28); };
    const auto labels = [](const std::vector<u8>& f) { return get32(f, 116); };
    const auto aux_b = [](const std::vector<u8>& f) { return get32(f, 120); };
    const auto size = [](const std::vector<u8>& f) { return u32(f.size()); };
    const design_damage table[] = {
        {"record +104 past the end", [&](auto& f) { set32(f, 104, size(f) - 8); },
         "stage: record \\+104 at offset [0-9]+ \\(104 bytes\\) runs past the end"},
        {"more plates than bytes", [&](auto& f) { set32(f, aux_a(f), size(f)); },
         "record \\+104: list 0 at offset [0-9]+ \\([0-9]+ bytes\\) runs past the end"},
        {"a list's address past the end", [&](auto& f) { set32(f, aux_a(f) + 12, size(f) + 4); },
         "record \\+104: list 1 at offset [0-9]+ \\(1 bytes\\) runs past the end"},
        {"records without an address", [&](auto& f) { set32(f, aux_a(f) + 40, 3); },
         "record \\+104: list 5: 3 records but no address"},
        {"rows without an address", [&](auto& f) { set32(f, aux_a(f) + 28, 0); },
         "record \\+104: rows: 3 records but no address"},
        // 24-byte rows counted in 64 bits: no count wraps round to a fit.
        {"a count of rows that would wrap", [&](auto& f) { set32(f, aux_a(f) + 24, 0xffffffff); },
         "record \\+104: rows at offset [0-9]+ \\(103079215080 bytes\\) runs past the end"},
        {"rows lying on the stage table", [&](auto& f) { set32(f, aux_a(f) + 28, 8); },
         "record \\+104: rows at offset 8 \\(72 bytes\\) overlaps another part"},
        {"a row counting more triangles than bytes",
         [&](auto& f) { set32(f, rows(f) + 24 + 16, 0x7fffffff); },
         "record \\+104: row 1 list 2 at offset [0-9]+ \\(2147483647 bytes\\) runs past the end"},
        {"a row's list without an address", [&](auto& f) { set32(f, rows(f) + 48 + 4, 0); },
         "record \\+104: row 2 list 0: 1 records but no address"},
        {"more labels than bytes", [](auto& f) { set32(f, 112, 0x20000000); },
         "stage: list \\+112 at offset [0-9]+ \\(6442450944 bytes\\) runs past the end"},
        {"labels without an address", [](auto& f) { set32(f, 116, 0); },
         "stage: list \\+112: 3 records but no address"},
        {"a label's name at the file's end", [&](auto& f) { set32(f, labels(f) + 12, size(f)); },
         "stage: list \\+112 record 1 at offset [0-9]+ \\(1 bytes\\) runs past the end"},
        {"record +120 past the end", [&](auto& f) { set32(f, 120, size(f) - 4); },
         "stage: record \\+120 at offset [0-9]+ \\(20 bytes\\) runs past the end"},
        {"both routes one record",
         [&](auto& f) { set32(f, aux_b(f) + 16, get32(f, aux_b(f) + 12)); },
         "record \\+120: second curves at offset [0-9]+ \\(48 bytes\\) overlaps another part"},
        {"a route's keys counted past the end",
         [&](auto& f) { set32(f, get32(f, aux_b(f) + 12) + 24, 0x10000000); },
         "record \\+120: animation keys at offset [0-9]+ \\(5368709120 bytes\\) runs past the end"},
    };
    const std::vector<u8> good = stage_with_design().image();
    for (const design_damage& d : table) {
        SCOPED_TRACE(d.what);
        std::vector<u8> image = good;
        d.apply(image);
        EXPECT_EXIT(load(image), testing::ExitedWithCode(1),
                    std::string("STAGE001.lz: .*") + d.message);
    }
}

// The disc's floors keep their design: a course floor with a moving group,
// and the features floor, whose features are added after it is made.
TEST_F(StcoliDesignTest, ADiscFloorKeepsEveryPieceOfItsDesign) {
    for (s32 id : {stage_beginner_ids[3], STAGE_FEATURES_FLOOR_ID}) {
        SCOPED_TRACE(id);
        stage_course_floor f = stage_course_make(id);
        stage_course_keep_design(&f);
        stagedef* d = load(f.stage.image());
        ASSERT_NE(d->aux_a.get(), nullptr);
        const stage_aux_a& a = *d->aux_a;
        EXPECT_EQ(a.lists[0].count, f.pieces.size());
        EXPECT_EQ(a.lists[1].count, f.walls.size());
        ASSERT_EQ(a.lists[3].count, d->group_count);
        const auto* rows = reinterpret_cast<const stage_aux_a_row*>(a.lists[3].items.get());
        u32 plates = 0;
        for (u32 g = 0; g < d->group_count; ++g) {
            plates += rows[g].lists[0].count;
            EXPECT_EQ(rows[g].lists[2].count, f.stage.groups[g].tris.size());
        }
        EXPECT_EQ(plates, f.pieces.size());
        EXPECT_EQ(d->unread112.count, d->group_count);
        ASSERT_NE(d->aux_b.get(), nullptr);
        EXPECT_NE(d->aux_b->anim_a.get(), nullptr);
    }
}

} // namespace
