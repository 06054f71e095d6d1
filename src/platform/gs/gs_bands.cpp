// The drawing threads and their queue. The caller's thread sets every
// primitive up (registers decoded, stages picked, texture decoded) and
// queues a copy of that state. The rows are split in bands; a band's
// primitives are drawn in queue order by whichever thread holds the band
// (each thread prefers its own; the caller takes any while it waits for the
// queue), so every pixel sees its writes in order. Whatever reads or
// changes local memory otherwise waits for the queue to be drawn first
// (gs_bands_finish), and so does a primitive that would read what queued
// ones write, or write what they read: the pages each side touches are
// kept while the queue is not empty.
//
// Lazily (gs_set_lazy_drawing), nothing is handed to the threads until
// something looks: the queue lives across retraces, and with one thread the
// caller draws it when finishing. Before it is drawn, it is swept from its
// end backwards: a sprite that writes whole pages whatever is there (a
// frame's clear, its copy to the display buffer) makes every earlier write
// to those pages dead until something in between reads them, and a queued
// primitive whose every write is dead is dropped. With one band, order
// within the queue is all that matters, so only texels decoded now from
// pages the queue draws force it to be drawn first. A host-to-local transfer
// that meets queued drawing waits in the queue too, as the pieces its data
// came in, and is written in its place in order; the blocks it writes whole
// count as overwritten, so a picture sent in bands of half a page's rows
// still lets the work under it be dropped.
#include "platform/gs/gs_bands.h"

#include "platform/gs/gs.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_host_image.h"
#include "platform/host/host_number.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

constexpr u32 max_threads = 16;
constexpr u32 queue_slots = 2048;
// Pages lo..hi of local memory (inclusive): what a primitive reads or
// writes, taken as one run of pages (a run round the end of memory is all of
// it).
struct page_run {
    u16 lo = 1, hi = 0; // empty
    page_run() = default;
    page_run(u32 first, u32 last) : lo(u16(first)), hi(u16(last)) {}
    bool empty() const { return lo > hi; }
    bool meets(page_run o) const { return !empty() && !o.empty() && lo <= o.hi && o.lo <= hi; }
    void add(page_run o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
    }
};

// One bit per page of local memory.
struct page_set {
    static constexpr u32 words = GS_VRAM_PAGES / 64;
    u64 bits[words] = {};
    // The run added last: one within it is in the set already (most
    // primitives in a row draw within the rows of the one before).
    page_run last;
    // The words of r and, for each, the mask of r's pages in it.
    template <class F> static void each_word(page_run r, F&& f) {
        if (r.empty()) return;
        const u32 w0 = r.lo / 64, w1 = r.hi / 64;
        const u64 head = ~u64(0) << (r.lo % 64), tail = ~u64(0) >> (63 - r.hi % 64);
        if (w0 == w1) {
            f(w0, head & tail);
            return;
        }
        f(w0, head);
        for (u32 w = w0 + 1; w < w1; w++)
            f(w, ~u64(0));
        f(w1, tail);
    }
    void add(page_run r) {
        if (r.empty() || (last.lo <= r.lo && r.hi <= last.hi)) return;
        each_word(r, [&](u32 w, u64 m) { bits[w] |= m; });
        last = r;
    }
    void remove(page_run r) {
        each_word(r, [&](u32 w, u64 m) { bits[w] &= ~m; });
        last = page_run{};
    }
    void add_page(u32 p) { bits[p / 64] |= u64(1) << (p % 64); }
    bool meets(page_run r) const {
        bool any = false;
        each_word(r, [&](u32 w, u64 m) { any |= (bits[w] & m) != 0; });
        return any;
    }
    bool holds(page_run r) const {
        bool all = true;
        each_word(r, [&](u32 w, u64 m) { all &= (bits[w] & m) == m; });
        return all;
    }
    void clear() { *this = page_set{}; }
};

// The whole pages that a primitive overwrites unconditionally: columns
// cx0..cx1 - 1, rows cy0..cy1 - 1 of pages of a buffer from page base.
struct page_block {
    u16 base = 0;
    u8 ppr = 1;
    u8 cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    bool top_kept = false; // a 24-bit mode: each word's top byte stays
    template <class F> void each(F&& f) const {
        for (u32 y = cy0; y < cy1; y++)
            for (u32 x = cx0; x < cx1; x++) {
                const u32 p = base + y * ppr + x;
                if (p < GS_VRAM_PAGES) f(p);
            }
    }
};

// Blocks overwritten whole further on: a bit per block, a word per page;
// a page whose blocks all are is in pages too, for whole runs at a time.
struct block_set {
    page_set pages;
    u32 blocks[GS_VRAM_PAGES] = {};
    void add_page(u32 p) {
        pages.add_page(p);
        blocks[p] = ~0u;
    }
    void add_block(u32 b) {
        u32& m = blocks[b / 32];
        m |= 1u << (b % 32);
        if (m == ~0u) pages.add_page(b / 32);
    }
    bool holds_block(u32 b) const { return (blocks[b / 32] >> (b % 32)) & 1; }
    bool holds(page_run r) const { return pages.holds(r); }
    void remove(page_run r) {
        if (r.empty()) return;
        pages.remove(r);
        std::fill(blocks + r.lo, blocks + r.hi + 1, 0u);
    }
};

// A piece of a host-to-local transfer, queued (gs_upload_kind): the
// transfer where the piece began and the quadwords it brought, written into
// local memory when the queue is drawn.
struct queued_upload {
    gs_transfer_state at;
    std::vector<u64> data;
    // Or the image its quadwords come from (a movie picture converted only
    // if the piece is ever written).
    std::shared_ptr<const gs_host_image> image;
    size_t image_offset = 0;
    u32 image_count = 0;
    // The blocks it writes whole; only_whole: it writes no other.
    std::vector<u16> whole;
    bool only_whole = false;
    // Which bits of those blocks' words it writes: all, the low 24 (24-bit
    // modes) or others (the top byte's).
    enum { all_bits, low_bits, other_bits } writes = all_bits;
    // An image's bytes count as if copied: the bound on what the queue holds
    // bounds the images it keeps alive too.
    size_t bytes() const { return (data.size() + image_count) * 8 + whole.size() * 2; }
};
constexpr u32 gs_upload_kind = 0x100;

// A queued primitive or piece of a transfer, with all it needs to be drawn;
// what the sweeps read is packed in its sweep_entry.
struct alignas(64) band_job {
    u32 type; // a primitive, or gs_upload_kind
    u32 upload; // of pool.uploads
    // Drawn only once every band has drawn what came before (lazily, with
    // several bands, in place of finishing the queue).
    bool barrier;
    bool zwrite;
    bool frame_top_kept, depth_top_kept; // 24-bit modes leave each word's top byte
    bool reads_frame, reads_depth;       // blends or tests against what is there
    u8 tex_runs;
    // The pages it writes and reads, for the queue's notes and for finding
    // work that is never seen.
    page_run frame, zbuf;
    page_block kill_frame, kill_depth;
    // Of pool.envs: primitives in a row mostly share their drawing state,
    // so each keeps the state once.
    u64 env;
    page_run tex[7];
    bool perspective;
    s32 y0, y1; // rows the primitive may reach
    // What marks its writes.
    u32 fpsm_code, fbp_blocks, fbw, zpsm_code, zbp_blocks;
    u64 frame_tag, depth_tag;
    gs_vertex v[3];
};
static_assert(sizeof(band_job) == 256);

