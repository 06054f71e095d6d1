// The effect server's client against a server that records every call: the
// set-up, bank loads in chunks and what a failed load gives back, the
// per-frame queues (what goes out at the flush, what at once, what never),
// serials past live loops, volume bytes, the loop pool's limit, and a seeded
// run of starts, stops, flushes, loads and pops checked against a model.
#include "support/sound_rig.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <algorithm>
#include <set>

namespace {

// One request as the server received it. The words hold 64 bytes, so no request may be larger;
// what a shorter one leaves unfilled stays zero.
struct call {
    u32 function;
    u32 words[16];
    u32 size;
};

// Stands in for the effect server: it notes each request in order and gives just enough of an
// answer for the client to go on. The low hex digit of a group's function is the group number, so
// 0x9051 binds group 1.
struct recorder {
    std::vector<call> calls;
    u32 staging = 0;
    u32 bind_reply = 0;
    static void handle(void* user, u32 function, const u8* request, u32 size, u8* reply) {
        auto* r = static_cast<recorder*>(user);
        call c{function, {}, size};
        std::memcpy(c.words, request, size);
        r->calls.push_back(c);
        u32 answer = 0;
        if (function == 0x8010) {
            // The buffer is allocated once, at the size in the first word, and its address is
            // kept, so that tests can compare it with where the chunks are sent from.
            if (!r->staging) r->staging = iop_address(iop_alloc(c.words[0]));
            answer = r->staging;
        } else if (function == 0x9060) {
            // The third word is the chunk's byte count; echoing it reports the whole chunk as
            // taken.
            answer = c.words[2];
        } else if ((function & ~0xFu) == 0x9050) {
            // The mask drops the group number, so a bind of any group gets the reply the test has
            // set: 0 accepts the header, 1 refuses it.
            answer = r->bind_reply;
        }
        // A caller may want no reply. Otherwise only its first four bytes are written.
        if (reply) std::memcpy(reply, &answer, 4);
    }
    // The swap leaves the record empty, so each take returns only what arrived since the one
    // before. Tests call it and ignore the result to drop calls they don't check.
    std::vector<call> take() {
        std::vector<call> out;
        out.swap(calls);
        return out;
    }
};

class EmxClient : public test_support::sound_rig {
  protected:
    void SetUp() override {
        sound_rig::SetUp();
        mkdisc_desc d;
        // The size of big.bd is chosen to overrun: placed at 0x5010, where the first group's wave
        // data goes, it would end 0x10 past EFFECT_SOUND_MEMORY.
        d.packs.push_back({"sndhdbd",
                           {{"a.bd", test_support::pattern_bytes(20000, 1)},
                            {"a.hd", test_support::pattern_bytes(100, 2)},
                            {"b.bd", test_support::pattern_bytes(3000, 3)},
                            {"b.hd", test_support::pattern_bytes(100, 4)},
                            {"big.bd", std::vector<u8>(EFFECT_SOUND_MEMORY - 0x5000, 1)}}});
        boot(d);
        DVDEmuSetErrorCallback(count_error);
        errors = 0;
        // The recorder must be registered before the sound starts, because the client binds and
        // sends its set-up calls during the start.
        ASSERT_EQ(iop_rpc_register(EMX_SERVER_ID, recorder::handle, &rec_), 1);
        start_sound(false);
    }
    void TearDown() override {
        DVDEmuSetErrorCallback(nullptr);
        sound_rig::TearDown();
    }
    // Static, as the callback carries no user pointer. The count is therefore shared between tests
    // and set to zero in SetUp; only code -1 adds to it.
    static void count_error(s32 code) { errors += code == -1; }
    // Gives the group number, counted from 0 in load order, or -1 when the load fails.
    s32 load(const char* name) {
        const std::string bd = std::string("sndhdbd\\") + name + ".bd";
        const std::string hd = std::string("sndhdbd\\") + name + ".hd";
        return emxLoadGroup(bd.c_str(), hd.c_str(), 0, 1);
    }

