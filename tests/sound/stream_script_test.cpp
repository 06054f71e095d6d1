// The stream script against its pack's file list: the loop flags it gives,
// and every way a script can disagree with its pack stopping the program
// with the script's name.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "scp/stm_scp_writer.h"
#include "sound/CStmScpMgrX.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class StreamScript : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        system_heap_init();
        parser_ = UtilNewInSystemHeap<CScpParser>();
        parser_->Init(nullptr, 32, 5, 10);
        reader_ = UtilNewInSystemHeap<CStmScpMgrX>();
        reader_->Init(parser_);
        pack_.count = 3;
        pack_.names = names_;
        std::strcpy(pack_.name, "sndstm\\");
        std::strcpy(names_[0], "a.adx");
        std::strcpy(names_[1], "b.adx");
        std::strcpy(names_[2], "c.adx");
        reader_->BindPack(&pack_, "stmx.scp");
    }
    void TearDown() override { OSFreeArena(); }

    u8* load(const std::string& text) {
        reader_->ClearTable();
        return reader_->Load(text.c_str(), u32(text.size()));
    }

    CScpParser* parser_ = nullptr;
    CStmScpMgrX* reader_ = nullptr;
    FilePack pack_{};
    char names_[3][DVD_NAME_SIZE] = {};
};

TEST_F(StreamScript, GivesOneFlagPerFileInPackOrder) {
    testing::internal::CaptureStderr();
    const u8* flags = load("#FileNum 3\n#Stm 1 a.adx\n// b plays once\n#Stm 0 b.adx\n");
    // A script short of its files has most likely lost its end: it is said.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kovir: warning: stmx.scp: 2 #Stm lines for the 3 files of sndstm; c.adx and the "
              "files after it play once\n");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 0); // after the last line
    // The table is held until the caller takes it.
    const std::string again = "#FileNum 3\n";
    EXPECT_EQ(reader_->Load(again.c_str(), u32(again.size())), nullptr);
    // Sector padding after the text is no token.
    std::string padded = "#FileNum 3 #Stm 0 a.adx #Stm 1 b.adx #Stm 1 c.adx";
    padded.append(64, '\0');
    flags = load(padded);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[2], 1);
}

TEST_F(StreamScript, ADisagreementWithThePackStops) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"#Stm 1 a.adx", "starts with #FileNum"},
        {"", "starts with #FileNum"},
        {"#FileNum 2 #Stm 1 a.adx", "holds 3 files"},
        {"#FileNum x", "holds 3 files"},
        {"#FileNum 3 #Stm 1 b.adx", "file 0 is 'a.adx'"},
        {"#FileNum 3 #Stm 1 a.adx #Stm 0 c.adx", "file 1 is 'b.adx'"},
        {"#FileNum 3 #Stm 2 a.adx", "neither 0 nor 1"},
        {"#FileNum 3 #Stm -1 a.adx", "neither 0 nor 1"},
        {"#FileNum 3 #Stm one a.adx", "neither 0 nor 1"},
        {"#FileNum 3 #Stm 1 a.adx #Stm 1 b.adx #Stm 1 c.adx #Stm 1 c.adx", "more #Stm lines"},
        {"#FileNum 3 #Stm 1", "lacks an argument"},
        {"#FileNum 3 #FileNum 3", "a second #FileNum"},
        {"#FileNum 3 #Loop 1 a.adx", "is no keyword"},
        {"#FileNum 3 #Stm 1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.adx", ""}, // too long a word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        if (text.size() < 2) text.append(2, '\0');
        EXPECT_DEATH(load(text), std::string("stmx.scp.*") + c.says);
    }
}

// The writer lists a pack's files in pack order whatever order it is given,
// and refuses what the pack's own list would.
TEST(StreamScriptWriter, WritesPackOrderAndRefusesBadNames) {
    std::string text, why;
    ASSERT_TRUE(stm_scp_build("t", {{"c.adx", true}, {"a.adx", false}}, &text, &why)) << why;
    EXPECT_EQ(text, "#FileNum 2\n#Stm 0 a.adx\n#Stm 1 c.adx\n");
    EXPECT_FALSE(stm_scp_build("t", {{"a b.adx", true}}, &text, &why));
    EXPECT_FALSE(stm_scp_build("t", {{"a.adx", true}, {"a.adx", false}}, &text, &why));
    EXPECT_FALSE(stm_scp_build("t", {}, &text, &why));
}

} // namespace
