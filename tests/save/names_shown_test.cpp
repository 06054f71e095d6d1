// Names the program did not choose (a folder or file on the card, the card
// folder given on the command line, a file asked of the disc) printed by
// every road that prints one: each is shown with its control bytes and the
// bytes that are no whole character as "\xNN", so that no name ends a line,
// forges one of the program's own lines or moves the terminal.
#include "core/disc/MusyXEmuFile.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/stop/ee_fatal.h"
#include "save/card_rig.h"

#include <functional>
#include <map>

namespace {

// A line feed, then a line as the card trace writes it, an escape that
// clears the screen, a byte that is no UTF-8, a C1 control character, and
// the characters that turn the text around them ("txt.exe" shown
// "exe.txt"): each override, embedding, isolate and mark, at both ends of
// their ranges.
const std::string NAME =
    "p\nkovir: tick 999 card end result 0 has-result 1 crc FORGED\x1b[2J\xff\xc2\x9b"
    "\xe2\x80\xae"
    "exe.txt"
    "\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f"
    "\xd8\x9c";
const std::string SHOWN =
    "p\\x0akovir: tick 999 card end result 0 has-result 1 crc FORGED\\x1b[2J\\xff\\xc2\\x9b"
    "\\xe2\\x80\\xaeexe.txt\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9\\xe2\\x80\\x8e"
    "\\xe2\\x80\\x8f\\xd8\\x9c";

// What a road wrote holds the name as shown, and nothing but printable
// ASCII on lines of the program's own.
void expect_shown(const std::string& said) {
    EXPECT_NE(said.find(SHOWN), std::string::npos) << said;
    for (char c : said)
        if (c != '\n') {
            ASSERT_TRUE(u8(c) >= 0x20 && u8(c) < 0x7f) << said;
        }
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.rfind("kovir: tick", 0), 0u) << line;
}

class NamesShown : public CardJobs {
  protected:
    // The card root under a folder of that name, as --card may give it.
    void SetUp() override {
        CardJobs::SetUp();
        card_root = root->path() / NAME;
        card = card_root / "card0";
        make_card(8192);
    }
    void mount_named() {
        mc_lib_mount_root(card_root.string());
        memcard_init();
        mc_req_reset(mc_req());
    }
    // Runs the job to its end, answering each question the job stands on
    // with its keys (pressed in turn, a tick each), whichever way it goes.
    bool answer(const std::map<s32, std::string>& keys) {
        size_t k = 0;
        s32 step = -1;
        for (s32 tick = 0; tick < 4000; ++tick) {
            const mc_state& s = mc_card_state;
            if (s.step != step) k = 0;
            step = s.step;
            const bool latched = s.title_msg == MC_MSG_NONE && (s.ui_flags & MC_UI_LATCHED);
            press(0);
            const auto at = keys.find(s.step);
            if (at != keys.end() && !latched) {
                const char c = at->second[k++ % at->second.size()];
                press(c == 'L' ? PAD_BTN_LEFT : c == 'A' ? PAD_BTN_A : PAD_BTN_B);
            }
            memcard_update();
            if (!memcard_is_busy()) return true;
        }
        return false;
    }
    fs::path card_root;
};

TEST_F(NamesShown, EveryRoadShowsANameAsItsBytesAndForgesNoLine) {
    const struct {
        const char* road;
        std::function<void()> run;
    } rows[] = {
        // Yes over a save whose folder holds a folder of the name: the card
        // says what is in the way.
        {"a save over a folder",
         [this] {
             memcard_save s;
             s.data = image_bytes(6);
             s.damage = MEMCARD_NO_ICON_SYS;
             put(s);
             fs::create_directory(card / mc_file_table[MC_KIND_SYSTEM].dir / NAME);
             mount_named();
             start_save(MC_KIND_SYSTEM, 0);
             testing::internal::CaptureStderr();
             EXPECT_TRUE(answer({{15, "LA"}, {34, "B"}}));
         }},
        // A replay's delete refused by a file of the name in its folder.
        {"a replay delete",
         [this] {
             memcard_save s;
             s.kind = MC_KIND_REPLAY;
             s.dir = std::string(MC_DIR_PREFIX) + "00000001";
             s.rep_key = "0102030405060708090A0B0C0D0E";
             s.data = std::vector<u8>(3000, 0x33);
             const std::string dir = put(s);
             std::ofstream(card / dir / NAME) << "not the game's";
             mount_named();
             mc_request r{};
             r.kind = MC_KIND_REPLAY;
             r.dir = dir.c_str();
             memcard_start(MEMCARD_DELETE, 0, &r);
             testing::internal::CaptureStderr();
             EXPECT_TRUE(answer({{12, "A"}}));
         }},
        // The mount's notes: a save whose record is no file.
        {"the mount's notes",
         [this] {
             memcard_save s;
             s.data = image_bytes(6);
             const std::string dir = put(s);
             fs::remove(card / dir / ".kovir-dir");
             fs::create_directory(card / dir / ".kovir-dir");
             testing::internal::CaptureStderr();
             mount_named();
         }},
        // A disc file of the name (after the disc's device, so that its
        // colon is a name's) that the sound's reader cannot open: the
        // warning quotes the disc's words.
        {"a disc warning",
         [] {
             alignas(64) static u8 buffer[256];
             testing::internal::CaptureStderr();
             EXPECT_EQ(mxeLoadFile(("cdrom0:KOVIR/" + NAME).c_str(), buffer, 0), nullptr);
         }},
        {"a fault of the disc",
         [] {
             testing::internal::CaptureStderr();
             disc_report_fault("'" + NAME + "' vanished");
         }},
        {"a damaged file's warning",
         [] {
             testing::internal::CaptureStderr();
             ee_warning("%s: its table gives file 3 (%s) no bytes", NAME.c_str(), NAME.c_str());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.road);
        TearDown();
        SetUp();
        row.run();
        expect_shown(testing::internal::GetCapturedStderr());
    }
}

// A stop on a disc file of the name is one line.
TEST_F(NamesShown, AFatalLineShowsTheNameOnItsOneLine) {
    std::string shown; // as a regular expression matches it
    for (char c : SHOWN)
        shown += std::string(c == '\\' || c == '[' ? "\\" : "") + c;
    EXPECT_EXIT(mxeLoadAfsPartition(1, ("cdrom0:KOVIR/" + NAME).c_str(), 1, 0),
                testing::ExitedWithCode(1),
                "^kovir: fatal: the archive cdrom0:KOVIR/" + shown + " cannot be opened: 'KOVIR/" +
                    shown + "' is not on the disc\n$");
}

} // namespace