// What the sweeps and the queue's notes read of a queued job, packed: a
// sweep walks the whole queue, and reads two jobs' worth of these in a
// cache line where it would read one line of each job. Made from the job
// (sweep_entry_of) whenever it is queued or moved; whether the job is
// dropped is kept here only (marking it in the job cost a write to a cold
// line per job dropped).
struct sweep_entry {
    page_run frame, zbuf;
    page_block kill_frame, kill_depth;
    page_run tex0; // the first run of pages read; an upload's index instead
    u8 flags;
    u8 tex_runs; // beyond the first, the job's own
    enum : u8 {
        dropped = 1,
        upload = 2,
        zwrite = 4,
        frame_top_kept = 8,
        depth_top_kept = 16,
        reads_frame = 32,
        reads_depth = 64,
        barrier = 128,
    };
    u32 upload_index() const { return u32(tex0.lo) | u32(tex0.hi) << 16; }
};
static_assert(sizeof(sweep_entry) <= 32);

sweep_entry sweep_entry_of(const band_job& j) {
    sweep_entry e;
    e.frame = j.frame;
    e.zbuf = j.zbuf;
    e.kill_frame = j.kill_frame;
    e.kill_depth = j.kill_depth;
    e.tex_runs = j.tex_runs;
    const bool upload = j.type == gs_upload_kind;
    if (upload)
        e.tex0 = page_run(j.upload & 0xffff, j.upload >> 16);
    else if (j.tex_runs)
        e.tex0 = j.tex[0];
    e.flags = u8((upload ? sweep_entry::upload : 0) |
                 (j.zwrite ? sweep_entry::zwrite : 0) |
                 (j.frame_top_kept ? sweep_entry::frame_top_kept : 0) |
                 (j.depth_top_kept ? sweep_entry::depth_top_kept : 0) |
                 (j.reads_frame ? sweep_entry::reads_frame : 0) |
                 (j.reads_depth ? sweep_entry::reads_depth : 0) |
                 (j.barrier ? sweep_entry::barrier : 0));
    return e;
}

// A band: the rows its owner index stands for, drawn by whichever thread
// holds it, one batch of primitives at a time and in queue order.
struct alignas(64) band_state {
    std::atomic<bool> held{false};
    std::atomic<u64> next{0}; // first primitive not yet drawn in the band
};

// Pages written by queued primitives under one buffer geometry: pages
// written under two geometries may be the same memory in rows of two bands.
struct tagged_run {
    u64 tag;
    page_run pages;
};
constexpr size_t max_runs = 16;

// Queued primitives while frames are left undrawn until something looks at
// them: a frame is dropped once the next one's copy to the display is
// queued. When the queue is full it is swept of work that is never seen;
// when that leaves it more than half full it grows, so that it holds a
// whole frame of the busiest scenes (the name entry, four players' views:
// 12,000 to 16,000 primitives) and its sweeps drop whole frames. At its
// bound (about 20 MB of primitives) its oldest part is drawn instead.
constexpr u32 lazy_slots = 16384, lazy_slots_max = 65536;
// Drawing states kept, for each primitive slot: few primitives bring a state
// of their own (1 in 40 in play).
constexpr u32 lazy_envs_per_slot_log2 = 2;

// One of the queue's arrays: room for the most elements it may grow to is
// mapped at once, and only what is used takes memory. Growing keeps the
// elements where they lie and the pages already in use: fresh memory is
// dear here (the system zeroes each page, and under a hypervisor its first
// touch traps), so a queue that grows from n to 2n slots takes n slots'
// worth of it rather than 2n. Past the first elements' pages the room is
// asked for in large pages: a few page faults rather than one per 4 KB.
constexpr size_t large_page = size_t(2) << 20;
struct mapped_free {
    size_t bytes = 0;
    void operator()(void* p) const {
        if (p) munmap(p, bytes);
    }
};
template <class T> using queue_array = std::unique_ptr<T[], mapped_free>;
template <class T> queue_array<T> make_queue_array(size_t first, size_t most) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    auto round_up = [](size_t n, size_t to) { return (n + to - 1) / to * to; };
    const size_t bytes = round_up(std::max<size_t>(most, 1) * sizeof(T), large_page);
    // A large page's more start aligned: map one more and trim both ends.
    void* m = mmap(nullptr, bytes + large_page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    u8* const at = static_cast<u8*>(m);
    u8* const p = at + (large_page - reinterpret_cast<uintptr_t>(at) % large_page) % large_page;
    if (p != at) munmap(at, size_t(p - at));
    if (const size_t tail = large_page - size_t(p - at)) munmap(p + bytes, tail);
    const size_t small = round_up(first * sizeof(T), large_page);
    if (small < bytes) madvise(p + small, bytes - small, MADV_HUGEPAGE);
    return queue_array<T>(reinterpret_cast<T*>(p), mapped_free{bytes});
}

struct band_pool {
    u32 count = 1; // bands; 1: none, primitives are drawn at once unless lazy
    bool lazy = false;
    std::vector<std::thread> threads;
    u32 slots = 0; // of jobs, a power of two
    queue_array<band_job> jobs;
    queue_array<sweep_entry> entries; // each job's, slot by slot
    // The drawing states of queued primitives, a ring in queue order:
    // [env_head, env_tail) are kept.
    u32 env_slots = 0; // a power of two
    queue_array<gs_draw_env> envs;
    // Each state's name, as the primitive that brought it named it with its
    // stages picked (0: none): the next primitive of that name shares it
    // without comparing the two.
    queue_array<u64> env_tags;
    u64 env_head = 0, env_tail = 0;
    // Each band's written box of each queued primitive, band after band.
    queue_array<gs_written_box> boxes;
    alignas(64) std::atomic<u64> published{0};
    alignas(64) std::atomic<u32> wake{0}; // moves on when sleeping threads are to look
    alignas(64) std::atomic<u32> sleepers{0};
    // Moves on whenever a thread lets a band go further drawn; the caller
    // sleeps on it while every band left is held by a drawing thread.
    alignas(64) std::atomic<u32> progress{0};
    std::atomic<bool> caller_waits{false};
    // A band stopped at a barrier: sleeping threads are woken when another
    // band moves on.
    std::atomic<bool> stalled{false};
    alignas(64) std::atomic<bool> stopping{false};
    band_state bands[max_threads];
    // The caller's side.
    u64 queued = 0, marked = 0, last_wake = 0;
    u64 dropped = 0; // primitives never drawn, since the start
    u64 drawn = 0;   // and drawn from the queue
    // Since the last barrier: what rows of two bands must not share.
    std::vector<tagged_run> writes;
    page_set read_since;
    // The whole queue: what transfers and decoded texels must not meet.
    page_set written, read;
    // The primitive being admitted: its pages and buffer tags.
    page_run frame, zbuf, tex[7];
    u32 tex_runs;
    u64 frame_tag, depth_tag;
    bool barrier;
    // What admitting and queueing a primitive work out from its drawing
    // state alone, kept for the next primitives of the state's name (most
    // come in runs under one state).
    struct state_facts {
        u64 tag = 0; // the name they are for (0: none)
        u64 frame_tag, depth_tag;
        u32 zpsm_code, fbw, tex_runs;
        bool depth, frame_top_kept, depth_top_kept;
        page_run tex[7]; // the pages of the texture's levels
    } facts;
    // Queued pieces of transfers, until the queue is drawn (or they are
    // dropped); bytes held.
    std::vector<queued_upload> uploads;
    size_t upload_bytes = 0;
    // Storage of pieces let go, kept for the next ones: a movie's frames
    // come in pieces of one size, and fresh storage costs page faults.
    std::vector<queued_upload> spare;
    size_t spare_bytes = 0;
};
band_pool pool;

