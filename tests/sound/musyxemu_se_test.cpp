// The effect side of the MusyX emulation: which bank answers for an id, the
// id substitutions, the collection road's test, stop, volume and stop-all,
// the options' effects volume over every level, the checks a push makes of
// its script against its collection, pops that stop what plays from the
// memory they give back, and a seeded run of pushes, pops and starts checked
// against the bank list's rules after every step.
#include "support/sound_rig.h"

#include "core/disc/MusyXEmuFile.h"
#include "core/util/Utility.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

using test_support::acx_tones;
using test_support::loaded_block;
using test_support::loaded_buffer;
using test_support::text_bytes;

s32 frees;
void counting_free(void* block) {
    ++frees;
    UtilFree(block);
}

class MxeSe : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        start_sound();
        mxeSetMemHooks(UtilAlloc, counting_free);
        frees = 0;
    }
    // A bank whose script is text and whose collection holds n tones (none
    // for 0).
    // text: the script's lines, without the last line feed a file has.
    void push(u16 bank_id, const std::string& text, u32 tones, s32 group = -1) {
        std::vector<u8> script = loaded_buffer(text_bytes(text + "\n"));
        void* samples = tones ? loaded_block(acx_tones(tones)) : nullptr;
        mxePushBank(script.data(), bank_id, samples, nullptr, nullptr, group, "bank.scp",
                    "bank.acx");
    }
    static s32 att_of(s32 handle) {
        UtilPoolNode* node = mxe_state->node_pool.Node(u32(handle) & 0xFFFF);
        return ADXT_GetOutVol(static_cast<MusyXEmuPlayer*>(node->data)->handle);
    }
};

TEST_F(MxeSe, TheLowestBankIdAnsweringForAnIdTakesIt) {
    push(2, "unit 100 100", 0);
    push(1, "unit 100 150", 0);
    const struct {
        s32 id;
        s32 bank_id; // -1: none
        s32 index;
    } cases[] = {{160, 1, 10}, {150, 1, 0}, {149, 2, 49}, {100, 2, 0},
                 {249, 1, 99}, {99, -1, 0}, {250, -1, 0}};
    for (const auto& c : cases) {
        s32 id = c.id;
        const s32 which = mxeFindBank(&id);
        if (c.bank_id < 0) {
            EXPECT_EQ(which, -1) << c.id;
            continue;
        }
        ASSERT_GE(which, 0) << c.id;
        EXPECT_EQ(mxe_state->banks[which].bank_id, c.bank_id) << c.id;
        EXPECT_EQ(id, c.index) << c.id;
    }
}

TEST_F(MxeSe, IdsAreSubstitutedByGameBeforeTheLookup) {
    std::string text = "unit 4000 0\n";
    for (s32 id : {386, 387, 388, 395, 406, 605, 761, 762, 769, 770, 273, 3006, 3007, 3008, 3009,
                   3011, 3012, 3013, 3014})
        text += "mxm " + std::to_string(id) + " 0 1 0\n";
    push(5, text, 1);
    const struct {
        s32 kind, id, plays; // plays -1: nothing starts
    } cases[] = {
        {GAME_KIND_CHALLENGE, 395, 3011}, {GAME_KIND_BOWLING, 395, 3011},
        {GAME_KIND_RACE, 395, 3011},      {GAME_KIND_CHALLENGE, 386, 3012},
        {GAME_KIND_RACE, 770, 3014},      {GAME_KIND_RACE, 769, 3014},
        {GAME_KIND_RACE, 761, 3013},      {GAME_KIND_RACE, 762, 3013},
        {GAME_KIND_CHALLENGE, 770, 770},  {GAME_KIND_BOWLING, 605, 3007},
        {GAME_KIND_BOWLING, 406, 3006},   {GAME_KIND_RACE, 605, 605},
        {GAME_KIND_GOLF, 387, 3008},      {GAME_KIND_GOLF, 388, 3009},
        {GAME_KIND_BOWLING, 387, 387},    {GAME_KIND_CHALLENGE, 273, -1},
        {GAME_KIND_RACE, 273, -1},        {GAME_KIND_CHALLENGE, 0x10000 | 395, 3011},
    };
    for (const auto& c : cases) {
        mode.game_kind = c.kind;
        const s32 h = mxeStartSe(c.id, 127, 0, 0, nullptr);
        if (c.plays < 0) {
            EXPECT_EQ(h, -1) << c.id;
            continue;
        }
        ASSERT_NE(h, -1) << c.kind << " " << c.id;
        EXPECT_EQ(h >> 16, c.plays) << c.kind << " " << c.id;
        mxeStopSe(h);
        mxeUpdate();
    }
}

