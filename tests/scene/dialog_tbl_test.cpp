// Dialog tables: the language file or the English one, lookups by key and
// index, and damaged files refused whole with the file named.
#include "dialog/dialog_writer.h"
#include "platform/ee/ee_config.h"
#include "scene/dialog_tbl.h"
#include "support/dvd_rig.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds three records. b and c start as copies of a, so c keeps a's key "123" and the table holds
// one duplicate key. The tag leads every text, which lets a test tell from a line which image it
// was read from.
std::vector<dialog_record_desc> lines(const char* tag) {
    dialog_record_desc a;
    a.key = "123";
    a.text = std::string(tag) + " first";
    dialog_record_desc b = a;
    b.key = "124";
    b.text = std::string(tag) + " second";
    dialog_record_desc c = a;
    c.text = std::string(tag) + " again"; // the same key as a, later
    return {a, b, c};
}

class DialogTableTest : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        OSSetCurrentHeap(SystemHeap);
    }
    // first_text leaves its last language set in the global configuration, so the language goes
    // back to 0 before the next test can see it.
    void TearDown() override {
        ee_config_set_language(0);
        dvd_rig::TearDown();
    }
    // Each file's lines are tagged with its own name, so the first text read from scn1a.bin is
    // "scn1a.bin first". Files left out of names are absent from the disc, which is how the
    // fallback is provoked.
    void boot_with(const std::vector<std::string>& names) {
        mkdisc_desc desc;
        mkdisc_pack pack{"dlg", {}};
        for (const std::string& n : names) pack.files.push_back({n, dialog_table_write(lines(n.c_str()))});
        desc.packs.push_back(std::move(pack));
        boot(desc);
    }
    // Loads a category in a language and returns its first line, or "(none)" when the table has no
    // index 0. The text is copied into a string before the free, as the record belongs to the
    // table.
    std::string first_text(s32 category, s32 language) {
        ee_config_set_language(language);
        dialog_table* t = dialog_tbl_load(category);
        const dialog_record* r = dialog_tbl_get(t, 0);
        std::string text = r ? r->text.get() : "(none)";
        dialog_tbl_free(t);
        return text;
    }
};

TEST_F(DialogTableTest, TheLanguageFileOrTheEnglishOne) {
    boot_with({"scn1a_e.bin", "scn1a.bin", "scn1b_e.bin", "scn1b_g.bin"});
    // Each category has the English file and one other. Language 5 takes the name without a suffix
    // and language 1 the _g name. Scene 1a has no _g file and 1b no plain one, so those two rows
    // fall back to _e.
    struct row {
        s32 category, language;
        const char* from;
    } rows[] = {
        {DIA_CTGR_SCN1_A, 5, "scn1a.bin"},   {DIA_CTGR_SCN1_A, 1, "scn1a_e.bin"},
        {DIA_CTGR_SCN1_B, 1, "scn1b_g.bin"}, {DIA_CTGR_SCN1_B, 5, "scn1b_e.bin"},
        {DIA_CTGR_SCN1_A, 0, "scn1a_e.bin"},
    };
    for (const row& r : rows)
        EXPECT_EQ(first_text(r.category, r.language), std::string(r.from) + " first")
            << "category " << r.category << " language " << r.language;
    // Neither file: an empty table that frees like any other.
    EXPECT_EQ(first_text(DIA_CTGR_SCN_END1, 0), "(none)");
    // The indices just outside the category range, -1 and DIALOG_CATEGORIES, also give an empty
    // table, so the caller can look up and free without a check.
    EXPECT_EQ(first_text(-1, 0), "(none)");
    EXPECT_EQ(first_text(DIALOG_CATEGORIES, 0), "(none)");
}

// The image is handed over from memory, so this needs a heap but no disc. The heap covers what
// OSInitAlloc leaves of the arena.
TEST(DialogTable, LookupsByKeyAndIndex) {
    OSInit();
    OSSetCurrentHeap(OSCreateHeap(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1), OSGetArenaHi()));
    const std::vector<u8> bytes = dialog_table_write(lines("t"));
    dialog_table* t = dialog_tbl_load_image("t_e.bin", bytes.data(), u32(bytes.size()));
    ASSERT_EQ(t->count, 3u);
    EXPECT_STREQ(dialog_tbl_find(t, "123")->text.get(), "t first"); // the earlier of two
    EXPECT_STREQ(dialog_tbl_find(t, "124")->text.get(), "t second");
    EXPECT_EQ(dialog_tbl_find(t, "125"), nullptr);
    // Index 2 reaches the later record with key "123", which the lookup by key passes over.
    EXPECT_STREQ(dialog_tbl_get(t, 2)->text.get(), "t again");
    // With three records the valid indices are 0 to 2; both neighbours of that range give null.
    EXPECT_EQ(dialog_tbl_get(t, 3), nullptr);
    EXPECT_EQ(dialog_tbl_get(t, -1), nullptr);
    dialog_tbl_free(t);

    // A file written with no records is a valid image, and its lookups give null like those of any
    // key or index not found.
    const std::vector<u8> none = dialog_table_write({});
    t = dialog_tbl_load_image("none_e.bin", none.data(), u32(none.size()));
    EXPECT_EQ(t->count, 0u);
    EXPECT_EQ(dialog_tbl_find(t, "123"), nullptr);
    EXPECT_EQ(dialog_tbl_get(t, 0), nullptr);
    dialog_tbl_free(t);
    OSFreeArena();
}