// The slot of the i-th job queued, and of the i-th state kept.
inline u64 slot_of(u64 i) {
    return i & (pool.slots - 1);
}
inline u64 env_slot_of(u64 i) {
    return i & (pool.env_slots - 1);
}
inline void entry_from_job(u64 slot) {
    pool.entries[slot] = sweep_entry_of(pool.jobs[slot]);
}

// A state's name as queued: its stages picked already (the caller's names
// leave this bit clear).
constexpr u64 queued_name = 8;
// The name of the queued state that gs_env holds on this thread, copied
// from the queue (0: none, or gs_env is the caller's own).
thread_local u64 env_held;

// Queued transfers' bytes held at most; past it, the queue is swept of
// pieces overwritten since, and drawn first when that is not enough.
constexpr size_t upload_bytes_max = size_t(16) << 20;

bool touches(const gs_band_rows& rows, s32 y0, s32 y1) {
    if (y0 >= y1) return false;
    const u32 c0 = u32(y0) >> gs_band_rows_log2, c1 = u32(y1 - 1) >> gs_band_rows_log2;
    for (u32 c = c0; c <= c1 && c < c0 + rows.count; c++)
        if (c % rows.count == rows.index) return true;
    return false;
}

void run_job(const band_job& job, u64 slot, const gs_band_rows& rows) {
    gs_written_box& box = pool.boxes[size_t(rows.index) * pool.slots + slot];
    box = {0, 0, 0, 0};
    if (pool.entries[slot].flags & sweep_entry::dropped) return;
    if (job.type == gs_upload_kind) {
        // With several bands each writes its own rows (and makes only
        // their bytes, from an image); the piece waited at a barrier.
        const queued_upload& u = pool.uploads[job.upload];
        thread_local std::vector<u64> made;
        auto bytes = [&](u32 first, u32 n) -> const u64* {
            if (!u.image) return u.data.data() + first;
            made.resize(n);
            u.image->fill(u.image_offset + size_t(first) * 8, size_t(n) * 8,
                          reinterpret_cast<u8*>(made.data()));
            return made.data();
        };
        gs_transfer_replay(u.at, u.image ? u.image_count : u32(u.data.size()),
                           pool.count > 1 ? &rows : nullptr, bytes);
        return;
    }
    if (!touches(rows, job.y0, job.y1)) return;
    // The state as queued is the state the stages were picked from, so it
    // is named apart from the caller's own names.
    const u64 slot_env = env_slot_of(job.env);
    const u64 tag = pool.env_tags[slot_env] ? pool.env_tags[slot_env] | queued_name : 0;
    if (tag == 0 || tag != env_held) {
        gs_env = pool.envs[slot_env];
        env_held = tag;
    }
    gs_select_stages(job.perspective, tag);
    box = gs_band_draw(job.type, job.v, rows);
}

bool all_bands_reached(u64 at) {
    for (u32 k = 0; k < pool.count; k++)
        if (pool.bands[k].next.load(std::memory_order_acquire) < at) return false;
    return true;
}

// A batch is short, so that a thread waiting for a band held by one that
// lost its processor does not wait long.
constexpr u64 batch = 32;

// Draws a batch of band k's published primitives when no other thread
// holds the band; true when it drew any. by_caller: on the caller's thread,
// which then need not be told that the band is free again.
bool draw_band(u32 k, bool by_caller) {
    band_state& b = pool.bands[k];
    const u64 end = pool.published.load(std::memory_order_acquire);
    if (b.next.load(std::memory_order_relaxed) >= end) return false;
    if (b.held.load(std::memory_order_relaxed) || b.held.exchange(true, std::memory_order_acquire))
        return false;
    u64 next = b.next.load(std::memory_order_relaxed);
    const u64 stop = std::min(end, next + batch);
    const gs_band_rows rows{k, pool.count};
    bool stalled = false;
    for (; next < stop; next++) {
        const band_job& job = pool.jobs[slot_of(next)];
        if (job.barrier && !all_bands_reached(next)) {
            stalled = true;
            break;
        }
        run_job(job, slot_of(next), rows);
    }
    if (stalled) pool.stalled.store(true, std::memory_order_seq_cst);
    const bool moved = next != b.next.load(std::memory_order_relaxed);
    b.next.store(next, std::memory_order_release);
    b.held.store(false, std::memory_order_seq_cst);
    // A caller that found the band held looks again.
    if (!by_caller) {
        pool.progress.fetch_add(1, std::memory_order_seq_cst);
        if (pool.caller_waits.load(std::memory_order_seq_cst)) pool.progress.notify_all();
    }
    if (!moved) return false;
    // Threads asleep while a band waited at a barrier look again.
    if (pool.stalled.load(std::memory_order_relaxed) &&
        pool.stalled.exchange(false, std::memory_order_seq_cst) &&
        pool.sleepers.load(std::memory_order_seq_cst)) {
        pool.wake.fetch_add(1, std::memory_order_seq_cst);
        pool.wake.notify_all();
    }
    return true;
}

// True when a band that no thread holds has published work not yet drawn
// (and none waits at a barrier, whose work is not to be had yet).
bool work_to_take() {
    if (pool.stalled.load(std::memory_order_seq_cst)) return false;
    const u64 end = pool.published.load(std::memory_order_seq_cst);
    for (u32 k = 0; k < pool.count; k++)
        if (pool.bands[k].next.load(std::memory_order_relaxed) < end &&
            !pool.bands[k].held.load(std::memory_order_relaxed))
            return true;
    return false;
}

// Draws what can be drawn, the thread's own band first.
bool draw_some(u32 first, bool by_caller) {
    bool any = false;
    for (u32 i = 0; i < pool.count; i++)
        any |= draw_band((first + i) % pool.count, by_caller);
    return any;
}

// A drawing thread draws while there is work it can take and otherwise
// sleeps until the caller publishes more or another band moves past a
// barrier: it never spins, so a thread with nothing to draw costs nothing.
void drawing_thread(u32 index) {
    for (;;) {
        const u32 wake = pool.wake.load(std::memory_order_seq_cst);
        if (pool.stopping.load(std::memory_order_acquire)) return;
        if (draw_some(index, false)) continue;
        // Counted among the sleepers before looking once more: a publisher
        // that stores its end and then finds no sleeper is seen here.
        pool.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!work_to_take()) pool.wake.wait(wake, std::memory_order_seq_cst);
        pool.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// Sleeping threads are woken when the queue is to be finished, or once this
// many primitives wait: a wake-up is a system call, dearer than a small
// primitive, and a thread woken for a few primitives costs more than it
// draws. The queue's end is shown to the threads a few primitives at a
// time.
constexpr u64 wake_every = 64, publish_every = 4;

void publish(u64 end, bool wake) {
    if (!wake && end % publish_every) return;
    pool.published.store(end, std::memory_order_release);
    if (!wake && end - pool.last_wake < wake_every) return;
    // A thread counts itself among the sleepers before it sleeps, and sleeps
    // only while wake is unchanged; one that is missed here sleeps until the
    // next wake, and its bands are drawn by others meanwhile.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (pool.sleepers.load(std::memory_order_relaxed)) {
        pool.wake.fetch_add(1, std::memory_order_seq_cst);
        pool.wake.notify_all();
        pool.last_wake = end;
    }
}