TEST_F(MxeSe, RefusalsAnswerMinusOne) {
    push(3, "unit 10 500\nmxm 0 0 1 0\nmxm 1 0 0 0\nmxm 2 0 -1 0\nmxm 3 4 -1 0", 1);
    EXPECT_EQ(mxeStartSe(499, 127, 0, 0, nullptr), -1); // no bank
    EXPECT_EQ(mxeStartSe(501, 127, 0, 0, nullptr), -1); // b = 0: no sound
    EXPECT_EQ(mxeStartSe(502, 127, 0, 0, nullptr), -1); // server road, a = 0
    EXPECT_EQ(mxeStartSe(503, 127, 0, 0, nullptr), -1); // server road, no group
    EXPECT_EQ(mxeStartSe(509, 127, 0, 0, nullptr), -1); // an entry no line filled
    // Six effect players: the seventh start finds none.
    for (int i = 0; i < MXE_SE_PLAYERS; ++i)
        EXPECT_NE(mxeStartSe(500, 127, 0, 0, nullptr), -1);
    EXPECT_EQ(mxeStartSe(500, 127, 0, 0, nullptr), -1);
}

TEST_F(MxeSe, ACollectionEffectIsTestedStoppedAndReLevelled) {
    push(3, "unit 10 500\nmxm 0 0 2 0\nmxm 1 0 1 1", 2);
    const s32 h = mxeStartSe(500, 100, 0, 0, nullptr);
    ASSERT_NE(h, -1);
    EXPECT_EQ(h >> 16, 500);
    EXPECT_EQ(mxeCheckSe(h), h);
    EXPECT_EQ(att_of(h), -10);
    EXPECT_EQ(mxeSetSeParam(h, 8, 10), 1); // not the volume: nothing changes
    EXPECT_EQ(att_of(h), -10);
    EXPECT_EQ(mxeSetSeParam(h, 0x107, 64), 1);
    EXPECT_EQ(att_of(h), -29);
    EXPECT_EQ(mxeSetSeParam(h, 7, 255), 1);
    EXPECT_EQ(att_of(h), 0);
    EXPECT_EQ(mxeSetSeParam(-1, 7, 64), 0);

    EXPECT_EQ(mxeStopSe(h), 1);
    EXPECT_EQ(mxeCheckSe(h), -1);
    // The player stays busy until the per-frame pass gives it back.
    EXPECT_EQ(mxe_state->se_busy->Count(), 1u);
    mxeUpdate();
    EXPECT_EQ(mxe_state->se_busy->Count(), 0u);
    EXPECT_EQ(mxeSetSeParam(h, 7, 64), 0);
    EXPECT_EQ(mxeStopSe(h), 1);
    EXPECT_EQ(mxeStopSe(-1), 0);
    EXPECT_EQ(mxeCheckSe(-1), -1);

    // The target game keeps effect 813 at its level while its setting is 0.
    push(4, "unit 1 813\nmxm 0 0 1 0", 1);
    const s32 kept = mxeStartSe(813, 127, 0, 0, nullptr);
    mode.game_kind = GAME_KIND_TARGET;
    EXPECT_EQ(mxeSetSeParam(kept, 7, 1), 1);
    EXPECT_EQ(att_of(kept), 0);
    sound_target_setting = 1;
    EXPECT_EQ(mxeSetSeParam(kept, 7, 1), 1);
    EXPECT_EQ(att_of(kept), -210);
}