    recorder rec_;
    static inline s32 errors;
};

TEST_F(EmxClient, SetUpAsksForTheStagingBufferAndSetsThePorts) {
    // Bound at the start; the recorder saw the set-up.
    std::vector<call> calls = rec_.take();
    // One request for the staging buffer, then two for each of the five ports: 1 + 5 x 2 = 11.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[0].function, 0x8010u);
    EXPECT_EQ(calls[0].words[0], 0x4000u);
    EXPECT_EQ(calls[0].size, 16u);
    for (u32 port = 0; port < 5; ++port) {
        // The two calls of a port follow each other, so port p is at 1 + 2p and 2 + 2p; port 4 has
        // the last two, 9 and 10.
        EXPECT_EQ(calls[1 + 2 * port].function, 0xA0 + port);
        EXPECT_EQ(calls[1 + 2 * port].words[0], 0x840u);
        EXPECT_EQ(calls[2 + 2 * port].function, 0xB0 + port);
        EXPECT_EQ(calls[2 + 2 * port].words[0], 0x100u);
    }
    // The remote sound library: its start, then both cores' master volumes.
    ASSERT_EQ(iop_sd_command_count(), 5);
    EXPECT_EQ(iop_sd_command_at(0)->command, 0x8000u);
    const u32 params[] = {0x980, 0xA80, 0x981, 0xA81};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(iop_sd_command_at(1 + i)->command, 0x8010u);
        EXPECT_EQ(iop_sd_command_at(1 + i)->arg0, params[i]);
        EXPECT_EQ(iop_sd_command_at(1 + i)->arg1, 0x3FFFu);
    }
}

TEST_F(EmxClient, ALoadSendsTheWaveDataInChunksThenBindsTheHeader) {
    rec_.take();
    ASSERT_EQ(load("a"), 0);
    std::vector<call> calls = rec_.take();
    // 20000 bytes are 10 sectors: 8 and 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, 0x9060u);
    EXPECT_EQ(calls[0].size, 64u);
    EXPECT_EQ(calls[0].words[0], rec_.staging);
    EXPECT_EQ(calls[0].words[1], 0x5010u);
    EXPECT_EQ(calls[0].words[2], 16384u);
    // The second chunk lands right behind the first. Sizes are whole sectors of 2048 bytes: 8 make
    // 16384, the staging buffer's 0x4000, and the other 2 make 4096.
    EXPECT_EQ(calls[1].words[1], 0x5010u + 16384);
    EXPECT_EQ(calls[1].words[2], 4096u);
    EXPECT_EQ(calls[2].function, 0x9050u);
    EXPECT_EQ(calls[2].words[0], 0x5010u);
    // The bind passes an address in IOP memory, so the header must already have been copied there;
    // its bytes are compared with the file's.
    const u8* hd = iop_pointer(calls[2].words[1], 100);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(std::vector<u8>(hd, hd + 100), test_support::pattern_bytes(100, 2));
    // A group takes its whole sectors and 16 bytes more: 20000 bytes round up to 20480, which puts
    // the next group at 0xA020.
    const u32 b_start = 0x5010 + 20480 + 16;
    EXPECT_EQ(emx_sound_memory_next(), b_start);

    // Measured with only the first group loaded, so that after the pop any IOP memory the second
    // one kept would show.
    const u32 iop_used = iop_memory_in_use();
    ASSERT_EQ(load("b"), 1);
    EXPECT_EQ(rec_.take().back().function, 0x9051u);
    EXPECT_EQ(emx_sound_memory_next(), b_start + 4096 + 16);
    emxPopGroup();
    EXPECT_EQ(emx_sound_memory_next(), b_start);
    EXPECT_EQ(iop_memory_in_use(), iop_used);
    EXPECT_EQ(emx_group_count(), 1);
    // The pop stopped what the group played, at once.
    std::vector<call> calls2 = rec_.take();
    ASSERT_EQ(calls2.size(), 1u);
    EXPECT_EQ(calls2[0].function, 0x31u);
}