// The caller draws alongside the threads until every band is done; while
// every band left is held by a drawing thread it sleeps until one lets go.
void wait_drawn(u64 end) {
    // Drawing here takes the caller's gs_env and stages: gs_env is put back
    // and the stages are left to be picked again (gs_bands_took_stages).
    static gs_draw_env saved;
    saved = gs_env;
    env_held = 0;
    for (;;) {
        const u32 seen = pool.progress.load(std::memory_order_seq_cst);
        if (draw_some(0, true)) {
            gs_bands_took_stages = true;
            continue;
        }
        if (all_bands_reached(end)) break;
        pool.caller_waits.store(true, std::memory_order_seq_cst);
        pool.progress.wait(seen, std::memory_order_seq_cst);
        pool.caller_waits.store(false, std::memory_order_relaxed);
    }
    if (gs_bands_took_stages) gs_env = saved;
    env_held = 0;
}

// The marks of a queued primitive's writes, as drawing it at once makes them.
void mark_job(u64 slot) {
    if (pool.entries[slot].flags & sweep_entry::dropped) return;
    const band_job& job = pool.jobs[slot];
    pool.drawn++;
    gs_written_box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (u32 k = 0; k < pool.count; k++) {
        const gs_written_box& t = pool.boxes[size_t(k) * pool.slots + slot];
        if (t.x1 <= t.x0) continue;
        b = {std::min(b.x0, t.x0), std::min(b.y0, t.y0), std::max(b.x1, t.x1),
             std::max(b.y1, t.y1)};
    }
    if (b.x1 <= b.x0) return;
    gs_mark_rect(job.fpsm_code, job.fbp_blocks, job.fbw, u32(b.x0), u32(b.y0), u32(b.x1),
                 u32(b.y1));
    if (job.zwrite)
        gs_mark_rect(job.zpsm_code, job.zbp_blocks, job.fbw, u32(b.x0), u32(b.y0), u32(b.x1),
                     u32(b.y1));
}

// The queue's storage, as the thread count and laziness want it; the queue
// is empty.
void size_queue() {
    const bool on = pool.count > 1 || pool.lazy;
    const u32 slots = !on ? 0 : (pool.lazy ? lazy_slots : queue_slots);
    pool.env_head = pool.env_tail = 0;
    if (slots == pool.slots && (!slots || pool.boxes)) return;
    pool.slots = slots;
    pool.env_slots = pool.lazy ? slots >> lazy_envs_per_slot_log2 : slots;
    pool.jobs.reset();
    pool.entries.reset();
    pool.boxes.reset();
    pool.envs.reset();
    pool.env_tags.reset();
    if (!slots) return;
    // Room for what the queue may grow to.
    const u32 most = pool.lazy ? lazy_slots_max : slots;
    const u32 env_most = pool.lazy ? most >> lazy_envs_per_slot_log2 : most;
    pool.jobs = make_queue_array<band_job>(slots, most);
    pool.entries = make_queue_array<sweep_entry>(slots, most);
    pool.boxes = make_queue_array<gs_written_box>(size_t(pool.count) * slots,
                                                  size_t(pool.count) * most);
    pool.envs = make_queue_array<gs_draw_env>(pool.env_slots, env_most);
    pool.env_tags = make_queue_array<u64>(pool.env_slots, env_most);
}

// The queue's rings made bigger, lazily between draws (every published
// primitive drawn, so the threads hold nothing): what is queued keeps its
// place in the order. A ring of n slots grown to m keeps the element of
// index i at i mod n, or moves it up by a multiple of n into slots the
// smaller ring never had, so nothing waiting to move is written over.
void grow_queue(u32 slots, u32 env_slots) {
    if (slots != pool.slots) {
        for (u64 i = pool.marked; i < pool.queued; i++) {
            const u64 from = slot_of(i), to = i & (slots - 1);
            if (to == from) continue;
            pool.jobs[to] = pool.jobs[from];
            pool.entries[to] = pool.entries[from];
        }
        // Each band's boxes are written as it draws a job: nothing to keep.
        pool.slots = slots;
    }
    if (env_slots != pool.env_slots) {
        for (u64 i = pool.env_head; i < pool.env_tail; i++) {
            const u64 from = env_slot_of(i), to = i & (env_slots - 1);
            if (to == from) continue;
            pool.envs[to] = pool.envs[from];
            pool.env_tags[to] = pool.env_tags[from];
        }
        pool.env_slots = env_slots;
    }
}

void stop_threads() {
    gs_bands_finish();
    if (pool.threads.empty()) return;
    pool.stopping.store(true, std::memory_order_seq_cst);
    pool.wake.fetch_add(1, std::memory_order_seq_cst);
    pool.wake.notify_all();
    for (std::thread& t : pool.threads)
        t.join();
    pool.threads.clear();
    pool.stopping.store(false);
}

// The pages of rows [y0, y1), columns 0 to x1, of a buffer at block bp:
// its rows of pages follow one another, so they are one run.
page_run buffer_pages(const gs_layout& l, u32 bp, u32 ppr, u32 x1, s32 y0, s32 y1) {
    const u32 first = (u32(y0) >> l.log2_ph) * ppr;
    const u32 last = (u32(y1 - 1) >> l.log2_ph) * ppr + (x1 >> l.log2_pw);
    const u32 p0 = (bp + first * 32) / 32, p1 = (bp + (last + 1) * 32 - 1) / 32;
    if (p1 >= GS_VRAM_PAGES) return {0, GS_VRAM_PAGES - 1};
    return {p0, p1};
}

// The pages of [0, x1) x [y0, y1) within a buffer's first page (a palette,
// a small texture), from the blocks it covers: a buffer that starts inside
// a page may end there too.
page_run page_pages(const gs_layout& l, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1) {
    u32 lo = UINT32_MAX, hi = 0;
    const u32 bw_px = 1u << l.log2_bw, bh_px = 1u << l.log2_bh;
    for (u32 y = y0 & ~(bh_px - 1); y < y1; y += bh_px)
        for (u32 x = 0; x < x1; x += bw_px) {
            const u32 block = u32((u64(gs_elem_addr(l, bp, bw, x, y)) << l.log2_bits) >> 11);
            lo = std::min(lo, block / 32);
            hi = std::max(hi, block / 32);
        }
    return lo > hi ? page_run{} : page_run{lo, hi};
}

// The whole pages of a buffer that the rectangle [x0, x1) x [y0, y1)
// covers.
page_block whole_pages(const gs_psm_info& psm, u32 bp, u32 ppr, const gs_written_box& r) {
    const gs_layout& l = *psm.layout;
    const u32 pw = 1u << l.log2_pw, ph = 1u << l.log2_ph;
    page_block b;
    // Buffers are at most 2048 pixels each way: 32 pages a row, 64 rows.
    b.base = u16(bp / 32);
    b.ppr = u8(ppr);
    b.cx0 = u8((u32(r.x0) + pw - 1) / pw);
    b.cx1 = u8(std::min(u32(r.x1) / pw, ppr));
    b.cy0 = u8((u32(r.y0) + ph - 1) / ph);
    b.cy1 = u8(u32(r.y1) / ph);
    if (b.cx0 >= b.cx1 || b.cy0 >= b.cy1) b.cx0 = b.cx1 = b.cy0 = b.cy1 = 0;
    b.top_kept = l.log2_bits == 5 && psm.mask != 0xffffffffu;
    return b;
}

