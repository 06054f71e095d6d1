// Sound bank scripts: what a script answers for, and every way a script can
// be wrong stopping the load with the script's name, never a table that
// fails later at an effect start.
#include "sound/CSndScpMgr.h"

#include "core/memory/alloc.h"
#include "core/os/os.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class SndScript : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        system_heap_init();
        parser_.Init(nullptr, 20, 10, 10);
        mgr_.Init(&parser_);
    }
    void TearDown() override {
        mgr_.Release();
        OSFreeArena();
    }
    // As a disc load delivers it: zeros to the end of the sector.
    mxm_unit* load(const std::string& text, u32 length = 2048) {
        text_ = text;
        text_.resize(length, '\0');
        return mgr_.Load(text_.data(), u32(text_.size()), "test.scp");
    }

    CScpParser parser_;
    CSndScpMgr mgr_;
    std::string text_;
};

TEST_F(SndScript, EntriesSayWhereEachIdLives) {
    mxm_unit* t = load("unit 3 100\n// the first sample, once\nmxm 0 0 1 0\nmxm 2 5 -1 1\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(t->base, 100);
    EXPECT_EQ(t->last, 102);
    const struct {
        s32 index, a, b, flag;
    } want[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 5, -1, 1}};
    for (const auto& w : want) {
        const mxm_entry& e = t->entries[w.index];
        EXPECT_EQ(e.a, w.a) << w.index;
        EXPECT_EQ(e.b, w.b) << w.index;
        EXPECT_EQ(e.flag, w.flag) << w.index;
    }
}

TEST_F(SndScript, LaterLinesOverwriteAndTheLastIdMayBe65535) {
    mxm_unit* t = load("unit 2 65534 mxm 1 4 -1 0 mxm 1 0 3 1\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->last, 65535);
    EXPECT_EQ(t->entries[1].a, 0);
    EXPECT_EQ(t->entries[1].b, 3);
    EXPECT_EQ(t->entries[1].flag, 1);
}

TEST_F(SndScript, ALoadWhileATableIsHeldParsesNothing) {
    mxm_unit* t = load("unit 1 0\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(load("unit 5 7\n"), nullptr);
    EXPECT_EQ(mgr_.Table(), t);
    mgr_.Release();
    EXPECT_EQ(mgr_.Table(), nullptr);
    ASSERT_NE(load("unit 5 7\n"), nullptr);
    EXPECT_EQ(mgr_.Table()->base, 7);
}

TEST_F(SndScript, BadScriptsStopNamingTheScript) {
    const struct {
        const char* text;
        const char* says;
        u32 length = 2048; // the file's own length, as the pack's table gives it
    } cases[] = {
        {"", "test.scp is empty", 0},
        {"u", "test.scp: one byte is no sound bank script", 1},
        {"mxm 0 0 1 0", "test.scp: a sound bank script starts with unit"},
        {"", "starts with unit"},
        {"// only a comment", "starts with unit"},
        {"unit 0 100", "unit: count '0'"},
        {"unit 3 -1", "unit: base '-1'"},
        {"unit 3 65534", "runs past sound id 65535"},
        {"unit 3 100 unit 3 100", "a second unit"},
        {"unit 3 100\nmxm 3 0 1 0", "mxm: index '3'"},
        {"unit 3 100\nmxm -1 0 1 0", "mxm: index '-1'"},
        {"unit 3 100\nmxm 0 0 1 2", "loop flag '2'"},
        {"unit 3 100\nmxm 0 0 1 -1", "loop flag '-1'"},
        {"unit 3 100\nmxm 0 0 1 257", "loop flag '257'"},
        {"unit 3 100\nmxm 0 0 1", "mxm without its loop flag"},
        {"unit 3\nmxm 0 0 1 0", "unit without its base"},
        {"unit 3 100\nmxm 0 zero 1 0", "server sound 'zero'"},
        {"unit 3 1x0", "base '1x0'"},
        {"unit 3 100\nmxx 0 0 1 0", "CSndScpMgr.h"},
        // Cut inside its last line: what is left still parses.
        {"unit 500 1000\nmxm 0 0 1 0\nmxm 1 0 2", "test.scp: line 3: mxm without its loop flag"},
        {"unit 500 1000\nmxm 0 0 1 0\nmxm 1 0 2 0", "test.scp: its last line has no line feed"},
        {"unit 500 10", "test.scp: its last line has no line feed", 11},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(load(c.text, c.length), c.says) << c.text;
    // Zeros over a stretch of it: "unit 500 1000" reads as "unit 500 1".
    std::string zeroed = "unit 500 1000\nmxm 0 0 1 0\nmxm 1 0 2 0\n";
    zeroed.replace(10, 8, 8, '\0');
    EXPECT_DEATH(load(zeroed), "test.scp: a zero byte at 10 inside its text");
}

} // namespace
