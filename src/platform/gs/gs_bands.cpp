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
#include "platform/gs/gs_bands.h"

#include "platform/gs/gs.h"
#include "platform/gs/gs_draw.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr u32 max_threads = 16;
constexpr u32 queue_slots = 2048;
// Looks a drawing thread takes at the queue before it sleeps: a queue
// running dry between two primitives costs no system call. A plain load,
// no pause instruction: under a hypervisor that traps long pause loops, a
// paused thread lost its processor for milliseconds.
constexpr int spin_rounds = 20000;
inline void spin_pause() {
    asm volatile("" ::: "memory");
}

struct band_job {
    u32 type;
    bool perspective;
    gs_vertex v[3];
    s32 y0, y1; // rows the primitive may reach
    // What marks its writes.
    u32 fpsm_code, fbp_blocks, fbw, zpsm_code, zbp_blocks;
    bool zwrite;
    gs_draw_env env;
};

// A band: the rows its owner index stands for, drawn by whichever thread
// holds it, one batch of primitives at a time and in queue order.
struct alignas(64) band_state {
    std::atomic<bool> held{false};
    std::atomic<u64> next{0}; // first primitive not yet drawn in the band
};

// Pages lo..hi of local memory (inclusive): what a primitive reads or
// writes, taken as one run of pages (a run round the end of memory is all of
// it).
struct page_run {
    u32 lo = 1, hi = 0; // empty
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
// Pages written by queued primitives under one buffer geometry: pages
// written under two geometries may be the same memory in rows of two bands.
struct tagged_run {
    u64 tag;
    page_run pages;
};
constexpr size_t max_runs = 16;

struct band_pool {
    u32 count = 1; // bands; 1: none, primitives are drawn at once
    std::vector<std::thread> threads;
    std::unique_ptr<band_job[]> jobs;
    // Each band's written box of each queued primitive, band after band.
    std::unique_ptr<gs_written_box[]> boxes;
    alignas(64) std::atomic<u64> published{0};
    alignas(64) std::atomic<u32> wake{0}; // moves on when sleeping threads are to look
    alignas(64) std::atomic<u32> sleepers{0};
    alignas(64) std::atomic<bool> stopping{false};
    band_state bands[max_threads];
    // The caller's side.
    u64 queued = 0, marked = 0, last_wake = 0;
    std::vector<tagged_run> writes;
    std::vector<page_run> reads;
    // The primitive being admitted: its pages and buffer tags.
    page_run frame, zbuf, tex[7];
    u32 tex_runs;
    u64 frame_tag, depth_tag;
};
band_pool pool;

bool touches(const gs_band_rows& rows, s32 y0, s32 y1) {
    if (y0 >= y1) return false;
    const u32 c0 = u32(y0) >> gs_band_rows_log2, c1 = u32(y1 - 1) >> gs_band_rows_log2;
    for (u32 c = c0; c <= c1 && c < c0 + rows.count; c++)
        if (c % rows.count == rows.index) return true;
    return false;
}

void run_job(const band_job& job, u64 slot, const gs_band_rows& rows) {
    gs_written_box& box = pool.boxes[size_t(rows.index) * queue_slots + slot];
    box = {0, 0, 0, 0};
    if (!touches(rows, job.y0, job.y1)) return;
    gs_env = job.env;
    gs_select_stages(job.perspective);
    box = gs_band_draw(job.type, job.v, rows);
}

// A batch is short, so that a thread waiting for a band held by one that
// lost its processor does not wait long.
constexpr u64 batch = 32;

// Draws a batch of band k's published primitives when no other thread
// holds the band; true when it drew any.
bool draw_band(u32 k) {
    band_state& b = pool.bands[k];
    const u64 end = pool.published.load(std::memory_order_acquire);
    if (b.next.load(std::memory_order_relaxed) >= end) return false;
    if (b.held.load(std::memory_order_relaxed) || b.held.exchange(true, std::memory_order_acquire))
        return false;
    u64 next = b.next.load(std::memory_order_relaxed);
    const u64 stop = std::min(end, next + batch);
    const gs_band_rows rows{k, pool.count};
    for (; next < stop; next++)
        run_job(pool.jobs[next % queue_slots], next % queue_slots, rows);
    b.next.store(next, std::memory_order_release);
    b.held.store(false, std::memory_order_release);
    return true;
}

// Draws what can be drawn, the thread's own band first.
bool draw_some(u32 first) {
    bool any = false;
    for (u32 i = 0; i < pool.count; i++)
        any |= draw_band((first + i) % pool.count);
    return any;
}

void drawing_thread(u32 index) {
    for (;;) {
        const u32 wake = pool.wake.load(std::memory_order_acquire);
        if (draw_some(index)) continue;
        bool found = false;
        for (int i = 0; i < spin_rounds && !found; i++) {
            spin_pause();
            found = pool.wake.load(std::memory_order_relaxed) != wake ||
                    pool.bands[index].next.load(std::memory_order_relaxed) <
                        pool.published.load(std::memory_order_relaxed);
        }
        if (pool.stopping.load(std::memory_order_acquire)) return;
        if (found) continue;
        pool.sleepers.fetch_add(1, std::memory_order_seq_cst);
        pool.wake.wait(wake, std::memory_order_seq_cst);
        pool.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// Sleeping threads are woken when the queue is to be finished, or once this
// many primitives wait: a wake-up is a system call, dearer than a small
// primitive.
// The queue's end is shown to the threads a few primitives at a time: each
// store takes the line the spinning threads read from all of them.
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

// The caller draws alongside the threads until every band is done: it
// never waits on a thread that has not got a processor.
void wait_drawn() {
    // Drawing here takes the caller's gs_env and stages: gs_env is put back
    // and the stages are left to be picked again (gs_bands_took_stages).
    static gs_draw_env saved;
    saved = gs_env;
    for (;;) {
        if (draw_some(0)) gs_bands_took_stages = true;
        bool all = true;
        for (u32 k = 0; k < pool.count; k++)
            all &= pool.bands[k].next.load(std::memory_order_acquire) >= pool.queued;
        if (all) break;
        std::this_thread::yield();
    }
    if (gs_bands_took_stages) gs_env = saved;
}

// The marks of a queued primitive's writes, as drawing it at once makes them.
void mark_job(u64 slot) {
    const band_job& job = pool.jobs[slot];
    gs_written_box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (u32 k = 0; k < pool.count; k++) {
        const gs_written_box& t = pool.boxes[size_t(k) * queue_slots + slot];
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

void stop_threads() {
    gs_bands_finish();
    if (pool.threads.empty()) return;
    pool.stopping.store(true, std::memory_order_seq_cst);
    pool.wake.fetch_add(1, std::memory_order_seq_cst);
    pool.wake.notify_all();
    for (std::thread& t : pool.threads)
        t.join();
    pool.threads.clear();
    pool.jobs.reset();
    pool.boxes.reset();
    pool.published.store(0);
    pool.stopping.store(false);
    for (band_state& b : pool.bands)
        b.next.store(0);
    pool.queued = pool.marked = pool.last_wake = 0;
    pool.count = 1;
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

page_run level_pages(const gs_decoded_level& d) {
    const std::vector<u16>& pages = gs_texture_level_pages(d); // sorted
    if (pages.empty()) return {};
    return {pages.front(), pages.back()};
}

bool written_under_other_tag(page_run r, u64 tag) {
    for (const tagged_run& w : pool.writes)
        if (w.tag != tag && w.pages.meets(r)) return true;
    return false;
}

bool written(page_run r) {
    for (const tagged_run& w : pool.writes)
        if (w.pages.meets(r)) return true;
    return false;
}

bool read(page_run r) {
    for (const page_run& p : pool.reads)
        if (p.meets(r)) return true;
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

void note_read(page_run r) {
    if (r.empty()) return;
    for (page_run& p : pool.reads)
        if (p.meets(r) || p.lo == r.hi + 1 || r.lo == p.hi + 1) {
            p.add(r);
            return;
        }
    pool.reads.push_back(r);
}

} // namespace

u32 gs_default_draw_threads() {
    if (const char* env = std::getenv("KOVIR_GS_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(env, &end, 10);
        if (end != env && *end == 0 && n >= 1) return u32(std::min<unsigned long>(n, max_threads));
    }
    const u32 hw = std::thread::hardware_concurrency();
    return std::clamp<u32>(hw, 1, 4);
}

void gs_set_draw_threads(u32 n) {
    n = std::clamp<u32>(n, 1, max_threads);
    if (n == pool.count) return;
    stop_threads();
    if (n == 1) return;
    static const bool stop_at_exit = (std::atexit(stop_threads), true);
    (void)stop_at_exit;
    pool.count = n;
    pool.jobs = std::make_unique<band_job[]>(queue_slots);
    pool.boxes = std::make_unique<gs_written_box[]>(size_t(n) * queue_slots);
    // The caller is the n-th drawing thread while it waits for the queue.
    for (u32 k = 1; k < n; k++)
        pool.threads.emplace_back(drawing_thread, k);
}

u32 gs_draw_threads() {
    return pool.count;
}

bool gs_bands_on() {
    return pool.count > 1;
}

bool gs_bands_pending;
bool gs_bands_took_stages;

void gs_bands_drain() {
    gs_bands_pending = false;
    if (pool.queued == pool.marked) return;
    publish(pool.queued, true);
    wait_drawn();
    for (u64 i = pool.marked; i < pool.queued; i++)
        mark_job(i % queue_slots);
    pool.marked = pool.queued;
    pool.reads.clear();
    pool.writes.clear();
}

void gs_bands_finish_for(u32 psm, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1, bool write) {
    if (!gs_bands_pending) return;
    const gs_psm_info* p = gs_psm(psm);
    if (!p || x1 > 2048 || y1 > 2048) { // unknown, or wrapping round the coordinates
        gs_bands_drain();
        return;
    }
    if (x1 == 0 || y0 >= y1) return;
    const page_run pages =
        buffer_pages(*p->layout, bp, gs_pages_per_row(*p->layout, bw), x1 - 1, s32(y0), s32(y1));
    if (written(pages) || (write && read(pages))) gs_bands_drain();
}

bool gs_bands_admit(s32 y0, s32 y1) {
    const gs_draw_env& e = gs_env;
    const gs_context_regs& c = gs.ctx[(gs_prim_attrs() & GS_PRIM_CTXT) ? 1 : 0];
    const u32 zpsm_code = 0x30 | (u32(c.zbuf >> 24) & 0xf);
    const bool depth = e.zwrite || e.ztest;
    pool.frame_tag = u64(e.fpsm_code) | u64(e.fbp_blocks) << 8 | u64(e.fppr) << 32;
    pool.depth_tag = u64(1) << 63 | u64(zpsm_code) | u64(e.zbp_blocks) << 8 | u64(e.zppr) << 32;
    page_run &frame = pool.frame, &zbuf = pool.zbuf;
    frame = zbuf = page_run{};
    if (y0 < y1) {
        frame = buffer_pages(*e.fpsm->layout, e.fbp_blocks, e.fppr, u32(e.sx1), y0, y1);
        if (depth) zbuf = buffer_pages(*e.zpsm->layout, e.zbp_blocks, e.zppr, u32(e.sx1), y0, y1);
    }
    pool.tex_runs = e.tme ? e.tex.levels : 0;
    bool self = frame.meets(zbuf);
    for (u32 i = 0; i < pool.tex_runs; i++) {
        pool.tex[i] = level_pages(*e.tex.level[i].src);
        self |= pool.tex[i].meets(frame) || pool.tex[i].meets(zbuf);
    }
    // A primitive that reads what it draws, or whose buffers overlap, is
    // drawn at once: its rows are not independent.
    if (self) {
        gs_bands_finish();
        return false;
    }
    if (pool.queued != pool.marked) {
        bool clash = pool.queued - pool.marked == queue_slots || read(frame) || read(zbuf) ||
                     written_under_other_tag(frame, pool.frame_tag) ||
                     written_under_other_tag(zbuf, pool.depth_tag) ||
                     pool.writes.size() >= max_runs || pool.reads.size() >= max_runs;
        for (u32 i = 0; i < pool.tex_runs && !clash; i++)
            clash = written(pool.tex[i]);
        if (clash) gs_bands_finish();
    }
    return true;
}

void gs_bands_push(u32 type, const gs_vertex* v, bool perspective, s32 y0, s32 y1) {
    if (y0 >= y1) return;
    const gs_draw_env& e = gs_env;
    const gs_context_regs& c = gs.ctx[(gs_prim_attrs() & GS_PRIM_CTXT) ? 1 : 0];
    for (u32 i = 0; i < pool.tex_runs; i++)
        note_read(pool.tex[i]);
    note_write(pool.frame, pool.frame_tag);
    note_write(pool.zbuf, pool.depth_tag);
    band_job& job = pool.jobs[pool.queued % queue_slots];
    job.type = type;
    job.perspective = perspective;
    std::copy(v, v + (type == GS_PRIM_SPRITE ? 2 : 3), job.v);
    job.y0 = y0;
    job.y1 = y1;
    job.fpsm_code = e.fpsm_code;
    job.fbp_blocks = e.fbp_blocks;
    job.fbw = u32(c.frame >> 16) & 0x3f;
    job.zpsm_code = 0x30 | (u32(c.zbuf >> 24) & 0xf);
    job.zbp_blocks = e.zbp_blocks;
    job.zwrite = e.zwrite;
    job.env = e;
    gs_bands_pending = true;
    publish(++pool.queued, false);
}