page_run level_pages(const gs_decoded_level& d) {
    const std::vector<u16>& pages = gs_texture_level_pages(d); // sorted
    if (pages.empty()) return {};
    return {pages.front(), pages.back()};
}

// Texels lo..hi of an axis of size 1 << log2, through its wrap rule: false
// unless they land on one run a..b of the texture (clamped, or inside one
// period).
bool wrapped_texels(s32 lo, s32 hi, u32 log2, s32 lo_w, s32 hi_w, u32 mask, u32 fix, s32& a,
                    s32& b) {
    const s32 size = s32(1u << log2);
    if (fix != 0 || (mask & u32(size - 1)) != u32(size - 1) || lo_w > hi_w) return false;
    a = std::clamp(lo, lo_w, hi_w);
    b = std::clamp(hi, lo_w, hi_w);
    return 0 <= a && a <= b && b < size;
}

// The pages of the texels a primitive may sample, when its wrap rule
// leaves them one rectangle; else whole.
page_run texel_pages(const gs_sampler& smp, const gs_texel_rect& r, page_run whole) {
    const gs_tex_level& lv = smp.level[0];
    s32 u0, u1, v0, v1;
    if (!wrapped_texels(r.u0, r.u1, lv.log2w, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, u0, u1) ||
        !wrapped_texels(r.v0, r.v1, lv.log2h, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, v0, v1))
        return whole;
    u32 psm, tbp, tbw;
    gs_texture_level_place(*lv.src, psm, tbp, tbw);
    const gs_psm_info* p = gs_psm(psm);
    if (!p) return whole;
    const gs_layout& l = *p->layout;
    return buffer_pages(l, tbp, gs_pages_per_row(l, tbw), u32(u1), v0, v1 + 1);
}

// The pages of the blocks that decoding the texels of r refreshes; the whole
// level's when the decoder takes it whole.
page_run decoded_pages(const gs_sampler& smp, const gs_texel_rect& r, page_run whole) {
    gs_texel_rect blocks;
    if (!gs_texture_prepared_rect(smp, r, &blocks)) return whole;
    u32 psm, tbp, tbw;
    gs_texture_level_place(*smp.level[0].src, psm, tbp, tbw);
    const gs_psm_info* p = gs_psm(psm);
    if (!p) return whole;
    const gs_layout& l = *p->layout;
    return buffer_pages(l, tbp, gs_pages_per_row(l, tbw), u32(blocks.u1), blocks.v0, blocks.v1 + 1);
}

bool written_since_barrier(page_run r) {
    for (const tagged_run& w : pool.writes)
        if (w.pages.meets(r)) return true;
    return false;
}

bool written_under_other_tag(page_run r, u64 tag) {
    for (const tagged_run& w : pool.writes)
        if (w.tag != tag && w.pages.meets(r)) return true;
    return false;
}

void note_write(page_run r, u64 tag) {
    if (r.empty()) return;
    for (tagged_run& w : pool.writes)
        if (w.tag == tag) {
            w.pages.add(r);
            return;
        }
    pool.writes.push_back({tag, r});
}

void note_job(const band_job& job, bool since_barrier) {
    // Only rows of two bands need the notes since the last barrier.
    since_barrier &= pool.count > 1;
    for (u32 i = 0; i < job.tex_runs; i++) {
        pool.read.add(job.tex[i]);
        if (since_barrier) pool.read_since.add(job.tex[i]);
    }
    pool.written.add(job.frame);
    pool.written.add(job.zbuf);
    if (since_barrier) {
        note_write(job.frame, job.frame_tag);
        note_write(job.zbuf, job.depth_tag);
    }
}

void forget_notes() {
    pool.writes.clear();
    pool.read_since.clear();
    pool.written.clear();
    pool.read.clear();
}

// The notes made again from what is queued.
void note_queue() {
    forget_notes();
    gs_bands_pending = pool.queued != pool.marked;
    if (pool.count == 1) {
        // No notes since a barrier: the packed entries say all.
        for (u64 i = pool.marked; i < pool.queued; i++) {
            const sweep_entry& e = pool.entries[slot_of(i)];
            pool.written.add(e.frame);
            if (e.flags & sweep_entry::upload) continue;
            pool.written.add(e.zbuf);
            if (e.tex_runs) pool.read.add(e.tex0);
            for (u32 t = 1; t < e.tex_runs; t++)
                pool.read.add(pool.jobs[slot_of(i)].tex[t]);
        }
        return;
    }
    u64 last_barrier = pool.marked;
    for (u64 i = pool.marked; i < pool.queued; i++)
        if (pool.entries[slot_of(i)].flags & sweep_entry::barrier) last_barrier = i;
    for (u64 i = pool.marked; i < pool.queued; i++)
        note_job(pool.jobs[slot_of(i)], i >= last_barrier);
}

// A queued piece of a transfer let go (drawn or dropped).
void release_upload(u32 index) {
    queued_upload& u = pool.uploads[index];
    pool.upload_bytes -= u.bytes();
    const size_t kept = u.data.capacity() * 8;
    if (kept != 0 && pool.spare_bytes + kept <= upload_bytes_max) {
        u.data.clear();
        u.whole.clear();
        u.image.reset();
        u.image_count = 0;
        pool.spare.push_back(std::move(u));
        pool.spare_bytes += kept;
    }
    u = queued_upload{};
}

// Marks the queued primitives whose every write is overwritten by a later
// one before anything reads it. Walking back from the queue's end, the
// blocks in dead are overwritten whole further on and read by nothing in
// between (low: only the low 24 bits of each word are).
void sweep_unseen() {
    static block_set dead, low; // big for the stack
    dead = low = block_set{};
    auto drop = [](u64 slot) {
        pool.entries[slot].flags |= sweep_entry::dropped;
        pool.dropped++;
    };
    for (u64 i = pool.queued; i-- > pool.marked;) {
        const u64 slot = slot_of(i);
        const sweep_entry& j = pool.entries[slot];
        if (j.flags & sweep_entry::dropped) continue;
        if (j.flags & sweep_entry::upload) {
            const queued_upload& u = pool.uploads[j.upload_index()];
            const block_set& over = u.writes == queued_upload::low_bits ? low : dead;
            const bool gone = u.only_whole ? std::all_of(u.whole.begin(), u.whole.end(),
                                                         [&](u16 b) { return over.holds_block(b); })
                                           : over.holds(j.frame);
            if (gone) {
                drop(slot);
                continue;
            }
            if (u.writes != queued_upload::other_bits)
                for (u16 b : u.whole) {
                    low.add_block(b);
                    if (u.writes == queued_upload::all_bits) dead.add_block(b);
                }
            continue;
        }
        auto gone = [&](page_run r, bool top_kept) {
            return top_kept ? low.holds(r) : dead.holds(r);
        };
        if (gone(j.frame, j.flags & sweep_entry::frame_top_kept) &&
            (!(j.flags & sweep_entry::zwrite) ||
             gone(j.zbuf, j.flags & sweep_entry::depth_top_kept))) {
            drop(slot);
            continue;
        }
        for (const page_block* k : {&j.kill_frame, &j.kill_depth})
            k->each([&](u32 p) {
                low.add_page(p);
                if (!k->top_kept) dead.add_page(p);
            });
        auto read = [&](page_run r) {
            dead.remove(r);
            low.remove(r);
        };
        if (j.tex_runs) read(j.tex0);
        for (u32 t = 1; t < j.tex_runs; t++)
            read(pool.jobs[slot].tex[t]);
        if (j.flags & sweep_entry::reads_frame) read(j.frame);
        if (j.flags & sweep_entry::reads_depth) read(j.zbuf);
    }
}

