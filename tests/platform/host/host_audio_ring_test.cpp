// The sound device's ring on a simulated clock: the device takes its 10 ms
// piece every 10 ms, the game hands over a retrace's block every 20 ms, late
// by a little at random, and now and then stalls and then hands over every
// block it owes at once, as the game catches up after a busy host let it
// wait. A stall of 60 ms is never heard; a longer one is one gap, and the
// ring is whole again after it; the sound is never more than the most the
// ring holds ahead of the device.
#include "platform/host/host_audio_ring.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

struct run_result {
    u64 underruns = 0;
    u64 dropped = 0;
    u64 most_queued = 0;
    u64 silent_pieces = 0; // pieces with a frame of silence after the start
    u64 jumps = 0;         // frames played out of the game's order
};

// Plays seconds of sound. stall_every: a stall of stall_ms starts every that
// many ms (none when 0), at a phase of its own. Each frame carries its
// number in the game's order (low digits left, high digits right, neither
// ever 0), so what comes out shows any frame lost, repeated or out of order.
run_result play(u32 seconds, u32 stall_ms, u32 stall_every, u32 seed) {
    auto ring = std::make_unique<host_audio_ring>();
    host_audio_ring_reset(ring.get());
    std::mt19937 rng(seed);
    run_result r;
    const u64 end_us = u64(seconds) * 1000000;
    const u64 device_phase = rng() % 10000;
    u64 next_pull = device_phase;  // the device starts once the first block is in
    u64 next_block_due = 0;        // when the game's next block is due
    u64 blocks = 0;
    u64 stall_at = stall_every ? 500000 + rng() % (u64(stall_every) * 1000) : end_us;
    u64 next_frame_out = 0; // the number the next played frame should carry
    bool started = false;
    std::vector<s16> block(HOST_AUDIO_RETRACE_FRAMES * 2), piece(HOST_AUDIO_DEVICE_PIECE * 2);
    u64 game_free_at = 0; // the game thread runs again from here
    for (u64 now = 0; now < end_us; now += 250) {
        // A stall: the game thread does nothing for stall_ms.
        if (now >= stall_at) {
            game_free_at = now + u64(stall_ms) * 1000;
            stall_at += u64(stall_every) * 1000;
        }
        // The game hands over every block that is due (several after a stall),
        // each a little late at random.
        while (now >= game_free_at && now >= next_block_due) {
            for (u32 i = 0; i < HOST_AUDIO_RETRACE_FRAMES; ++i) {
                const u64 number = blocks * HOST_AUDIO_RETRACE_FRAMES + i;
                block[2 * i] = s16(number % 30000 + 1);
                block[2 * i + 1] = s16(number / 30000 + 1);
            }
            const u64 before = host_audio_ring_queued(ring.get());
            if (host_audio_ring_push(ring.get(), block.data(), HOST_AUDIO_RETRACE_FRAMES))
                started = true;
            if (host_audio_ring_queued(ring.get()) == before) ++r.dropped;
            ++blocks;
            next_block_due = blocks * 20000 + rng() % 3000;
        }
        if (!started || now < next_pull) continue;
        next_pull += 10000;
        host_audio_ring_pull(ring.get(), piece.data(), HOST_AUDIO_DEVICE_PIECE);
        bool silent = false;
        for (u32 i = 0; i < HOST_AUDIO_DEVICE_PIECE; ++i) {
            const s16 low = piece[2 * i], high = piece[2 * i + 1];
            EXPECT_EQ(low == 0, high == 0) << "a frame torn at " << now << " us";
            if (low == 0) {
                silent = true;
                continue;
            }
            // After a gap or a dropped block the numbers jump ahead, never back.
            const u64 number = u64(high - 1) * 30000 + u64(low - 1);
            EXPECT_GE(number, next_frame_out) << "a frame played twice at " << now << " us";
            if (number != next_frame_out) ++r.jumps;
            next_frame_out = number + 1;
        }
        // The lead of silence the ring starts with is no gap.
        if (silent && blocks > 6) ++r.silent_pieces;
        r.most_queued = std::max(r.most_queued, host_audio_ring_queued(ring.get()));
    }
    r.underruns = ring->underruns;
    return r;
}

TEST(HostAudioRing, AStallOf60MsIsNeverHeard) {
    // Stalls of 60 ms every 0.3 to 1.1 s, at every phase against the
    // device's pieces, over half a minute for each seed.
    for (u32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const run_result r = play(30, 60, 300 + 160 * seed, seed);
        EXPECT_EQ(r.underruns, 0u);
        EXPECT_EQ(r.silent_pieces, 0u);
        EXPECT_EQ(r.dropped, 0u);
        EXPECT_EQ(r.jumps, 0u);
        EXPECT_LE(r.most_queued, HOST_AUDIO_QUEUE_MAX);
    }
}

TEST(HostAudioRing, ALongerStallIsOneGapEachAndTheRingRecovers) {
    const struct {
        u32 stall_ms, every_ms;
    } cases[] = {{150, 2000}, {400, 5000}, {1000, 7000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stall_ms);
        const run_result r = play(30, c.stall_ms, c.every_ms, 7);
        const u64 stalls = (30000 - 500) / c.every_ms + 1;
        // One gap a stall (the last may fall past the end), none between.
        EXPECT_GE(r.underruns, stalls - 1);
        EXPECT_LE(r.underruns, stalls);
        EXPECT_LE(r.most_queued, HOST_AUDIO_QUEUE_MAX);
    }
}

TEST(HostAudioRing, TheLeadStaysWithinItsBounds) {
    // The ring never holds more than it may, and starts with its lead.
    EXPECT_LE(HOST_AUDIO_QUEUE_START + HOST_AUDIO_RETRACE_FRAMES, HOST_AUDIO_QUEUE_MAX);
    EXPECT_LE(HOST_AUDIO_QUEUE_MAX, HOST_AUDIO_RING_FRAMES);
    // The added lateness of the sound stays within what a player accepts.
    EXPECT_LE(HOST_AUDIO_QUEUE_MAX * 1000 / HOST_AUDIO_RATE, 140u);
    auto ring = std::make_unique<host_audio_ring>();
    host_audio_ring_reset(ring.get());
    std::vector<s16> block(HOST_AUDIO_RETRACE_FRAMES * 2, 5);
    EXPECT_TRUE(host_audio_ring_push(ring.get(), block.data(), HOST_AUDIO_RETRACE_FRAMES));
    EXPECT_EQ(host_audio_ring_queued(ring.get()),
              HOST_AUDIO_QUEUE_START + HOST_AUDIO_RETRACE_FRAMES);
    // A game that runs ahead of the device: blocks past the most are dropped.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(host_audio_ring_push(ring.get(), block.data(), HOST_AUDIO_RETRACE_FRAMES));
    EXPECT_LE(host_audio_ring_queued(ring.get()), HOST_AUDIO_QUEUE_MAX);
    EXPECT_EQ(ring->underruns, 0u);
}

} // namespace
