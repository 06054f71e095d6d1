/*
 * Turns eye-space distances into integer depth keys and keeps pending draw requests in a linked
 * list sorted by falling key. A caller computes a key into the shared header, takes memory with
 * ot_alloc, fills in its data and draw function, and links it with ot_insert. Both ot_pool_init
 * and ot_set_range must run before the first request. Requests are not freed singly: list and pool
 * are emptied together.
 */
#include "render/ordering_table.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "platform/stop/ee_fatal.h"

#include <cmath>

ordering_table ot_state;
ot_pool ot_pool_state;
ot_request ot_key_header;

namespace {

s32 key_of_distance(f32 d) {
    // A point out at the floats' limit has an infinite (or, from inf - inf,
    // undefined) distance: it sorts as the farthest, not by a wild key.
    if (std::isnan(d) || d == INFINITY) return ot_state.keys - 1;
    if (d < 0.0f) return 0;
    // Near distances get finer buckets than far ones. With 16384 keys and a range of 400, d = 400
    // gives 8192 and d = 1200 gives 12288.
    const s32 key = math_trunc_s32(f32(ot_state.keys) * d / (d + ot_state.range));
    return key >= ot_state.keys ? ot_state.keys - 1 : key;
}

ot_request* store_key(s32 key) {
    // The next key computation overwrites this header, so insert the request before asking for
    // another key.
    ot_state.header->key = key;
    return ot_state.header;
}

// The camera looks down -z; a point behind it counts as lying at the near
// distance.
ot_request* key_of_eye_point(f32 x, f32 y, f32 z) {
    f32 depth = -z;
    if (depth < ot_state.near) depth = ot_state.near;
    const f32 d = ot_state.depth_bias + std::sqrt(x * x + y * y + depth * depth) - ot_state.near;
    return store_key(key_of_distance(d));
}

void empty() {
    ot_state.head = nullptr;
    ot_state.count = 0;
    ot_pool_state.current = ot_pool_state.base;
    ot_pool_state.left = ot_pool_state.size;
}

} // namespace

void ot_request::set_draw(ot_draw_fn fn) {
    auto a = reinterpret_cast<uintptr_t>(fn);
    if (a > 0xffffffffu) ee_fatal("draw function %p does not fit in a 32-bit word", (void*)fn);
    draw_addr = u32(a);
}

ot_draw_fn ot_request::draw() const {
    return reinterpret_cast<ot_draw_fn>(uintptr_t(draw_addr));
}

void ot_pool_init(void* buffer, u32 size) {
    // The list is left alone, so no request from an old buffer may still be queued.
    ot_pool_state.base = ot_pool_state.current = static_cast<u8*>(buffer);
    ot_pool_state.size = ot_pool_state.left = size;
}

void ot_set_range(ot_request* header, s32 n, f32 bias, f32 near, f32 far) {
    ot_state.header = header;
    ot_state.keys = n;
    ot_state.depth_bias = bias;
    ot_state.near = near;
    ot_state.far = far;
    ot_state.range = far - near;
    empty();
}

void ot_set_depth_bias(f32 bias) {
    ot_state.depth_bias = bias;
}

void ot_add_depth_bias(f32 delta) {
    ot_state.depth_bias += delta;
}

ot_request* ot_key_of_point(const vec3* p) {
    vec3 eye;
    mtx_a_tf_point(p, &eye);
    return key_of_eye_point(eye.x, eye.y, eye.z);
}

ot_request* ot_key_of_vec(const vec3* v) {
    return key_of_eye_point(v->x, v->y, v->z);
}

ot_request* ot_key_of_depth(f32 z) {
    // Ignores sideways offset and does not clamp to near; a negative result ends up in key 0.
    return store_key(key_of_distance(-z + ot_state.depth_bias - ot_state.near));
}

ot_request* ot_set_key(s32 key) {
    // Stored without clamping to the key range.
    return store_key(key);
}

ot_request* ot_alloc(u32 size) {
    // Rounds up to 16 bytes, so 20 becomes 32 and the next request keeps the alignment.
    const u32 rounded = (size + 15) & ~15u;
    // Refused also when the request itself would run past the pool.
    if (ot_pool_state.left < OT_POOL_RESERVE || rounded > ot_pool_state.left) {
        if (debug_flags & DEBUG_FLAG_DISP) OSReport("Ordering Primitive Over!!");
        return nullptr;
    }
    // The memory is not cleared: the caller must set the draw word, which ot_flush reads.
    auto* r = reinterpret_cast<ot_request*>(ot_pool_state.current);
    ot_pool_state.current += rounded;
    ot_pool_state.left -= rounded;
    return r;
}

void ot_insert(const ot_request* header, ot_request* request) {
    request->key = header->key;
    ptr32<ot_request>* link = nullptr;
    ot_request* at = ot_state.head;
    // Stopping at an equal key puts the new request before its equals; a null link afterwards
    // means it becomes the head.
    while (at && at->key > request->key) {
        link = &at->next;
        at = at->next;
    }
    request->next = at;
    if (link) {
        *link = request;
    } else {
        ot_state.head = request;
    }
    ++ot_state.count;
}

void ot_flush() {
    if (ot_state.count != 0) {
        for (ot_request* r = ot_state.head; r; r = r->next) {
            // The loop reads next after the draw returns, so a draw function must leave its own
            // request intact.
            if (ot_draw_fn fn = r->draw()) fn(r);
        }
    }
    empty();
}

void ot_reset() {
    empty();
}