// The drawing states from the first queued primitive's on are kept, and
// the latest always, for the next primitive to share.
void trim_envs() {
    u64 head = pool.env_tail > pool.env_head ? pool.env_tail - 1 : pool.env_tail;
    for (u64 i = pool.marked; i < pool.queued; i++)
        if (!(pool.entries[slot_of(i)].flags & sweep_entry::upload)) {
            head = std::min(head, pool.jobs[slot_of(i)].env);
            break;
        }
    pool.env_head = head;
}

// The queue starts at first: every band has drawn what came before (lazily,
// nothing published is left undrawn), and is told so before the end.
void restart_queue_at(u64 first) {
    for (u32 k = 0; k < pool.count; k++)
        pool.bands[k].next.store(first, std::memory_order_relaxed);
    pool.published.store(first, std::memory_order_release);
    pool.marked = first;
}

// Sweeps the queue and closes up the gaps, towards its end: what is kept of
// a frame after dropped earlier frames stays where it is, and so do its
// drawing states. The notes are made again from what is left.
void sweep_and_close_up() {
    sweep_unseen();
    u64 to = pool.queued, env_to = pool.env_tail;
    u64 env_from = ~u64(0); // the state of the last primitive kept, as it was
    u64 later = ~u64(0); // the slot of the next primitive kept, in queue order
    for (u64 from = pool.queued; from-- > pool.marked;) {
        const sweep_entry& e = pool.entries[slot_of(from)];
        if (e.flags & sweep_entry::dropped) {
            // A dropped primitive's barrier holds the next one kept.
            if ((e.flags & sweep_entry::barrier) && later != ~u64(0)) {
                pool.jobs[later].barrier = true;
                pool.entries[later].flags |= sweep_entry::barrier;
            }
            if (e.flags & sweep_entry::upload) release_upload(e.upload_index());
            continue;
        }
        --to;
        band_job& k = pool.jobs[slot_of(to)];
        if (to != from) {
            k = pool.jobs[slot_of(from)];
            pool.entries[slot_of(to)] = e;
        }
        if (k.type != gs_upload_kind) {
            // States come in queue order, so a state moves only to where a
            // later one was.
            if (k.env != env_from) {
                env_from = k.env;
                if (--env_to != k.env) {
                    pool.envs[env_slot_of(env_to)] = pool.envs[env_slot_of(k.env)];
                    pool.env_tags[env_slot_of(env_to)] = pool.env_tags[env_slot_of(k.env)];
                }
            }
            k.env = env_to;
        }
        later = slot_of(to);
    }
    restart_queue_at(to);
    pool.env_head = env_to;
    trim_envs();
    // The pieces still queued, closed up too: a queue never drawn whole
    // (a movie that nobody looks at) leaves no trail of pieces let go.
    std::vector<queued_upload> kept;
    for (u64 i = pool.marked; i < pool.queued; i++) {
        if (!(pool.entries[slot_of(i)].flags & sweep_entry::upload)) continue;
        band_job& j = pool.jobs[slot_of(i)];
        kept.push_back(std::move(pool.uploads[j.upload]));
        j.upload = u32(kept.size() - 1);
        entry_from_job(slot_of(i));
    }
    pool.uploads.swap(kept);
    note_queue();
}

// Draws the queue up to end (lazily: what is left may still be dropped).
void draw_oldest(u64 end) {
    if (end <= pool.marked) return;
    publish(end, true);
    wait_drawn(end);
    for (u64 i = pool.marked; i < end; i++) {
        mark_job(slot_of(i));
        const band_job& j = pool.jobs[slot_of(i)];
        if (j.type == gs_upload_kind) release_upload(j.upload);
    }
    pool.marked = end;
    trim_envs();
    note_queue();
}

// A full lazy queue: swept, then grown while what is left fills more than
// half of it, and at its bound its oldest part drawn.
void make_room() {
    sweep_and_close_up();
    u32 slots = pool.slots, env_slots = pool.env_slots;
    while (pool.queued - pool.marked > slots / 2 && slots < lazy_slots_max)
        slots *= 2;
    while (pool.env_tail - pool.env_head > env_slots / 2 &&
           env_slots < lazy_slots_max >> lazy_envs_per_slot_log2)
        env_slots *= 2;
    grow_queue(slots, env_slots);
    if (pool.queued - pool.marked > pool.slots / 2) draw_oldest(pool.queued - pool.slots / 2);
    if (pool.env_tail - pool.env_head > pool.env_slots / 2) {
        // Up to the first primitive in the newer half of the states.
        const u64 keep = pool.env_tail - pool.env_slots / 2;
        u64 end = pool.marked;
        while (end < pool.queued && (pool.jobs[slot_of(end)].type == gs_upload_kind ||
                                     pool.jobs[slot_of(end)].env < keep))
            end++;
        draw_oldest(end);
    }
}

// The drawing state of the primitive being pushed: the latest kept when it
// is the same (of the same name, or compared byte for byte).
u64 push_env(const gs_draw_env& e, u64 tag) {
    if (pool.env_tail > pool.env_head) {
        const u64 last = env_slot_of(pool.env_tail - 1);
        if (tag != 0 && pool.env_tags[last] == tag) return pool.env_tail - 1;
        if (std::memcmp(&pool.envs[last], &e, sizeof e) == 0) {
            pool.env_tags[last] = tag;
            return pool.env_tail - 1;
        }
    }
    pool.envs[env_slot_of(pool.env_tail)] = e;
    pool.env_tags[env_slot_of(pool.env_tail)] = tag;
    return pool.env_tail++;
}

} // namespace

u32 gs_default_draw_threads(bool keeps_pace) {
    // Only a count of 1 to 16, read as the command line reads its numbers
    // (which refuses any other).
    u64 n = 0;
    if (const char* env = std::getenv("KOVIR_GS_THREADS");
        env && host_number_read(env, 1, max_threads, &n).empty())
        return u32(n);
    if (keeps_pace) return 1;
    // The processors this process may run on, not all the machine has: a
    // game confined to two cores (taskset, a container) with four drawing
    // threads only makes them take turns.
    u32 hw = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) hw = u32(CPU_COUNT(&allowed));
    return std::clamp<u32>(hw, 1, 4);
}

