// The bank writers and the demo disc's sound description: what the writer
// refuses, and groups whose files hold every effect the description gives
// them (ranges apart, each language's collection, a bank pair only where
// server sounds are).
#include "sndbank/sndbank.h"
#include "sndbank/sound_content.h"

#include <gtest/gtest.h>

namespace {

// Starts from one sound of 64 samples and spoils a single field per case, so each refusal belongs
// to that field.
TEST(SndbankWriter, RefusesWhatTheServerWouldRefuse) {
    auto one = [](auto change) {
        std::vector<sndbank_source> s(1);
        s[0].pcm.assign(64, 100);
        change(s[0]);
        return s;
    };
    const struct {
        // Values sit just past a limit where there is one. A loop start of 64 is one beyond the
        // last sample, 63. ADPCM packs 32 samples to a block, so a loop may start at 32 but not at
        // 33.
        const char* what;
        std::vector<sndbank_source> sounds;
    } cases[] = {
        {"none", {}},
        {"empty", one([](sndbank_source& s) { s.pcm.clear(); })},
        {"rate", one([](sndbank_source& s) { s.rate = 3999; })},
        {"volume", one([](sndbank_source& s) { s.volume = 128; })},
        {"encoding", one([](sndbank_source& s) { s.encoding = 2; })},
        {"loop past the end", one([](sndbank_source& s) { s.loop_start = 64; })},
        {"adpcm loop off a block",
         one([](sndbank_source& s) { s.encoding = SNDBANK_ADPCM, s.loop_start = 33; })},
    };
    for (const auto& c : cases) {
        std::vector<u8> hd, bd;
        std::string why;
        EXPECT_FALSE(sndbank_write(c.sounds, &hd, &bd, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// Writes one plain and one ADPCM sound and reads the header back with the check function, so
// writer and checker are held to the same layout.
TEST(SndbankWriter, TheHeaderItWritesPassesTheServersCheck) {
    std::vector<sndbank_source> s(2);
    s[0].pcm.assign(100, 7);
    s[1].pcm.assign(70, -7);
    s[1].encoding = SNDBANK_ADPCM;
    s[1].loop_start = 32;
    s[1].volume = 90;
    std::vector<u8> hd, bd;
    std::string why;
    ASSERT_TRUE(sndbank_write(s, &hd, &bd, &why)) << why;
    sndbank_sound out[2];
    u32 count = 0;
    ASSERT_TRUE(sndbank_check(hd.data(), u32(hd.size()), u32(bd.size()), out, &count, &why))
        << why;
    ASSERT_EQ(count, 2u);
    // 100 samples of two bytes each. As 200 is not a multiple of 16, the second sound cannot
    // follow directly and must be moved up to the next boundary.
    EXPECT_EQ(out[0].bytes, 200u);
    EXPECT_EQ(out[1].offset % 16, 0u);
    // 70 samples need three blocks of 32, and each block takes 18 bytes.
    EXPECT_EQ(out[1].bytes, 3u * 18);
    EXPECT_EQ(out[1].loop_start, 32u);
    EXPECT_EQ(out[1].volume, 90);
    // The same header with a body one byte shorter must fail: the check measures the sounds
    // against the body size it is given.
    EXPECT_FALSE(sndbank_check(hd.data(), u32(hd.size()), u32(bd.size()) - 1, out, &count, &why));
}

TEST(SoundContent, EachGroupsFilesHoldItsEffects) {
    // Each group owns the ids from first_id up to, but not including, first_id + count. Every pair
    // is compared once, and one range must end before the other begins.
    const auto& groups = sound_content_groups();
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size(); ++j)
            EXPECT_TRUE(groups[i].first_id + groups[i].count <= groups[j].first_id ||
                        groups[j].first_id + groups[j].count <= groups[i].first_id)
                << groups[i].base << " " << groups[j].base;
    for (const sound_group_desc& g : groups) {
        bool words = false, server = false;
        for (const sound_effect_desc& e : g.effects) {
            // These id checks also cover the groups with spoken words; only the building of their
            // files is skipped further down.
            EXPECT_GE(e.id, g.first_id) << g.base;
            EXPECT_LT(e.id, g.first_id + g.count) << g.base;
            words = words || e.make == SOUND_WORD;
            server = server || e.server;
        }
        if (words) continue; // spoken by espeak-ng: the disc build's own test
        std::vector<sound_file> vrk, hdbd;
        std::string why;
        ASSERT_TRUE(sound_content_files(g, &vrk, &hdbd, &why)) << g.base << ": " << why;
        // One list file and five collections, one per language, in that order.
        ASSERT_EQ(vrk.size(), 6u) << g.base;
        EXPECT_EQ(vrk[0].name, g.base + std::string(".scp"));
        for (s32 l = 0; l < 5; ++l)
            EXPECT_EQ(vrk[1 + size_t(l)].name, g.base + std::string(sound_content_suffix(l)) + ".acx");
        EXPECT_EQ(hdbd.size(), server ? 2u : 0u) << g.base;
    }
    // The last group in the list is expected to be group 26, so a group added after it breaks this
    // check. Ids 3006 to 3014 must all be described.
    const sound_group_desc& app = groups.back();
    EXPECT_EQ(app.group, 26);
    for (u16 id = 3006; id <= 3014; ++id)
        EXPECT_TRUE(std::any_of(app.effects.begin(), app.effects.end(),
                                [&](const sound_effect_desc& e) { return e.id == id; }))
            << id;
}

} // namespace
