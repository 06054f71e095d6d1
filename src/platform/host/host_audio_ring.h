// The sound device's feed: a ring of stereo frames that the game thread fills
// a retrace at a time and the device's thread drains a piece at a time, each
// moving only its own index. It is kept QUEUE_START ahead of what the device
// plays: set so with silence at the first block and again once the device
// has run dry (a gap that is heard anyway, counted as an underrun). Topping
// up whenever it ran low would make a gap of every block that came a few
// milliseconds late, which a loaded machine does often. A block that would
// put it more than QUEUE_MAX ahead (the game running ahead of the device's
// clock, or catching up after a stall) is dropped, which bounds how late the
// sound is.
#pragma once
#include "platform/types.h"

#include <atomic>

constexpr u32 HOST_AUDIO_RATE = 48000;
constexpr u32 HOST_AUDIO_RETRACE_FRAMES = HOST_AUDIO_RATE / 50;
// What the device takes at a time: 10 ms, a whole number of milliseconds, so
// that drivers that keep time by sleeping (SDL's dummy and disk ones, used
// for measuring) play at the true rate.
constexpr u32 HOST_AUDIO_DEVICE_PIECE = HOST_AUDIO_RATE / 100;
// With the block that starts it, the ring is 100 ms ahead: that outlasts a
// stall of the game thread of 60 ms (a busy host) on top of the 20 ms
// between the mixer's blocks and the device's 10 ms piece. The most it may
// hold ahead is three blocks more: room for blocks that come together, but
// after a stall the device ran dry over, the silence that sets the ring
// ahead again and the blocks the game then catches up with are not all
// kept, or the sound would stay that much later from then on.
constexpr u32 HOST_AUDIO_QUEUE_START = 4 * HOST_AUDIO_RETRACE_FRAMES;
constexpr u32 HOST_AUDIO_QUEUE_MAX = 7 * HOST_AUDIO_RETRACE_FRAMES;
constexpr u32 HOST_AUDIO_RING_FRAMES = 12 * HOST_AUDIO_RETRACE_FRAMES;

struct host_audio_ring {
    s16 frames[HOST_AUDIO_RING_FRAMES * 2];
    std::atomic<u64> written{0};   // frames the game thread has put in
    std::atomic<u64> read{0};      // frames the device has taken
    std::atomic<u64> dry_reads{0}; // pulls that found too little, once started
    std::atomic<bool> started{false};
    // The game thread's own.
    u64 dry_seen = 0; // dry_reads when the ring was last set ahead
    u64 underruns = 0;
};

// Empties the ring and forgets its counts; neither side may be running.
void host_audio_ring_reset(host_audio_ring* ring);
// The device's side: count frames into out, silence for what is missing.
void host_audio_ring_pull(host_audio_ring* ring, s16* out, u32 count);
// The game's side. True when the ring was started by this block (the device
// may be unpaused); a block that would run too far ahead is dropped.
bool host_audio_ring_push(host_audio_ring* ring, const s16* frames, u32 count);
// Frames waiting for the device.
u64 host_audio_ring_queued(const host_audio_ring* ring);