void gs_set_draw_threads(u32 n) {
    n = std::clamp<u32>(n, 1, max_threads);
    if (n == pool.count) return;
    stop_threads();
    static const bool stop_at_exit = (std::atexit(stop_threads), true);
    (void)stop_at_exit;
    pool.published.store(0);
    for (band_state& b : pool.bands)
        b.next.store(0);
    pool.queued = pool.marked = pool.last_wake = 0;
    pool.count = n;
    pool.slots = 0; // the boxes are per band
    size_queue();
    // The caller is the n-th drawing thread while it waits for the queue.
    for (u32 k = 1; k < n; k++)
        pool.threads.emplace_back(drawing_thread, k);
}

u32 gs_draw_threads() {
    return pool.count;
}

bool gs_default_lazy_drawing() {
    const char* env = std::getenv("KOVIR_GS_LAZY");
    return !(env && env[0] == '0' && env[1] == 0);
}

void gs_set_lazy_drawing(bool on) {
    if (on == pool.lazy) return;
    gs_bands_finish();
    pool.lazy = on;
    pool.published.store(pool.queued);
    size_queue();
}

bool gs_lazy_drawing() {
    return pool.lazy;
}

u64 gs_bands_dropped() {
    return pool.dropped;
}

gs_bands_queue gs_bands_queue_now() {
    gs_bands_queue q;
    q.queued = u32(pool.queued - pool.marked);
    q.slots = pool.slots;
    q.slots_max = pool.lazy ? lazy_slots_max : pool.slots;
    q.states = u32(pool.env_tail - pool.env_head);
    q.state_slots = pool.env_slots;
    q.state_slots_max = pool.lazy ? lazy_slots_max >> lazy_envs_per_slot_log2 : pool.env_slots;
    q.dropped = pool.dropped;
    q.drawn = pool.drawn;
    return q;
}

bool gs_bands_on() {
    return pool.count > 1 || pool.lazy;
}

bool gs_bands_pending;
bool gs_bands_took_stages;

void gs_bands_drain() {
    gs_bands_pending = false;
    if (pool.queued == pool.marked) return;
    if (pool.lazy) sweep_unseen();
    publish(pool.queued, true);
    wait_drawn(pool.queued);
    for (u64 i = pool.marked; i < pool.queued; i++)
        mark_job(slot_of(i));
    pool.marked = pool.queued;
    trim_envs();
    forget_notes();
    for (u32 i = 0; i < pool.uploads.size(); i++)
        release_upload(i);
    pool.uploads.clear();
    pool.upload_bytes = 0;
}

void gs_bands_finish_for(u32 psm, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1, bool write) {
    if (!gs_bands_pending) return;
    const gs_psm_info* p = gs_psm(psm);
    if (!p || x1 > 2048 || y1 > 2048) { // unknown, or wrapping round the coordinates
        gs_bands_drain();
        return;
    }
    if (x1 == 0 || y0 >= y1) return;
    const page_run pages = x1 <= (1u << p->layout->log2_pw) && y1 <= (1u << p->layout->log2_ph)
                               ? page_pages(*p->layout, bp, bw, x1, y0, y1)
                               : buffer_pages(*p->layout, bp, gs_pages_per_row(*p->layout, bw),
                                              x1 - 1, s32(y0), s32(y1));
    if (pool.written.meets(pages) || (write && pool.read.meets(pages))) gs_bands_drain();
}

bool gs_bands_upload_waits(u32 psm, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1, size_t bytes,
                           bool banded) {
    if (!gs_bands_pending) return false;
    const gs_psm_info* p = gs_psm(psm);
    bool queue = pool.lazy && (pool.count == 1 || banded) && bytes != 0 && p && x1 <= 2048 &&
                 y1 <= 2048 &&
                 pool.queued - pool.marked < pool.slots;
    if (queue && pool.upload_bytes + bytes > upload_bytes_max) {
        // Pieces overwritten since (an earlier frame's picture) go first.
        sweep_and_close_up();
        queue = pool.upload_bytes + bytes <= upload_bytes_max && gs_bands_pending;
    }
    if (!queue) {
        gs_bands_finish_for(psm, bp, bw, x1, y0, y1, true);
        return false;
    }
    if (x1 == 0 || y0 >= y1) return false;
    const page_run pages =
        buffer_pages(*p->layout, bp, gs_pages_per_row(*p->layout, bw), x1 - 1, s32(y0), s32(y1));
    return pool.written.meets(pages) || pool.read.meets(pages);
}

void gs_bands_push_upload(const gs_transfer_state& at, const u64* data, u32 count, u32 pixels,
                          const std::shared_ptr<const gs_host_image>* image, size_t image_offset) {
    if (pixels == 0 || at.w == 0) return;
    const gs_psm_info& p = *gs_psm(at.psm);
    const gs_layout& l = *p.layout;
    band_job& job = pool.jobs[slot_of(pool.queued)];
    job = band_job{};
    job.type = gs_upload_kind;
    job.upload = u32(pool.uploads.size());
    queued_upload& u = pool.uploads.emplace_back();
    if (!image && !pool.spare.empty()) {
        // The latest let go that holds the piece, else the latest.
        size_t k = pool.spare.size() - 1;
        for (size_t i = pool.spare.size(); i-- > 0;)
            if (pool.spare[i].data.capacity() >= count) {
                k = i;
                break;
            }
        u = std::move(pool.spare[k]);
        if (k + 1 != pool.spare.size()) pool.spare[k] = std::move(pool.spare.back());
        pool.spare.pop_back();
        pool.spare_bytes -= u.data.capacity() * 8;
    }
    u.at = at;
    if (image) {
        u.image = *image;
        u.image_offset = image_offset;
        u.image_count = count;
    } else {
        u.data.assign(data, data + count);
    }
    // Pixels of less than a word are whole elements; of a word, all of it,
    // its low 24 bits or its top byte's.
    u.writes = l.log2_bits < 5 || p.mask == 0xffffffffu     ? queued_upload::all_bits
               : p.mask == 0xffffffu && p.shift == 0 ? queued_upload::low_bits
                                                      : queued_upload::other_bits;
    // The rows it reaches, and those it writes whole (from its first row
    // when it starts a row, to its last when it ends one).
    const u64 first = u64(at.y) * at.w + at.x, end = first + pixels;
    const u32 row0 = at.y, row1 = u32((end - 1) / at.w) + 1;
    const u32 whole0 = at.x == 0 ? row0 : row0 + 1, whole1 = u32(end / at.w);
    job.frame = buffer_pages(l, at.bp, gs_pages_per_row(l, at.bw), at.x0 + at.w - 1,
                             s32(at.y0 + row0), s32(at.y0 + row1));
    // The blocks inside the rows written whole.
    const u32 bw_px = 1u << l.log2_bw, bh_px = 1u << l.log2_bh;
    const u32 x0 = at.x0, x1 = at.x0 + at.w;
    const u32 y0 = at.y0 + whole0, y1 = at.y0 + std::max(whole0, whole1);
    const u32 bx0 = (x0 + bw_px - 1) / bw_px, bx1 = x1 / bw_px;
    const u32 by0 = (y0 + bh_px - 1) / bh_px, by1 = y1 / bh_px;
    for (u32 by = by0; by < by1; by++)
        for (u32 bx = bx0; bx < bx1; bx++)
            u.whole.push_back(u16(gs_elem_block(
                l.log2_bits, gs_elem_addr(l, at.bp, at.bw, bx * bw_px, by * bh_px))));
    u.only_whole = !u.whole.empty() && whole0 == row0 && whole1 == row1 && x0 % bw_px == 0 &&
                   x1 % bw_px == 0 && y0 % bh_px == 0 && y1 % bh_px == 0;
    pool.upload_bytes += u.bytes();
    job.frame_tag = ~u64(0);
    job.barrier = pool.barrier;
    pool.barrier = false;
    if (pool.count > 1) {
        // Its rows in every band wait for everything queued before it; what
        // comes after and meets it is kept apart by its notes (a tag of its
        // own).
        job.barrier = true;
        pool.writes.clear();
        pool.read_since.clear();
    }
    note_job(job, true);
    entry_from_job(slot_of(pool.queued));
    gs_bands_pending = true;
    ++pool.queued;
}

