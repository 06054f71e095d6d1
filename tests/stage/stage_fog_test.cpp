// Stage fog by background type, the renderers' fog switches, key tables,
// and stage names read from the disc (a language with fewer lines, a last
// line without its line feed, the whole file with line offsets).
#include "background/background.h"
#include "render/model_disp.h"
#include "render/nl_state.h"
#include "stage/stage_fog.h"
#include "support/dvd_rig.h"

#include <cstring>
#include <string>

namespace {

TEST(StageFog, TheBackgroundTypeChoosesTheRow) {
    bg_type = 8;
    stage_fog_select();
    EXPECT_EQ(fog_state.on, 1);
    EXPECT_EQ(fog_state.type, 5);
    EXPECT_EQ(fog_state.start, 150.0f);
    EXPECT_EQ(fog_state.end, 1880.0f);
    EXPECT_EQ(fog_state.red, 236);
    EXPECT_EQ(fog_state.green, 250);
    EXPECT_EQ(fog_state.blue, 255);
    bg_type = 23;
    stage_fog_select();
    EXPECT_EQ(fog_state.end, 10000.0f);
    EXPECT_EQ(fog_state.blue, 15);
    for (s16 type : {3, -1, 42}) {
        bg_type = type;
        stage_fog_select();
        EXPECT_EQ(fog_state.on, 0) << type;
        EXPECT_EQ(fog_state.type, 5);
        EXPECT_EQ(fog_state.start, 0.0f);
        EXPECT_EQ(fog_state.end, 100.0f);
        EXPECT_EQ(fog_state.red + fog_state.green + fog_state.blue, 0);
    }
    // Type 0's row has no depth between start and end: no fog, rather than
    // everything in the row's black.
    bg_type = 0;
    stage_fog_select();
    EXPECT_EQ(fog_state.on, 0);
    fog_apply();
    EXPECT_EQ(model_disp.fog_enable, 0);
    EXPECT_EQ(nl_state.fog.enable, 0);
    bg_type = -1;
}

TEST(StageFog, ApplyHandsTheSettingToBothRenderers) {
    bg_type = 17;
    stage_fog_select();
    fog_apply();
    EXPECT_EQ(model_disp.fog_enable, 1);
    EXPECT_EQ(model_disp.fog_type, 2);
    EXPECT_EQ(model_disp.fog_start, 2000.0f);
    EXPECT_EQ(model_disp.fog_end, 4000.0f);
    EXPECT_EQ(model_disp.fog_colour[0], 139);
    EXPECT_EQ(nl_state.fog.enable, 1);
    EXPECT_EQ(nl_state.fog.type, 2);
    EXPECT_EQ(nl_state.fog.start, 2000.0f);
    EXPECT_EQ(nl_state.fog.end, 4000.0f);
    EXPECT_EQ(nl_state.fog.colour[0], 139);
    fog_enable(0);
    EXPECT_EQ(model_disp.fog_enable, 0);
    EXPECT_EQ(nl_state.fog.enable, 0);
    EXPECT_EQ(fog_state.on, 1);
    fog_enable_stored();
    EXPECT_EQ(nl_state.fog.enable, 1);
    bg_type = -1;
    stage_fog_select();
    fog_apply();
    EXPECT_EQ(model_disp.fog_enable, 0);
}

TEST(KeyframeLookup, RowsSlopesAndEnds) {
    const keyframe_row flat[] = {{0, 10, 0, 0}, {10, 20, 0, 0}, {20, 0, 0, 0}, {65535, 0, 0, 0}};
    EXPECT_EQ(keyframe_lookup(flat, -5), 10.0f);
    EXPECT_EQ(keyframe_lookup(flat, 0), 10.0f);
    EXPECT_EQ(keyframe_lookup(flat, 10), 20.0f);
    EXPECT_EQ(keyframe_lookup(flat, 20), 0.0f);
    EXPECT_FLOAT_EQ(keyframe_lookup(flat, 5), 15.0f);
    // Past the end the last two rows carry on: t = 2 on the span 10..20.
    EXPECT_FLOAT_EQ(keyframe_lookup(flat, 30), 20.0f * 5 + 0.0f * -4);
    // Slopes per frame: a straight line stays straight.
    const keyframe_row line[] = {{0, 0, 1, 1}, {10, 10, 1, 1}, {65535, 0, 0, 0}};
    for (f32 f : {0.5f, 2.5f, 7.25f})
        EXPECT_NEAR(keyframe_lookup(line, f), f, 1e-5);
    const keyframe_row one[] = {{4, 3, 0, 0}, {65535, 0, 0, 0}};
    EXPECT_EQ(keyframe_lookup(one, 9), 3.0f);
}

std::vector<u8> text(const std::string& s) {
    return {s.begin(), s.end()};
}

class StageNameTest : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        // English: three lines, the last one without its line feed and
        // ending exactly at the end of the file's only sector.
        std::string usa = "Zero\nSeven77\n";
        usa += std::string(2048 - usa.size() - 1, 'x');
        usa += "Z";
        mkdisc_desc d;
        d.packs.push_back({"stgname",
                           {{"usa.str", text(usa)},
                            {"ger.str", text("Null\n")},
                            {"spa.str", text(std::string("Ce\0ro\nUno\n", 10))}}});
        // The disc's stages: 0 and 1 (a file without a line for one is short).
        d.packs.push_back({"stage", {{"STAGE000.lz", text("0")}, {"STAGE001.lz", text("1")}}});
        boot(d);
        OSSetCurrentHeap(SystemHeap);
    }
    std::string read(s32 id, s32 size = 128) {
        char buf[2100];
        return stage_name_read(id, buf, size);
    }
};