// The options' effects volume scales the level each effect is started or
// re-levelled at: full leaves it, 0 silences it.
TEST_F(MxeSe, TheEffectsVolumeScalesEveryEffectsLevel) {
    push(3, "unit 10 500\nmxm 0 0 2 0\nmxm 1 0 1 1", 2);
    const struct {
        s32 effects;
        s32 started_att; // started at 100
        s32 relevelled_att; // re-levelled to 255
    } cases[] = {{127, -10, 0}, {64, -40, -29}, {0, -960, -960}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effects);
        mxeSetSeVolume(c.effects);
        const s32 h = mxeStartSe(500, 100, 0, 0, nullptr);
        ASSERT_NE(h, -1);
        EXPECT_EQ(att_of(h), c.started_att);
        EXPECT_EQ(mxeSetSeParam(h, 7, 255), 1);
        EXPECT_EQ(att_of(h), c.relevelled_att);
        mxeStopSe(h);
        mxeUpdate();
    }
}

TEST_F(MxeSe, StopAllStopsEveryCollectionEffect) {
    push(3, "unit 10 500\nmxm 0 0 1 1\nmxm 1 0 2 0", 2);
    const s32 a = mxeStartSe(500, 127, 0, 0, nullptr);
    const s32 b = mxeStartSe(501, 127, 0, 0, nullptr);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    mxeStopAllSe();
    EXPECT_EQ(mxeCheckSe(a), -1);
    EXPECT_EQ(mxeCheckSe(b), -1);
}

TEST_F(MxeSe, APopStopsTheBanksEffectsBeforeItsSamplesAreFreed) {
    push(1, "unit 10 100\nmxm 0 0 1 1", 1);
    push(2, "unit 10 200\nmxm 0 0 1 1", 1);
    const s32 below = mxeStartSe(100, 127, 0, 0, nullptr);
    const s32 top = mxeStartSe(200, 127, 0, 0, nullptr);
    mxePopBank();
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(mxeCheckSe(top), -1);
    EXPECT_EQ(mxeCheckSe(below), below);
    EXPECT_EQ(mxeStartSe(200, 127, 0, 0, nullptr), -1);
    // Stopped, not yet given back: a pass frees its player; it decodes
    // nothing from the freed memory meanwhile.
    ADXM_ExecVint(0);
    mxeUpdate();
    EXPECT_EQ(mxe_state->se_busy->Count(), 1u);
    mxePopBank();
    EXPECT_EQ(frees, 2);
    EXPECT_EQ(mxe_state->bank_top, -1);
}

