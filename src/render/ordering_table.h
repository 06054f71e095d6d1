// The ordering table: translucent things are not drawn at once but queued
// with a depth key; each view flushes the table after its opaque pass, which
// draws the requests from the farthest to the nearest (and, among equal keys,
// the newest first). Requests live in a bump pool emptied at every flush.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct ot_request;
typedef void (*ot_draw_fn)(ot_request* request);

// A queued request; the caller's data follows from offset 16. Requests live
// in console memory, so the link and the function fit 32-bit words.
struct alignas(16) ot_request {
    ptr32<ot_request> next;
    u32 draw_addr; // the draw function, 0 = skip
    s32 key;       // depth bucket: larger is farther
    u32 unused;

    void set_draw(ot_draw_fn fn);
    ot_draw_fn draw() const;
};
static_assert(sizeof(ot_request) == 16);

// The key range and the list.
struct ordering_table {
    ot_request* header; // holds the last computed key
    s32 keys;           // n: keys run from 0 to n - 1
    f32 depth_bias;
    f32 near;
    f32 far;
    ot_request* head;
    s32 count;
    f32 range; // far - near
};
extern ordering_table ot_state;

// The pool's four words.
struct ot_pool {
    u8* current;
    u8* base;
    u32 size;
    u32 left;
};
extern ot_pool ot_pool_state;
// The key functions' one header.
extern ot_request ot_key_header;

// Requests are refused once fewer bytes than this are left.
constexpr u32 OT_POOL_RESERVE = 2048;

void ot_pool_init(void* buffer, u32 size);
// Stores the range and empties the list and the pool. At start-up:
// (&ot_key_header, 16384, 0.0, 0.0, 400.0).
void ot_set_range(ot_request* header, s32 n, f32 bias, f32 near, f32 far);
void ot_set_depth_bias(f32 bias);
void ot_add_depth_bias(f32 delta);

// Each stores the key in the header and returns it.
// A model-space point, through matrix A (the current model-view matrix).
ot_request* ot_key_of_point(const vec3* p);
// An eye-space point.
ot_request* ot_key_of_vec(const vec3* v);
// An eye-space depth.
ot_request* ot_key_of_depth(f32 z);
ot_request* ot_set_key(s32 key);

// A request of size bytes (16-aligned), or null when the pool is (nearly)
// full.
ot_request* ot_alloc(u32 size);
// Queues the request with the header's key: before the first request whose
// key is not larger.
void ot_insert(const ot_request* header, ot_request* request);
// Draws every request in list order, then empties the list and the pool.
void ot_flush();
// Empties the list and the pool without drawing.
void ot_reset();