TEST_F(EmxClient, AFailedLoadGivesBackWhatItTookAndPushesAnEmptyEntry) {
    ASSERT_EQ(load("a"), 0);
    const u32 memory = emx_sound_memory_next();
    const u32 iop_used = iop_memory_in_use();
    const struct {
        const char* bd;
        const char* hd;
        u32 bind_reply;
    } cases[] = {
        {"sndhdbd\\none.bd", "sndhdbd\\a.hd", 0}, // no wave data
        {"sndhdbd\\b.bd", "sndhdbd\\none.hd", 0}, // no header
        {"sndhdbd\\big.bd", "sndhdbd\\a.hd", 0},  // more than the sound memory left
        {"sndhdbd\\b.bd", "sndhdbd\\b.hd", 1},    // the server refuses the header
    };
    // Each failure adds a stack entry but no group, so the depth climbs by one per case while the
    // group count stays at 1.
    s32 depth = emx_stack_depth();
    for (const auto& c : cases) {
        // Zero in the first three cases, so those failures can't come from the server's answer to
        // the bind.
        rec_.bind_reply = c.bind_reply;
        errors = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(emxLoadGroup(c.bd, c.hd, 0, 1), -1) << c.bd;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Fail."), std::string::npos) << said;
        EXPECT_EQ(errors, 1) << c.bd;
        EXPECT_EQ(emx_stack_depth(), ++depth);
        EXPECT_EQ(emx_group_count(), 1);
        EXPECT_EQ(emx_sound_memory_next(), memory) << c.bd;
        EXPECT_EQ(iop_memory_in_use(), iop_used) << c.bd;
    }
    // The big one was refused before anything was sent.
    rec_.bind_reply = 0;
    rec_.take();
    EXPECT_EQ(emxLoadGroup("sndhdbd\\big.bd", "sndhdbd\\a.hd", 0, 1), -1);
    EXPECT_TRUE(rec_.take().empty());
    // Empty entries pop without touching the loaded group.
    for (size_t i = 0; i < std::size(cases) + 1; ++i)
        emxPopGroup();
    EXPECT_EQ(emx_group_count(), 1);
    EXPECT_EQ(emx_sound_memory_next(), memory);
    // The failed loads used up no group number: the next good one is still group 1.
    ASSERT_EQ(load("b"), 1);
}

// What one frame's requests put on the wire at its flush.
class EmxFrame : public EmxClient {
  protected:
    void SetUp() override {
        EmxClient::SetUp();
        ASSERT_EQ(load("a"), 0);
        ASSERT_EQ(load("b"), 1);
        rec_.take();
    }
    // Returns everything since the last take, including calls that went out before the flush.
    // Tests that tell the two apart look at the record first.
    std::vector<call> flush() {
        emxFlushRequests();
        return rec_.take();
    }
};

TEST_F(EmxFrame, AStartGoesOutAtTheFlushWithItsVolume) {
    const s32 id = emxPlaySe(1, 7, 100, 0);
    ASSERT_NE(id, -1);
    EXPECT_EQ(emxIsOwnId(id), 1);
    EXPECT_EQ(emxIsOwnId(0x12345), -1);
    // The id carries its own parts: the sound in the low 16 bits, the group in bits 16 to 22, the
    // serial in bits 24 to 29, and flags for a loop and for the client's own ids.
    EXPECT_EQ((u32(id) >> 16) & 0x7F, 1u);
    EXPECT_EQ(u32(id) & 0xFFFF, 7u);
    EXPECT_TRUE(rec_.calls.empty());
    std::vector<call> calls = flush();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, 0x1011u);
    // The own bit is for the game's side only and is taken off before the id is sent.
    EXPECT_EQ(calls[0].words[0], u32(id) & ~EMX_OWN_BIT);
    EXPECT_EQ(calls[0].words[1], 7u);
    EXPECT_EQ(calls[0].words[2], 64u);
    EXPECT_EQ(calls[1].function, 0x1041u);
    EXPECT_EQ(calls[1].words[1], 7u);
    EXPECT_EQ(calls[1].words[3], 100u);
    EXPECT_TRUE(flush().empty());
    // Stopped in a later frame: the stop goes out at that frame's flush.
    emxStopSe(id);
    // A second stop of the same id in one frame adds nothing: one call goes out.
    emxStopSe(id);
    calls = flush();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, 0x1021u);
    EXPECT_EQ(calls[0].words[0], u32(id) & ~EMX_OWN_BIT);
    EXPECT_EQ(calls[0].words[1], 7u);
}

