// The stage select's floor pictures: drawn from a floor's design (its
// pieces in their shades, the start and each goal marked where they stand)
// and on the disc for every floor of every run the stage select lists.
#include "demo_stage_fixture.h"

#include "frontend/course_runs.h"
#include "frontend/preview.h"
#include "frontend/stage_preview.h"
#include "stage/course.h"
#include "stage/stage_floor_maker.h"
#include "stage/stage_preview.h"

#include <cstdlib>
#include <set>

namespace {

constexpr s32 W = STAGE_PREVIEW_WIDTH, H = STAGE_PREVIEW_HEIGHT;

// The colour index of pixel (x, y) of a one-picture ".gct" file.
u8 texel(const std::vector<u8>& file, s32 x, s32 y) {
    const size_t i = size_t(y) * W + size_t(x);
    return u8(file.at(GCT_PALETTE_BYTES + i / 2) >> (i % 2 * 4) & 15);
}

bool floor_colour(u8 c) {
    return c == STAGE_PREVIEW_PLATE || c == STAGE_PREVIEW_PLATE_ALT || c == STAGE_PREVIEW_RAMP ||
           c == STAGE_PREVIEW_RAMP_ALT;
}

// Whether (x, y) lies under a marker: the start's cross or a goal's square.
bool under_marker(const stage_course_floor& f, const stage_preview_view& v, s32 x, s32 y) {
    if (std::abs(x - v.column(f.stage.start.pos[0])) <= 1 &&
        std::abs(y - v.row(f.stage.start.pos[2])) <= 1)
        return true;
    for (const stage_goal& g : f.stage.groups[0].goals)
        if (std::abs(x - v.column(g.pos[0])) <= 2 && std::abs(y - v.row(g.pos[2])) <= 2)
            return true;
    return false;
}

// What the picture must show of the floor: the start's white at its place,
// each goal's kind colour at its place, every piece's middle in a floor
// shade (or a wall, or a marker over it), and the whole floor inside the
// picture.
void expect_shows(const stage_course_floor& f, const std::vector<u8>& file) {
    SCOPED_TRACE("stage " + std::to_string(f.id));
    ASSERT_EQ(file.size(), gct_picture_bytes(W, H));
    const stage_preview_view v = stage_preview_view_of(f);
    const auto inside = [](s32 x, s32 y) { return x >= 0 && x < W && y >= 0 && y < H; };
    const s32 sx = v.column(f.stage.start.pos[0]), sy = v.row(f.stage.start.pos[2]);
    ASSERT_TRUE(inside(sx, sy));
    EXPECT_EQ(texel(file, sx, sy), STAGE_PREVIEW_START);
    // The goals' marks are drawn last: only another goal's frame may cover one.
    const auto& goals = f.stage.groups[0].goals;
    for (size_t i = 0; i < goals.size(); ++i) {
        const s32 gx = v.column(goals[i].pos[0]), gy = v.row(goals[i].pos[2]);
        ASSERT_TRUE(inside(gx, gy)) << "goal " << i;
        bool crowded = false;
        for (size_t j = i + 1; j < goals.size(); ++j)
            crowded |= std::abs(v.column(goals[j].pos[0]) - gx) <= 2 &&
                       std::abs(v.row(goals[j].pos[2]) - gy) <= 2;
        if (!crowded) {
            EXPECT_EQ(texel(file, gx, gy), STAGE_PREVIEW_GOAL_BLUE + goals[i].kind) << "goal " << i;
        }
    }
    for (const stage_course_piece& p : f.pieces) {
        for (f32 x : {p.x0, p.x1})
            for (f32 z : {p.z0, p.z1})
                EXPECT_TRUE(inside(v.column(x) - (x == p.x1), v.row(z) - (z == p.z1)))
                    << "piece corner " << x << ", " << z;
        const s32 mx = v.column((p.x0 + p.x1) / 2), my = v.row((p.z0 + p.z1) / 2);
        if (under_marker(f, v, mx, my)) continue;
        const u8 c = texel(file, mx, my);
        EXPECT_TRUE(floor_colour(c) || c == STAGE_PREVIEW_WALL)
            << "piece at " << p.x0 << ", " << p.z0 << " shows colour " << int(c);
    }
}

} // namespace