// A file whose count was zeroed reads as a table of no lines, and one whose
// key was damaged lacks that line: each scene would then play without the
// balloon and without a word. A line the table lacks is told once for the
// table, naming the file and the key.
TEST(DialogTable, ALineATableLacksIsToldOnceNamingTheFile) {
    OSInit();
    OSSetCurrentHeap(OSCreateHeap(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1), OSGetArenaHi()));
    std::vector<u8> bytes = dialog_table_write(lines("t"));
    // The count is the first four bytes. With the rest left intact the file still loads, as a
    // table of no lines.
    std::memset(bytes.data(), 0, 4);
    dialog_table* t = dialog_tbl_load_image("scn1a_s.bin", bytes.data(), u32(bytes.size()));
    ASSERT_EQ(t->count, 0u);
    // The capture starts before the lookup, so the exact match below also shows that a failed find
    // prints nothing by itself.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog_tbl_find(t, "123"), nullptr);
    dialog_tbl_tell_missing(t, "123");
    // A different key, yet it adds nothing to the output: the telling is remembered per table, not
    // per key.
    dialog_tbl_tell_missing(t, "124");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "kovir: warning: dlg/scn1a_s.bin: no line 123 among its 0; the scene runs without it\n");
    dialog_tbl_free(t);
    // A table loaded again is told of again; the empty table that stands in
    // for a refused or missing file was named when it was made.
    t = dialog_tbl_load_image("scn1a_s.bin", bytes.data(), u32(bytes.size()));
    testing::internal::CaptureStderr();
    dialog_tbl_tell_missing(t, "124");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no line 124"), std::string::npos);
    dialog_tbl_free(t);
    // The capture begins after this load, so a message from the load itself does not count against
    // the empty string expected below.
    t = dialog_tbl_load(-1);
    testing::internal::CaptureStderr();
    dialog_tbl_tell_missing(t, "124");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    dialog_tbl_free(t);
    // An undamaged table is told of in the same way, with its real count of 3 in the message.
    const std::vector<u8> whole = dialog_table_write(lines("t"));
    t = dialog_tbl_load_image("scn1a_s.bin", whole.data(), u32(whole.size()));
    EXPECT_EQ(dialog_tbl_find(t, "125"), nullptr);
    testing::internal::CaptureStderr();
    dialog_tbl_tell_missing(t, "125");
    dialog_tbl_tell_missing(t, "126");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kovir: warning: dlg/scn1a_s.bin: no line 125 among its " +
                  std::to_string(t->count) + "; the scene runs without it\n");
    dialog_tbl_free(t);
    OSFreeArena();
}

// Each case spoils one part of a good image. Two records may still be intact, but the result must
// be an empty table, not a partial one.
TEST(DialogTable, DamagedFilesAreRefusedWholeNamingTheFile) {
    OSInit();
    OSSetCurrentHeap(OSCreateHeap(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1), OSGetArenaHi()));
    const std::vector<u8> good = dialog_table_write(lines("t"));
    auto put32 = [](std::vector<u8>& b, size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
    // The header is 8 bytes, the count at 0 and the offset table's place at 4. Three 4-byte
    // offsets follow, so the first record is at 8 + 12 = 20. Within a record the cases use the key
    // offset at +0, the tail reach at +20, the width and height scales at +36 and +40, and the
    // text offset at +44.
    const u32 table = 8, rec0 = table + 12;
    // Some values are chosen for their edge. A record at size - 8 starts inside the file but runs
    // over its end, since its text offset alone is at +44. A text offset of 0xFFFFFFF0 can wrap
    // past zero when a length is added in 32 bits. The bits 0x7ffffff0 and 0xfffffff0 are NaNs,
    // and 0x7f800000 is infinity.
    struct damage {
        const char* what;
        std::function<void(std::vector<u8>&)> apply;
    } cases[] = {
        {"count beyond the file", [&](auto& b) { put32(b, 0, 0x40000000); }},
        {"offset table outside", [&](auto& b) { put32(b, 4, u32(b.size())); }},
        {"record outside", [&](auto& b) { put32(b, table + 4, u32(b.size()) - 8); }},
        {"two records in one place", [&](auto& b) { put32(b, table + 4, rec0); }},
        {"key outside", [&](auto& b) { put32(b, rec0, u32(b.size()) + 4); }},
        {"text outside", [&](auto& b) { put32(b, rec0 + 44, 0xFFFFFFF0u); }},
        {"text without an end", [&](auto& b) { b.back() = 'x'; b[b.size() - 2] = 'x'; b[b.size() - 3] = 'x'; b[b.size() - 4] = 'x'; }},
        {"key over the record table", [&](auto& b) { put32(b, rec0, table); }},
        {"cut short", [&](auto& b) { b.resize(6); }},
        {"a tail reach that is no number", [&](auto& b) { put32(b, rec0 + 20, 0x7ffffff0u); }},
        {"a width scale that is no number", [&](auto& b) { put32(b, rec0 + 36, 0xfffffff0u); }},
        {"an infinite height scale", [&](auto& b) { put32(b, rec0 + 40, 0x7f800000u); }},
    };
    for (const damage& d : cases) {
        // A fresh copy for each case keeps one damage from hiding the next.
        std::vector<u8> bytes = good;
        d.apply(bytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        dialog_table* t = dialog_tbl_load_image("scn1a_e.bin", bytes.data(), u32(bytes.size()));
        // Both captures end before the checks, so a failure's own report is not swallowed. The
        // streams are joined because the message may come on either.
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(t->count, 0u) << d.what;
        // The loader was given the bare name, so the "dlg/" in front has to come from its message.
        EXPECT_NE(said.find("dlg/scn1a_e.bin"), std::string::npos) << d.what << ": " << said;
        dialog_tbl_free(t);
    }
    OSFreeArena();
}

} // namespace
