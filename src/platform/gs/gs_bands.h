// Drawing on several threads: the rows are split in bands (interleaved runs
// of 16 rows), and each band's share of every primitive is drawn in the
// order the primitives came, so every pixel sees its writes in that order
// whatever the number of threads.
#pragma once
#include "platform/types.h"

#include <functional>
#include <memory>
#include <vector>

struct gs_host_image;
struct gs_vertex;
struct gs_decoded_level;
struct gs_texel_rect;
struct gs_transfer_state;

// Rows [16 k, 16 k + 16) belong to band k mod count. A run of 16 rows holds
// whole 8 x 8 blocks of every buffer format.
constexpr u32 gs_band_rows_log2 = 4;
struct gs_band_rows {
    u32 index, count;
    bool owns(s32 y) const { return (u32(y) >> gs_band_rows_log2) % count == index; }
    // The first row at or after y that the band owns.
    s32 next_owned(s32 y) const {
        const u32 run = u32(y) >> gs_band_rows_log2;
        const u32 ahead = (index + count - run % count) % count;
        return ahead == 0 ? y : s32((run + ahead) << gs_band_rows_log2);
    }
};

// Bounding box of what a primitive wrote (end exclusive; empty when x1 <= x0).
struct gs_written_box {
    s32 x0, y0, x1, y1;
};

// True when primitives are queued for the drawing threads (or, lazy, left
// until something looks) rather than drawn at once.
bool gs_bands_on();
// Waits until every queued primitive is drawn and its writes are marked: run
// before anything reads or writes local memory, or changes what the queued
// primitives read (the texture cache, the palette copies). Cheap when
// nothing is queued.
extern bool gs_bands_pending; // primitives are queued
// Set when finishing drew on the caller's thread: gs_env is as it was, but
// the stages must be picked again before the caller draws.
extern bool gs_bands_took_stages;
void gs_bands_drain();
inline void gs_bands_finish() {
    if (gs_bands_pending) gs_bands_drain();
}
// gs_bands_finish when queued primitives write the pixels [0, x1) x
// [y0, y1) of a buffer of storage mode psm at block bp, width bw (in 64
// pixels), that are to be read, or (write) read or write what is to be
// written there.
void gs_bands_finish_for(u32 psm, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1, bool write);

// Before a piece of a host-to-local transfer writes [0, x1) x [y0, y1):
// true when it is to be queued behind queued drawing that meets it (lazily;
// bytes: the size of the quadwords it would hold), else false once nothing
// queued meets it. banded: the piece can be written band by band (whole
// 32-bit words from an even pixel, in rows of an even width); with several
// bands only such a piece is queued.
bool gs_bands_upload_waits(u32 psm, u32 bp, u32 bw, u32 x1, u32 y0, u32 y1, size_t bytes,
                           bool banded);
// Queues a piece of a transfer: the transfer as the piece found it, the
// count quadwords its pixels come from and the pixels they fill. Its writes
// are marked by the caller; local memory takes them when the queue is
// drawn, in their place in order. From an image (image not null) the
// piece holds the image and where its quadwords lie in it, not their bytes,
// and data is not read.
void gs_bands_push_upload(const gs_transfer_state& at, const u64* data, u32 count, u32 pixels,
                          const std::shared_ptr<const gs_host_image>* image = nullptr,
                          size_t image_offset = 0);
// The writes of a queued piece of count quadwords, as they were when it
// came, without marks (gs_transfer.cpp); bytes(first, n) gives quadwords
// [first, first + n) of it. rows: null for all its rows, else only the rows
// of one band (a banded piece).
using gs_upload_bytes = std::function<const u64*(u32 first, u32 n)>;
void gs_transfer_replay(const gs_transfer_state& at, u32 count, const gs_band_rows* rows,
                        const gs_upload_bytes& bytes);

// Whether a primitive set up in gs_env (stages picked, alpha settled) that
// reaches rows [y0, y1) may be queued. False when it must be drawn by the
// caller (its texture lies in what it draws, or its depth and frame share
// pages), with the queue finished. When true, the queue was finished first
// if the primitive reads what queued ones write or writes what they read;
// the caller brings its texture up to date and pushes it.
// decodes: the caller brings decoded texels up to date for it (else its
// stages read the texture where it lies, when it is drawn).
// texels: when known, the texels of level 0 it may sample (a sprite's),
// which then stand for the texture's pages.
// decoded: when known, the texels the caller decodes for it (the sampled
// ones with the decoder's margin, before rounding to whole blocks): queued
// writes into any of them are drawn first, or the decoding would read them
// stale and mark them current.
// tag: the name of gs_env's state (as gs_bands_push takes it); what the
// queue works out from the state alone is kept for the next primitive of
// that name.
bool gs_bands_admit(s32 y0, s32 y1, bool decodes, const gs_texel_rect* texels,
                    const gs_texel_rect* decoded, u64 tag);
// covers: for a sprite, the pixels it draws; when it writes them whatever
// is there, the whole pages it covers let earlier queued work that nothing
// reads in between be dropped undrawn. tag names gs_env's state as the
// stages were picked for it (gs_select_stages; 0: nothing known).
void gs_bands_push(u32 type, const gs_vertex* v, bool perspective, s32 y0, s32 y1,
                   const gs_written_box* covers, u64 tag);
// Queued primitives dropped undrawn so far (their writes were overwritten
// whole before anything read them).
u64 gs_bands_dropped();
// The queue as it stands: primitives (and pieces of transfers) queued and
// the slots for them, drawing states kept and theirs, with the bounds the
// slots may grow to; since the start, queued work dropped and drawn.
struct gs_bands_queue {
    u32 queued, slots, slots_max;
    u32 states, state_slots, state_slots_max;
    u64 dropped, drawn;
};
gs_bands_queue gs_bands_queue_now();

// Where a decoded level lies in local memory (gs_texture.cpp).
void gs_texture_level_place(const gs_decoded_level& d, u32& psm, u32& tbp, u32& tbw);

// Drawing of one queued primitive within a thread's rows (gs_raster.cpp):
// gs_env and the stages are the primitive's.
gs_written_box gs_band_draw(u32 type, const gs_vertex* v, const gs_band_rows& rows);