// A made-up floor whose every pixel is known: a plate, a ramp beyond it
// and a bridge narrower than a pixel beyond that, a red goal at the far end.
TEST(StagePreviewPicture, ShowsThePiecesInTheirShadesAndTheGoalWhereItStands) {
    stage_floor_maker m(901, "test", 4.0f, 0.0f);
    m.piece(-5, -5, 5, 5, 0, 0);            // the plate round the start
    m.piece(-5, -25, 5, -5, -4, 0);         // a ramp down towards the goal
    m.piece(-0.2f, -45, 0.2f, -25, -4, -4); // a bridge 0.4 wide
    m.piece(-5, -55, 5, -45, -4, -4);       // the goal's plate
    m.goal_of(2, -4, -52, 0, 2);
    const stage_course_floor f = m.done();
    const std::vector<u8> file = stage_preview_file(f);
    expect_shows(f, file);
    const stage_preview_view v = stage_preview_view_of(f);
    // The floor runs 60 units from z -55 to 5 over the picture's height less
    // its margins; the goal's side is up.
    EXPECT_NEAR(v.scale, (H - 6) / 60.0f, 1e-5f);
    EXPECT_LT(v.row(-52), v.row(4));
    EXPECT_EQ(texel(file, v.column(2), v.row(-52)), STAGE_PREVIEW_GOAL_RED);
    EXPECT_EQ(texel(file, v.column(0), v.row(-15)), STAGE_PREVIEW_RAMP_ALT);
    EXPECT_EQ(texel(file, v.column(-3), v.row(0)), STAGE_PREVIEW_PLATE);
    // The narrow bridge keeps a pixel's width all along.
    for (f32 z = -44; z < -26; z += 1)
        EXPECT_TRUE(floor_colour(texel(file, v.column(0), v.row(z)))) << z;
    // Beside the bridge, and in the picture's corners: the sky.
    EXPECT_EQ(texel(file, v.column(-4), v.row(-35)), STAGE_PREVIEW_SKY);
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
        EXPECT_EQ(texel(file, x, y), STAGE_PREVIEW_SKY);
    // Sixteen colours at most, the unused ones zero, and the file names its
    // image in its trailer: two floors differ.
    stage_floor_maker other(902, "other", 4.0f, 0.0f);
    other.piece(-5, -5, 5, 5, 0, 0);
    other.goal(-3, 0);
    EXPECT_NE(stage_preview_file(other.done()), file);
}

// The stage packs as the disc has them, with the gallery's floors, which
// some runs play.
class StagePreview : public DemoStageTest {
  protected:
    void add_content(mkdisc_desc* d) override {
        static const std::vector<mkdisc_pack> packs = [] {
            mkdisc_desc stages;
            mkdisc_add_stage_content(&stages);
            mkdisc_add_background_content(&stages);
            return stages.packs;
        }();
        d->packs.insert(d->packs.end(), packs.begin(), packs.end());
    }
};

// The design a floor of the disc is made from: a gallery floor plays the
// first course floor's.
stage_course_floor design_of(s32 id) {
    return stage_course_make(stage_gallery_floor(id) ? stage_course_ids[0] : id);
}

// Every floor of every run (the Ultimate course's too) has its picture in
// the stage pack, the picture of its own design.
TEST_F(StagePreview, EveryRunsFloorsHaveTheirPictureOnTheDisc) {
    std::set<s32> ids;
    for (s32 r = 0; r < COURSE_RUNS; ++r) {
        const course_run_row& run = course_runs[r];
        const s32 floors = course_floor_count(run.difficulty, run.flags);
        EXPECT_GT(floors, 0) << "run " << r;
        for (s32 n = 1; n <= floors; ++n)
            ids.insert(course_script_floor_id(run.difficulty, n, run.flags));
    }
    EXPECT_GT(ids.size(), 100u);
    for (s32 id : ids) {
        char path[32];
        stage_preview_path(path, sizeof path, id);
        DVDEmuFileInfo file;
        DVDEmuFileInfoReset(&file);
        ASSERT_TRUE(DVDEmuOpen(path, &file)) << path;
        const s32 length = DVDEmuGetLength(&file);
        std::vector<u8> bytes((size_t(length) + 31) & ~size_t(31));
        ASSERT_EQ(DVDEmuRead(&file, bytes.data(), s32(bytes.size()), 0), s32(bytes.size()));
        DVDEmuClose(&file);
        bytes.resize(size_t(length));
        expect_shows(design_of(id), bytes);
    }
}