TEST_F(StageNameTest, LinesBySizeAndLanguage) {
    // Names past the end of a file read empty, and the file is named once;
    // a last line without its line feed is named as a cut.
    testing::internal::CaptureStderr();
    stage_name_init(0);
    EXPECT_EQ(read(0), "Zero");
    EXPECT_EQ(read(1), "Seven77");
    EXPECT_EQ(read(1, 4), "Sev");
    EXPECT_EQ(read(1, 1), "");
    std::string last = read(2, 2100);
    EXPECT_EQ(last.size(), 2048u - 13);
    EXPECT_EQ(last.back(), 'Z');
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kovir: stgname/usa.str: the last line has no line feed: the file is cut "
                    "short\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(3), "");
    EXPECT_EQ(read(999), "");
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kovir: stgname/usa.str: no line for stage 3: the file ends before it (2048 "
                    "bytes); its name is left empty\n");
    // A language with fewer lines than the disc has stages: said as it is
    // opened (a file cut after a whole line reads well), and the rest read
    // empty.
    testing::internal::CaptureStderr();
    stage_name_init(1);
    EXPECT_EQ(read(0), "Null");
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kovir: warning: stgname/ger.str: no line for stage 1, which the disc holds: "
                    "the file ends before it (5 bytes); the names past its end are left empty\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(1), "");
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");
    // A language without a file keeps the open one.
    EXPECT_EQ(stage_name_open(-1), 0);
    stage_name_init(2);
    EXPECT_EQ(read(0), "Null");
}

// A zero written over a line ends it there (as a padded file's end does):
// the names after it read a line late, and that is said as the file opens.
TEST_F(StageNameTest, AZeroInsideTheTextIsToldAsTheFileOpens) {
    testing::internal::CaptureStderr();
    stage_name_init(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kovir: warning: stgname/spa.str: a zero byte at 2 inside its text ends a line "
              "there: the names after it are read a line late\n");
    EXPECT_EQ(read(0), "Ce");
    EXPECT_EQ(read(1), "ro");
    // The undamaged files open without a word about zeros.
    testing::internal::CaptureStderr();
    stage_name_init(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("zero byte"), std::string::npos);
}

TEST_F(StageNameTest, LoadAllKeepsOffsetsToNulEndedLines) {
    stage_name_init(0);
    std::vector<u8> buffer(stage_name_load_size(), 0xcc);
    EXPECT_EQ(stage_name_load_all(buffer.data()), 1);
    EXPECT_STREQ(stage_name_line(buffer.data(), 0), "Zero");
    EXPECT_STREQ(stage_name_line(buffer.data(), 1), "Seven77");
    std::string last = stage_name_line(buffer.data(), 2);
    EXPECT_EQ(last.size(), 2048u - 13);
    EXPECT_EQ(last.back(), 'Z');
    EXPECT_STREQ(stage_name_line(buffer.data(), 500), "");
    u32 offset;
    std::memcpy(&offset, buffer.data() + 4, 4);
    EXPECT_EQ(offset, STAGE_NAME_INDEX_BYTES + 5);
}

} // namespace
