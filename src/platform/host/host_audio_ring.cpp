/*
 * Carries stereo frames from one pushing thread to one pulling thread without locks. Both counters
 * only grow between resets; their difference is what is queued, and a count modulo the ring size
 * is a frame's slot. Only the pusher advances written and only the puller advances read.
 */
#include "platform/host/host_audio_ring.h"

#include <algorithm>
#include <cstring>

namespace {

void put(host_audio_ring* ring, const s16* frames, u32 count) {
    const u64 w = ring->written.load(std::memory_order_relaxed);
    for (u32 i = 0; i < count; ++i) {
        const u32 at = u32((w + i) % HOST_AUDIO_RING_FRAMES);
        ring->frames[2 * at] = frames ? frames[2 * i] : 0;
        ring->frames[2 * at + 1] = frames ? frames[2 * i + 1] : 0;
    }
    // Release, after the samples: a pull that sees the new count also sees its frames.
    ring->written.store(w + count, std::memory_order_release);
}

} // namespace

// Clears both sides' state, so neither a push nor a pull may run meanwhile.
void host_audio_ring_reset(host_audio_ring* ring) {
    ring->written = ring->read = 0;
    ring->dry_reads = 0;
    ring->started = false;
    ring->dry_seen = 0;
    ring->underruns = 0;
}

void host_audio_ring_pull(host_audio_ring* ring, s16* out, u32 count) {
    const u64 read = ring->read.load(std::memory_order_relaxed);
    const u64 have = ring->written.load(std::memory_order_acquire) - read;
    const u32 n = u32(std::min<u64>(have, count));
    for (u32 i = 0; i < n; ++i) {
        const u32 at = u32((read + i) % HOST_AUDIO_RING_FRAMES);
        out[2 * i] = ring->frames[2 * at];
        out[2 * i + 1] = ring->frames[2 * at + 1];
    }
    std::memset(out + 2 * n, 0, size_t(count - n) * 2 * sizeof(s16));
    if (n < count && ring->started.load(std::memory_order_relaxed))
        ring->dry_reads.fetch_add(1, std::memory_order_relaxed);
    // Stored after the copy, since it lets the pusher reuse these slots.
    ring->read.store(read + n, std::memory_order_release);
}

u64 host_audio_ring_queued(const host_audio_ring* ring) {
    return ring->written.load(std::memory_order_relaxed) -
           ring->read.load(std::memory_order_acquire);
}

bool host_audio_ring_push(host_audio_ring* ring, const s16* frames, u32 count) {
    const u64 queued = host_audio_ring_queued(ring);
    // A block that would not fit is dropped whole, before any state changes.
    if (queued + count > HOST_AUDIO_QUEUE_MAX) return false;
    const u64 dry = ring->dry_reads.load(std::memory_order_relaxed);
    const bool starting = !ring->started.load(std::memory_order_relaxed);
    // Dry pulls between two accepted pushes make one underrun: dry_reads going from 2 to 7 adds 1.
    // Silence then rebuilds the lead.
    if (starting || dry != ring->dry_seen) {
        if (!starting) ++ring->underruns;
        ring->dry_seen = dry;
        if (queued < HOST_AUDIO_QUEUE_START)
            put(ring, nullptr, u32(HOST_AUDIO_QUEUE_START - queued));
    }
    put(ring, frames, count);
    if (starting) ring->started.store(true, std::memory_order_relaxed);
    return starting;
}