namespace {

// The facts of gs_env's state, named tag (0: unnamed, made afresh).
const band_pool::state_facts& state_facts_of(u64 tag) {
    band_pool::state_facts& f = pool.facts;
    if (tag != 0 && f.tag == tag) return f;
    const gs_draw_env& e = gs_env;
    const gs_context_regs& c = gs.ctx[(gs_prim_attrs() & GS_PRIM_CTXT) ? 1 : 0];
    f.tag = tag;
    f.zpsm_code = 0x30 | (u32(c.zbuf >> 24) & 0xf);
    f.fbw = u32(c.frame >> 16) & 0x3f;
    f.depth = e.zwrite || e.ztest;
    f.frame_tag = u64(e.fpsm_code) | u64(e.fbp_blocks) << 8 | u64(e.fppr) << 32;
    f.depth_tag = u64(1) << 63 | u64(f.zpsm_code) | u64(e.zbp_blocks) << 8 | u64(e.zppr) << 32;
    auto top_kept = [](const gs_psm_info& p) {
        return p.layout->log2_bits == 5 && p.mask != 0xffffffffu;
    };
    f.frame_top_kept = top_kept(*e.fpsm);
    f.depth_top_kept = top_kept(*e.zpsm);
    f.tex_runs = e.tme ? e.tex.levels : 0;
    for (u32 i = 0; i < f.tex_runs; i++)
        f.tex[i] = level_pages(*e.tex.level[i].src);
    return f;
}

} // namespace

bool gs_bands_admit(s32 y0, s32 y1, bool decodes, const gs_texel_rect* texels,
                    const gs_texel_rect* decoded, u64 tag) {
    const gs_draw_env& e = gs_env;
    const band_pool::state_facts& f = state_facts_of(tag);
    pool.frame_tag = f.frame_tag;
    pool.depth_tag = f.depth_tag;
    page_run &frame = pool.frame, &zbuf = pool.zbuf;
    frame = zbuf = page_run{};
    if (y0 < y1) {
        frame = buffer_pages(*e.fpsm->layout, e.fbp_blocks, e.fppr, u32(e.sx1), y0, y1);
        if (f.depth) zbuf = buffer_pages(*e.zpsm->layout, e.zbp_blocks, e.zppr, u32(e.sx1), y0, y1);
    }
    pool.tex_runs = f.tex_runs;
    bool self = frame.meets(zbuf);
    for (u32 i = 0; i < pool.tex_runs; i++) {
        pool.tex[i] = f.tex[i];
        if (i == 0 && texels && pool.tex_runs == 1) pool.tex[0] = texel_pages(e.tex, *texels, pool.tex[0]);
        self |= pool.tex[i].meets(frame) || pool.tex[i].meets(zbuf);
    }
    // A primitive that reads what it draws, or whose buffers overlap, is
    // drawn at once: its rows are not independent.
    if (self) {
        gs_bands_finish();
        return false;
    }
    if (pool.queued - pool.marked == pool.slots || pool.env_tail - pool.env_head == pool.env_slots) {
        if (pool.lazy)
            make_room();
        else
            gs_bands_finish();
    }
    pool.barrier = false;
    if (pool.queued != pool.marked) {
        // The texels are decoded now, from what queued primitives may not
        // have drawn yet: all the decoder refreshes, margin and whole
        // blocks included, not only what is sampled.
        bool clash = false;
        for (u32 i = 0; i < pool.tex_runs && !clash; i++) {
            const page_run refreshed = i == 0 && decoded && pool.tex_runs == 1
                                           ? decoded_pages(e.tex, *decoded, level_pages(*e.tex.level[0].src))
                                           : pool.tex[i];
            clash = decodes && pool.written.meets(refreshed);
        }
        if (clash) {
            gs_bands_finish();
            return true;
        }
        // Rows of one band are drawn in queue order; rows of two bands are
        // not, so with several every page is read or written by one side
        // (lazily, of the queue since the last barrier).
        bool apart = false;
        if (pool.count > 1) {
            apart = pool.read_since.meets(frame) || pool.read_since.meets(zbuf) ||
                    written_under_other_tag(frame, pool.frame_tag) ||
                    written_under_other_tag(zbuf, pool.depth_tag) ||
                    pool.writes.size() >= max_runs;
            for (u32 i = 0; i < pool.tex_runs && !apart; i++)
                apart = written_since_barrier(pool.tex[i]);
        }
        if (apart && pool.lazy) {
            pool.barrier = true;
            pool.writes.clear();
            pool.read_since.clear();
        } else if (apart) {
            gs_bands_finish();
        }
    }
    return true;
}

void gs_bands_push(u32 type, const gs_vertex* v, bool perspective, s32 y0, s32 y1,
                   const gs_written_box* covers, u64 tag) {
    if (y0 >= y1) return;
    const gs_draw_env& e = gs_env;
    // Worked out for this primitive's state as it was admitted.
    const band_pool::state_facts& f = pool.facts;
    band_job& job = pool.jobs[slot_of(pool.queued)];
    job.type = type;
    job.perspective = perspective;
    job.barrier = pool.barrier;
    pool.barrier = false;
    std::copy(v, v + (type == GS_PRIM_SPRITE ? 2 : 3), job.v);
    job.y0 = y0;
    job.y1 = y1;
    job.fpsm_code = e.fpsm_code;
    job.fbp_blocks = e.fbp_blocks;
    job.fbw = f.fbw;
    job.zpsm_code = f.zpsm_code;
    job.zbp_blocks = e.zbp_blocks;
    job.zwrite = e.zwrite;
    job.frame = pool.frame;
    job.zbuf = pool.zbuf;
    job.tex_runs = u8(pool.tex_runs);
    std::copy(pool.tex, pool.tex + pool.tex_runs, job.tex);
    job.frame_tag = pool.frame_tag;
    job.depth_tag = pool.depth_tag;
    job.frame_top_kept = f.frame_top_kept;
    job.depth_top_kept = f.depth_top_kept;
    job.reads_frame = e.abe || e.date;
    job.reads_depth = e.ztest;
    job.kill_frame = job.kill_depth = page_block{};
    // A rectangle written whatever is there overwrites the pages it covers.
    if (covers && !e.abe && !e.ate && !e.date && !e.ztest) {
        if (e.fbmsk == 0) job.kill_frame = whole_pages(*e.fpsm, e.fbp_blocks, e.fppr, *covers);
        if (e.zwrite) job.kill_depth = whole_pages(*e.zpsm, e.zbp_blocks, e.zppr, *covers);
    }
    job.env = push_env(e, tag);
    note_job(job, true);
    entry_from_job(slot_of(pool.queued));
    gs_bands_pending = true;
    ++pool.queued;
    if (!pool.lazy) publish(pool.queued, false);
}