TEST_F(MxeSe, APushChecksTheScriptAgainstItsCollection) {
    const struct {
        const char* text;
        u32 tones;
        const char* says;
    } cases[] = {
        // A fault of the collection names the collection first.
        {"unit 10 100\nmxm 0 0 3 0", 2,
         "kovir: fatal: bank.acx: entry 2 of a collection of 2 \\(sample 2, sound id 100 of "
         "bank.scp\\)"},
        {"unit 10 100\nmxm 0 0 1 0", 0, "bank.scp: sound id 100 names sample 0, but the bank"},
        {"unit 10 16380\nmxm 5 0 1 0", 1, "sound id 16385 plays from the collection"},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(push(1, c.text, c.tones), c.says) << c.text;
    // An entry whose ADX header does not fit its bytes.
    std::vector<u8> acx = acx_tones(1);
    acx[8 + 4 + 3] = 16; // entry 0's size: 16 bytes
    std::vector<u8> script = loaded_buffer(text_bytes("unit 1 0\nmxm 0 0 1 0\n"));
    void* samples = loaded_block(acx);
    EXPECT_DEATH(mxePushBank(script.data(), 1, samples, nullptr, nullptr, -1, "bad.scp", "bad.acx"),
                 "kovir: fatal: bad.acx: sample 0: .*\\(sound id 0 of bad.scp\\)");
    // An entry no sound of the script plays is checked as the table is: a
    // damaged offset or size stops the push.
    const struct {
        const char* what;
        u32 at;
        u32 value;
        const char* says;
    } table[] = {
        {"an unplayed entry's offset", 8 + 8 * 2, 0x7ffffff0,
         "kovir: fatal: bank.acx: collection entry 2 lies outside the collection \\(the "
         "collection of bank.scp, sample 2\\)"},
        {"an unplayed entry's size", 8 + 8 * 1 + 4, 0xfffffff0,
         "kovir: fatal: bank.acx: collection entry 1 lies outside the collection"},
    };
    for (const auto& c : table) {
        std::vector<u8> bytes = acx_tones(3);
        for (u32 i = 0; i < 4; ++i)
            bytes[c.at + i] = u8(c.value >> (24 - 8 * i));
        std::vector<u8> text = loaded_buffer(text_bytes("unit 1 0\nmxm 0 0 1 0\n"));
        void* tones = loaded_block(bytes);
        EXPECT_DEATH(mxePushBank(text.data(), 1, tones, nullptr, nullptr, -1, "bank.scp", "bank.acx"),
                     c.says)
            << c.what;
    }
}

// A script cut after a whole line parses; the samples of its lost lines are
// said, and the bank is pushed as it stands.
TEST_F(MxeSe, SamplesNoSoundPlaysAreSaid) {
    testing::internal::CaptureStderr();
    push(1, "unit 10 100\nmxm 0 0 1 0\nmxm 1 0 3 0", 4);
    push(2, "unit 4 200\nmxm 0 0 2 0\nmxm 1 0 1 0", 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("bank.scp: 2 of the 4 samples of bank.acx are played by no sound of it, "
                        "the first sample 1"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("of the 2 samples"), std::string::npos) << said;
    EXPECT_EQ(mxe_state->bank_top, 1);
}

TEST_F(MxeSe, EightBanksAtMostEachIdOnce) {
    for (u16 id = 0; id < MXE_BANKS; ++id)
        push(id, "unit 1 " + std::to_string(id), 0);
    EXPECT_DEATH(push(20, "unit 1 0", 0), "MusyXEmu.cpp");
    mxePopBank();
    EXPECT_DEATH(push(3, "unit 1 0", 0), "bank id 3 is pushed already");
    for (int i = 1; i < MXE_BANKS; ++i)
        mxePopBank();
    EXPECT_DEATH(mxePopBank(), "MusyXEmu.cpp");
    EXPECT_DEATH(mxeStartSe(0, 127, 0, 0, nullptr), "MusyXEmu.cpp");
}

// Pushes and pops in a seeded random order, with effects started between
// them: after every step the list holds exactly the stack's banks in
// ascending id order, every id of a pushed range finds the lowest bank that
// holds it, and the node pool has given back what pops freed.
TEST_F(MxeSe, RandomPushesAndPopsKeepTheBankList) {
    std::mt19937 rng(4711);
    const u32 nodes_free = mxe_state->node_pool.FreeCount();
    std::vector<std::pair<u16, s32>> stack; // bank id, base
    for (int step = 0; step < 400; ++step) {
        const bool can_push = stack.size() < size_t(MXE_BANKS);
        if (can_push && (stack.empty() || rng() % 3 != 0)) {
            u16 id;
            do
                id = u16(rng() % 40);
            while (std::any_of(stack.begin(), stack.end(), [&](auto& b) { return b.first == id; }));
            const s32 base = s32(rng() % 50) * 10;
            push(id, "unit 40 " + std::to_string(base) + "\nmxm 0 0 1 0", 1);
            stack.push_back({id, base});
        } else {
            mxePopBank();
            stack.pop_back();
        }
        ASSERT_EQ(mxe_state->bank_top, s32(stack.size()) - 1);
        ASSERT_EQ(mxe_state->bank_list.Count(), stack.size());
        s32 last = -1;
        for (UtilPoolNode* n = mxe_state->bank_list.Head(); n; n = n->next) {
            const s32 id = static_cast<MusyXEmuBank*>(n->data)->bank_id;
            ASSERT_GT(id, last);
            last = id;
        }
        ASSERT_EQ(mxe_state->node_pool.FreeCount() + stack.size(), nodes_free);
        if (stack.empty()) continue;
        const s32 probe = s32(rng() % 540);
        s32 want = -1;
        for (const auto& b : stack)
            if (probe >= b.second && probe < b.second + 40 && (want < 0 || b.first < want))
                want = b.first;
        s32 id = probe;
        const s32 which = mxeFindBank(&id);
        ASSERT_EQ(which < 0 ? -1 : s32(mxe_state->banks[which].bank_id), want) << probe;
        if (rng() % 4 == 0) {
            const s32 h = mxeStartSe(probe, 127, 0, 0, nullptr);
            if (h != -1) mxeStopSe(h);
            mxeUpdate();
        }
    }
}

} // namespace