TEST_F(EmxFrame, AStartAndAStopOfOneIdInAFrameSendNothing) {
    const s32 id = emxPlaySe(0, 3, 90, 0);
    // The queued volume has to go along with the cancelled start, or the flush would send a level
    // for a sound that never began.
    emxQueueVolume(id, 50);
    EXPECT_EQ(emxStopSe(id), 1);
    EXPECT_TRUE(flush().empty());
    EXPECT_EQ(emxStopSe(0x1234), 0);
    EXPECT_EQ(emxQueueVolume(0x1234, 5), 0);
}

TEST_F(EmxFrame, VolumeBytesAbove127GoAs127) {
    const struct {
        s32 volume;
        u32 sent;
    } cases[] = {{255, 127}, {128, 127}, {200, 127}, {127, 127}, {0, 0}, {64, 64}};
    for (const auto& c : cases) {
        ASSERT_NE(emxPlaySe(0, 1, c.volume, 0), -1);
        // The flush ends the frame for each case, so the start and its volume are the only two
        // calls. A volume of 0 is still sent.
        std::vector<call> calls = flush();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].words[3], c.sent) << c.volume;
    }
    // Target game: group 3's sound 0 is never re-levelled while its setting
    // is 0; others are.
    mode.game_kind = GAME_KIND_TARGET;
    EXPECT_EQ(emxSendVolume(s32(EMX_OWN_BIT | 3u << 16), 50), 1); // group 3 not loaded: nothing
    EXPECT_TRUE(rec_.take().empty());
}

TEST_F(EmxFrame, OneStartOfASoundPerFrameInTheFightGames) {
    const struct {
        s32 kind;
        bool second;
    } cases[] = {{GAME_KIND_CHALLENGE, true}, {GAME_KIND_COMPETITION, false},
                 {GAME_KIND_FIGHT, false},    {GAME_KIND_TARGET, false},
                 {GAME_KIND_RACE, true}};
    for (const auto& c : cases) {
        mode.game_kind = c.kind;
        EXPECT_NE(emxPlaySe(1, 7, 100, 0), -1);
        // The same sound again within the frame. Sound 8 is then accepted in each game, which
        // shows that the limit is per sound and not per frame.
        EXPECT_EQ(emxPlaySe(1, 7, 100, 0) != -1, c.second) << c.kind;
        EXPECT_NE(emxPlaySe(1, 8, 100, 0), -1);
        const size_t starts = c.second ? 3 : 2;
        // The flush also opens a new frame, without which the next case's first start of sound 7
        // could be refused as a repeat.
        std::vector<call> calls = flush();
        size_t sent = 0;
        for (const call& k : calls)
            sent += k.function == 0x1011u;
        EXPECT_EQ(sent, starts) << c.kind;
    }
}

TEST_F(EmxFrame, AStopPastTheQueuedSixtyFourGoesAtOnce) {
    std::vector<s32> ids;
    for (int i = 0; i < 65; ++i) {
        ids.push_back(emxPlaySe(0, u16(i), 100, 0));
        if (i % 32 == 31) flush();
    }
    // The starts must be on the wire before the stops, as a stop of a start still queued would
    // cancel it and send nothing.
    flush();
    for (int i = 0; i < 64; ++i)
        emxStopSe(ids[size_t(i)]);
    EXPECT_TRUE(rec_.calls.empty());
    emxStopSe(ids[64]);
    std::vector<call> calls = rec_.take();
    ASSERT_EQ(calls.size(), 1u);
    // Group 0's stop, sent without waiting. Sound 64 identifies it as the 65th, and the flush
    // below sends the 64 queued ones without repeating it.
    EXPECT_EQ(calls[0].function, 0x1020u);
    EXPECT_EQ(calls[0].words[1], 64u);
    EXPECT_EQ(flush().size(), 64u);
}

TEST_F(EmxFrame, StopAllGoesAtOnceAndAQueuedStartAtTheFlush) {
    const s32 id = emxPlaySe(1, 2, 100, 1);
    emxStopAll();
    // One stop-all per loaded group, 0x30 and 0x31. The start queued earlier survives and goes out
    // at the flush with its volume, two calls in all.
    std::vector<call> calls = rec_.take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, 0x30u);
    EXPECT_EQ(calls[1].function, 0x31u);
    EXPECT_EQ(emx_loops_alive(), 0);
    calls = flush();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].words[0], u32(id) & ~EMX_OWN_BIT);
}

TEST_F(EmxFrame, SerialsWrapPastLiveLoops) {
    const s32 loop = emxPlaySe(0, 9, 100, 1);
    EXPECT_EQ((u32(loop) >> 24) & 63, 0u);
    EXPECT_NE(u32(loop) & EMX_LOOP_BIT, 0u);
    for (u32 i = 1; i < 64; ++i) {
        const s32 id = emxPlaySe(0, 1, 100, 0);
        EXPECT_EQ((u32(id) >> 24) & 63, i);
        if (i % 32 == 0) flush();
    }
    flush();
    // Serial 0 is the live loop's: the counter steps over it.
    const s32 next = emxPlaySe(0, 1, 100, 0);
    // After 63 the counter wraps to 0, finds the loop there and takes 1. One-shots hold no serial,
    // so 1 can be given out again although it was used before.
    EXPECT_EQ((u32(next) >> 24) & 63, 1u);
    // Stopping the loop frees serial 0; once 2 to 63 are used up, the next start gets it.
    emxStopSe(loop);
    flush();
    for (u32 i = 2; i < 64; ++i) {
        emxPlaySe(0, 1, 100, 0);
        if (i % 32 == 0) flush();
    }
    flush();
    EXPECT_EQ((u32(emxPlaySe(0, 1, 100, 0)) >> 24) & 63, 0u);
}

TEST_F(EmxFrame, AFullLoopPoolRefusesAStartAndStopAllEmptiesIt) {
    // Many rounds, so that an entry not given back by the stop-all would soon make a start fail
    // before the pool is full.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < EMX_LOOPS; ++i)
            ASSERT_NE(emxPlaySe(i % 2, u16(i), 100, 1), -1) << round << " " << i;
        testing::internal::CaptureStderr();
        EXPECT_EQ(emxPlaySe(0, 99, 100, 1), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("loop"), std::string::npos);
        EXPECT_NE(emxPlaySe(0, 99, 100, 0), -1); // a one-shot still goes
        // Sends the round's starts; a stop-all leaves them queued, and they would pile up from
        // round to round.
        flush();
        emxStopAll();
        EXPECT_EQ(emx_loops_alive(), 0);
    }
}

TEST_F(EmxFrame, NoGroupLoadedNoStartAndNothingSent) {
    emxPopGroup();
    emxPopGroup();
    rec_.take();
    EXPECT_EQ(emxPlaySe(0, 1, 100, 0), -1);
    EXPECT_TRUE(flush().empty());
}

TEST_F(EmxFrame, APopDropsItsGroupsQueuedRequestsAndLoops) {
    emxPlaySe(0, 1, 100, 1);
    const s32 b_loop = emxPlaySe(1, 1, 100, 1);
    emxPlaySe(1, 2, 100, 0);
    ASSERT_EQ(emx_loops_alive(), 2);
    emxPopGroup();
    EXPECT_EQ(emx_loops_alive(), 1);
    rec_.take();
    // Group 1's number now names the next group loaded: nothing of the old
    // one may reach it.
    ASSERT_EQ(load("b"), 1);
    // The load's own bind ends in group number 1 and would fail the check below, so it is dropped
    // first.
    rec_.take();
    std::vector<call> calls = flush();
    for (const call& c : calls)
        EXPECT_EQ(c.function & 0xF, 0u) << std::hex << c.function;
    emxStopSe(b_loop); // its loop entry went with the pop: nothing to give back
    EXPECT_EQ(emx_loops_alive(), 1);
}

// Starts (looping or not), stops, volumes, stop-alls, flushes, loads and pops
// in a seeded random order, against a model of the live loops: after every
// step the client holds exactly the model's loops and never more than 32,
// and every call that reaches the server names a loaded group.
TEST_F(EmxFrame, RandomRequestsKeepTheLoopPoolAndTheGroups) {
    std::mt19937 rng(2024);
    // The ids of loops that should be alive. The client steps over live serials, so no two share
    // an id and the set's size is the loop count.
    std::set<u32> loops;
    // Ids given out, ended ones included, so stops and volumes also hit sounds that are gone.
    std::vector<u32> ids;
    s32 groups = 2;
    for (int step = 0; step < 3000; ++step) {
        const u32 op = rng() % 100;
        const s32 groups_before = groups;
        // A branch whose condition fails passes its share on: with no ids yet, 40 to 69 are all
        // stop-alls, and with two groups loaded, 90 to 94 pop.
        if (op < 40) {
            const bool looping = rng() % 2;
            // Group 2 is never loaded and volumes run past 127, so refused starts and clamped
            // volumes are part of the run. A refusal leaves the model as it was.
            const s32 id = emxPlaySe(s32(rng() % 3), u16(rng() % 8), s32(rng() % 256), looping);
            if (id != -1) {
                ids.push_back(u32(id));
                if (looping) loops.insert(u32(id));
            }
        } else if (op < 60 && !ids.empty()) {
            const u32 id = ids[rng() % ids.size()];
            emxStopSe(s32(id));
            loops.erase(id);
        } else if (op < 65 && !ids.empty()) {
            emxQueueVolume(s32(ids[rng() % ids.size()]), s32(rng() % 256));
        } else if (op < 70) {
            emxStopAll();
            loops.clear();
        } else if (op < 90) {
            emxFlushRequests();
        } else if (op < 95 && groups < 2) {
            ASSERT_EQ(load(groups == 0 ? "a" : "b"), groups);
            ++groups;
        } else if (groups > 0) {
            emxPopGroup();
            // After the decrement, groups is the number of the group just popped, and the loops
            // with that number in their ids leave the model.
            --groups;
            for (auto it = loops.begin(); it != loops.end();)
                it = ((*it >> 16) & 0x7F) == u32(groups) ? loops.erase(it) : std::next(it);
        }
        ASSERT_EQ(emx_group_count(), groups);
        ASSERT_EQ(emx_loops_alive(), s32(loops.size())) << step;
        ASSERT_LE(loops.size(), size_t(EMX_LOOPS));
        for (const call& c : rec_.take()) {
            const u32 kind = c.function & ~0xFu;
            // Only starts, stops, volumes and stop-alls are checked; the calls made by loads are
            // passed over.
            if (kind == 0x1010 || kind == 0x1020 || kind == 0x1040 || kind == 0x30) {
                // A pop stops its group's sounds as it goes.
                ASSERT_LT(s32(c.function & 0xF), std::max(groups, groups_before))
                    << std::hex << c.function;
            }
        }
        // Keeps the newer ids. A live loop may drop out of this list, but it stays in the model
        // until a stop-all or its group's pop.
        if (ids.size() > 200) ids.erase(ids.begin(), ids.begin() + 100);
    }
}

} // namespace
