// The compact replay's layout: 184-byte header, 24 planes of N bytes, list A
// (8-byte headers, then the code arrays), list B (8-byte headers, then the
// state arrays); and the 16-bit delta form its positions use.
#include "save/creplay.h"
#include "save/recplay_internal.h"
#include "save/recplay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Goes through memcpy because reading a float through an integer pointer would break the aliasing
// rules.
u32 cr_f32_bits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
}

f32 cr_bits_f32(u32 b) {
    f32 v;
    std::memcpy(&v, &b, 4);
    return v;
}

// With capacity 12 and 2 tracks this is 16 header bytes plus 24 code bytes, 40 in total.
// creplay_check spells the same sum out for itself, so the two must change together.
u32 cr_list_a_size(u32 capacity, u32 n) {
    return 8 * n + replay_pad4(n * replay_pad4(capacity));
}

} // namespace

u32 creplay_track_area_size(u32 capacity, const replay_track_plan& plan) {
    u32 size = cr_list_a_size(capacity, plan.a_count);
    if (plan.b_count > 0) {
        size += 8u * plan.b_count;
        for (u32 i = 0; i < plan.b_count; ++i)
            size += replay_pad4(capacity * plan.b_state_sizes[i]);
    }
    return size;
}

// The total must equal the end point creplay_check walks to, or a saved replay is refused on
// loading. Without tracks, 3600 ticks give 184 + 24 * 3600 = 86584 bytes.
u32 creplay_layout_size(u32 capacity, const replay_track_plan& plan) {
    return CREPLAY_HEADER_SIZE + CREPLAY_PLANES * capacity + creplay_track_area_size(capacity, plan);
}

void creplay_lay_out(creplay_block* block, u32 capacity, const replay_track_plan& plan) {
    const u32 size = creplay_layout_size(capacity, plan);
    // Zeroing leaves the pointers of empty lists and zero-size states null, which the pointer
    // conversion and the playback take to mean absent.
    std::memset(block, 0, size);
    auto* base = reinterpret_cast<u8*>(block);
    block->one = 1;
    block->size = size;
    // The header keeps 16 bits while the planes are spaced by the full argument, so the capacity
    // must not exceed 65535.
    block->capacity = u16(capacity);
    for (u32 i = 0; i < CREPLAY_PLANES; ++i)
        block->planes[i] = base + CREPLAY_HEADER_SIZE + i * capacity;
    u32 at = CREPLAY_HEADER_SIZE + CREPLAY_PLANES * capacity;
    block->track_a_count = plan.a_count;
    if (plan.a_count > 0) {
        auto* list = reinterpret_cast<creplay_track*>(base + at);
        block->tracks_a = list;
        at += 8u * plan.a_count;
        for (u32 i = 0; i < plan.a_count; ++i) {
            list[i].group = u16(plan.a_groups[i]);
            list[i].codes = base + at;
            at += replay_pad4(capacity);
        }
        // Taken from the size formula rather than from the running sum, so that list B starts
        // where creplay_track_area_size counts it.
        at = CREPLAY_HEADER_SIZE + CREPLAY_PLANES * capacity + cr_list_a_size(capacity, plan.a_count);
    }
    block->track_b_count = plan.b_count;
    if (plan.b_count > 0) {
        auto* list = reinterpret_cast<creplay_track*>(base + at);
        block->tracks_b = list;
        at += 8u * plan.b_count;
        for (u32 i = 0; i < plan.b_count; ++i) {
            list[i].group = u16(plan.b_groups[i]);
            list[i].state_size = u16(plan.b_state_sizes[i]);
            // The null pointer left here is what creplay_check demands of a stateless track, as
            // offset 0.
            if (plan.b_state_sizes[i] == 0) continue;
            list[i].states = base + at;
            at += replay_pad4(capacity * plan.b_state_sizes[i]);
        }
    }
}

// Copies the recorded contents between blocks of different capacity. The destination must already
// be laid out for the same track plan, because its plane, code and state pointers are written
// through here, and the source's pointers must be absolute.
void creplay_copy(creplay_block* dst, const creplay_block* src) {
    // The destination's own words survive the header copy.
    const u32 size = dst->size;
    const u16 capacity = dst->capacity;
    ptr32<u8> planes[CREPLAY_PLANES];
    std::memcpy(planes, dst->planes, sizeof planes);
    const ptr32<creplay_track> a = dst->tracks_a, b = dst->tracks_b;
    std::memcpy(dst, src, CREPLAY_HEADER_SIZE);
    dst->size = size;
    dst->capacity = capacity;
    std::memcpy(dst->planes, planes, sizeof planes);
    dst->tracks_a = a;
    dst->tracks_b = b;

    // Frames beyond the destination's capacity are dropped from the end; the planes are
    // tick-indexed from 0, so the first n bytes of a plane are its first n ticks.
    const u32 n = src->frames < capacity ? src->frames : capacity;
    dst->frames = u16(n);
    for (u32 i = 0; i < CREPLAY_PLANES; ++i)
        std::memcpy(dst->planes[i].get(), src->planes[i].get(), n);
    for (u32 i = 0; i < dst->track_a_count && i < src->track_a_count; ++i) {
        dst->tracks_a[i].group = src->tracks_a[i].group;
        // The codes are steps back from this value, so they mean nothing without it.
        dst->tracks_a[i].base_frame = src->tracks_a[i].base_frame;
        std::memcpy(dst->tracks_a[i].codes.get(), src->tracks_a[i].codes.get(), n);
    }
    for (u32 i = 0; i < dst->track_b_count && i < src->track_b_count; ++i) {
        creplay_track& d = dst->tracks_b[i];
        const creplay_track& s = src->tracks_b[i];
        d.group = s.group;
        if (d.states && s.states && d.state_size == s.state_size)
            std::memcpy(d.states.get(), s.states.get(), n * s.state_size);
    }
}

namespace {

// Null stays 0, so an absent list still reads as absent in the saved form.
template <class T> void cr_to_rel(ptr32<T>& p, const u8* base) {
    if (p) p.addr = u32(reinterpret_cast<const u8*>(p.get()) - base);
}

// Offset 0 would be the header itself, so it can stand for null without ambiguity.
template <class T> void cr_to_abs(ptr32<T>& p, u8* base) {
    if (p.addr) p = reinterpret_cast<T*>(base + p.addr);
}

} // namespace

// The tracks' own pointers go first, because they are reached through tracks_a and tracks_b, which
// must still be absolute. Until creplay_ptrs_to_abs has run, the block cannot be read through its
// pointers.
void creplay_ptrs_to_rel(creplay_block* block) {
    const auto* base = reinterpret_cast<const u8*>(block);
    for (u32 i = 0; i < block->track_a_count; ++i)
        cr_to_rel(block->tracks_a[i].codes, base);
    for (u32 i = 0; i < block->track_b_count; ++i)
        cr_to_rel(block->tracks_b[i].states, base);
    for (ptr32<u8>& p : block->planes)
        cr_to_rel(p, base);
    cr_to_rel(block->tracks_a, base);
    cr_to_rel(block->tracks_b, base);
}

// The reverse order of creplay_ptrs_to_rel: the list pointers must be usable before the tracks
// behind them can be converted.
void creplay_ptrs_to_abs(creplay_block* block) {
    auto* base = reinterpret_cast<u8*>(block);
    for (ptr32<u8>& p : block->planes)
        cr_to_abs(p, base);
    cr_to_abs(block->tracks_a, base);
    cr_to_abs(block->tracks_b, base);
    for (u32 i = 0; i < block->track_a_count; ++i)
        cr_to_abs(block->tracks_a[i].codes, base);
    for (u32 i = 0; i < block->track_b_count; ++i)
        cr_to_abs(block->tracks_b[i].states, base);
}

// Checks an unpacked block while its pointers are still offsets, by walking the layout as
// creplay_lay_out builds it and comparing each stored offset with the expected one. It reads by
// byte position, so it must run before creplay_ptrs_to_abs.
bool creplay_check(const void* bytes, u32 size, char* why, u32 why_size) {
    const auto* b = static_cast<const u8*>(bytes);
    if (size < CREPLAY_HEADER_SIZE)
        return replay_refuse(why, why_size, "%u bytes, shorter than the 184-byte header", size);
    const u32 stated = replay_rd32(b + 52);
    const u32 n = replay_rd16(b + 58), frames = replay_rd16(b + 56), recorded = replay_rd16(b + 26);
    const u32 na = replay_rd16(b + 172), nb = replay_rd16(b + 174);
    if (stated != size) return replay_refuse(why, why_size, "size word %u for %u bytes", stated, size);
    if (replay_rd32(b + 48) != 1) return replay_refuse(why, why_size, "word 48 is %u, not 1", replay_rd32(b + 48));
    if (frames > n) return replay_refuse(why, why_size, "%u ticks stored in a capacity of %u", frames, n);
    // Playback turns a position into a tick by counting back from recorded, so a larger count
    // would index past the stored ticks.
    if (recorded > frames)
        return replay_refuse(why, why_size, "%u ticks recorded but %u stored", recorded, frames);
    const s32 stage = replay_rd16(b + 2);
    if (replay_stage_type(stage) < 0)
        return replay_refuse(why, why_size, "stage %d has no background type", stage);
    for (u32 i = 0; i < CREPLAY_PLANES; ++i)
        if (replay_rd32(b + 72 + 4 * i) != CREPLAY_HEADER_SIZE + i * n)
            return replay_refuse(why, why_size, "plane %u is not where the layout puts it", i);
    // Kept in 64 bits so that large track counts and state sizes cannot wrap the sum round to the
    // stated size.
    u64 at = CREPLAY_HEADER_SIZE + u64(CREPLAY_PLANES) * n;
    const u32 list_a = replay_rd32(b + 176), list_b = replay_rd32(b + 180);
    if ((na == 0) != (list_a == 0))
        return replay_refuse(why, why_size, "list A offset %u with %u tracks", list_a, na);
    if (na > 0) {
        if (list_a != at) return replay_refuse(why, why_size, "list A at %u", list_a);
        const u64 list_at = at;
        at += 8ull * na;
        // The list's headers are read next, so they have to lie inside the block first.
        if (at > size) return replay_refuse(why, why_size, "list A runs past the block");
        for (u32 i = 0; i < na; ++i) {
            if (replay_rd32(b + list_at + 8 * i + 4) != at)
                return replay_refuse(why, why_size, "list A track %u codes misplaced", i);
            at += replay_pad4(n);
        }
        at = CREPLAY_HEADER_SIZE + u64(CREPLAY_PLANES) * n + 8ull * na + replay_pad4(na * replay_pad4(n));
    }
    if ((nb == 0) != (list_b == 0))
        return replay_refuse(why, why_size, "list B offset %u with %u tracks", list_b, nb);
    if (nb > 0) {
        if (list_b != at) return replay_refuse(why, why_size, "list B at %u", list_b);
        const u64 list_at = at;
        at += 8ull * nb;
        if (at > size) return replay_refuse(why, why_size, "list B runs past the block");
        for (u32 i = 0; i < nb; ++i) {
            const u32 state_size = replay_rd16(b + list_at + 8 * i + 2);
            const u32 states = replay_rd32(b + list_at + 8 * i + 4);
            // creplay_get_object copies this many bytes into its caller's buffer, so an unknown
            // size is refused.
            if (!replay_state_size_known(state_size))
                return replay_refuse(why, why_size, "list B track %u: no handler has state size %u", i,
                              state_size);
            if (state_size == 0) {
                if (states != 0) return replay_refuse(why, why_size, "list B track %u: states of size 0", i);
                continue;
            }
            if (states != at) return replay_refuse(why, why_size, "list B track %u states misplaced", i);
            at += replay_pad4(n * state_size);
        }
    }
    // This equality also bounds the planes, codes and states, whose offsets were compared with the
    // layout but not with the size.
    if (at != size)
        return replay_refuse(why, why_size, "layout of %llu bytes in %u", static_cast<unsigned long long>(at),
                      size);

    // What the showing hands to the ball: the goal velocity, and every
    // tick's position, the start plus the deltas up to it (rotations,
    // normals and impact speeds are small integers in their planes).
    u32 bad = 0;
    if (!replay_floats_usable(b + 36, 3, &bad))
        return replay_refuse(why, why_size, "goal velocity %u is not a usable number", bad);
    if (!replay_floats_usable(b + 60, 3, &bad))
        return replay_refuse(why, why_size, "start position %u is not a usable number", bad);
    // Comes last because it reads the planes, which are known to lie inside the block only after
    // the checks above.
    return creplay_positions_usable(b, why, why_size);
}

// Packs a float into 1 sign, 5 exponent and 10 mantissa bits. Unlike the IEEE half format,
// exponent 31 is an ordinary one, so the largest magnitude is 0x7fff, decoded as 131008.
u16 creplay_delta_encode(f32 d) {
    const u32 bits = cr_f32_bits(d);
    const u16 s = u16((bits >> 16) & 0x8000u);
    const u32 a = bits & 0x7fffffffu;
    if (a >= 0x47fff000u) return u16(s | 0x7fffu); // 131040 and beyond (NaN too) saturate
    if (a < 0x33000000u) return s;                 // below 2^-25
    u32 q;
    // From 2^-14 up, the exponent is rebased from 127 to 15 by taking off 112. Below that the
    // mantissa, with its hidden bit, is shifted down to count steps of 2^-24.
    if (a >= 0x38800000u)
        q = a - 0x38000000u;
    else
        q = (0x800000u | (a & 0x7fffffu)) >> (113u - (a >> 23));
    // Rounds to nearest, ties to even, and a carry moves into the exponent. For 0.1, q is
    // 0x05cccccd and the result 0x2e66. At 131040 the carry would reach the sign bit, which is why
    // the saturation starts there.
    return u16(s | ((q + 0xfffu + ((q >> 13) & 1u)) >> 13));
}

// Inverse of the encoding up to its rounding: 0x2e66 has exponent 11 and mantissa 614, giving 2^-4
// * (1 + 614/1024), about 0.099976. No input yields infinity or NaN.
f32 creplay_delta_decode(u16 h) {
    const u32 s = u32(h & 0x8000u) << 16;
    const u32 e = (h >> 10) & 31u;
    const u32 m = h & 0x3ffu;
    if (e == 0) {
        // m x 2^-24, exact.
        const f32 v = f32(m) * 5.9604644775390625e-8f;
        // The sign is set in the bits, so 0x8000 comes back as negative zero.
        return cr_bits_f32(cr_f32_bits(v) | s);
    }
    return cr_bits_f32(s | ((e + 112u) << 23) | (m << 13));
}

namespace {

u8 cr_plane(const creplay_block* b, u32 p, u32 tick) {
    return b->planes[p][tick];
}

// The low byte lies in the first plane and the high byte in the next, as cr_put16 stores them.
u16 cr_plane16(const creplay_block* b, u32 p, u32 tick) {
    return u16(cr_plane(b, p, tick) | cr_plane(b, p + 1, tick) << 8);
}

} // namespace

namespace {

// A tick's delta from the position planes and the flag word's third byte
// (whose tick 0 says which form the deltas take).
void cr_delta(const u8* const pos[6], const u8* flags2, u32 frames, u32 tick, f32 out[3]) {
    // Tick 0 settles the form for the whole replay; the frame count guards the read when nothing
    // is stored.
    const bool half = frames > 0 && (flags2[0] & 0x2u);
    const bool jump = flags2[tick] & 0x1u;
    // In the integer form a jump-marked tick uses a larger unit, trading precision for reach.
    // Half-form deltas ignore it.
    const f32 unit = jump ? cr_bits_f32(0x3c000100u) : cr_bits_f32(0x38c00180u);
    for (u32 i = 0; i < 3; ++i) {
        const u16 h = u16(pos[2 * i][tick] | pos[2 * i + 1][tick] << 8);
        out[i] = half ? creplay_delta_decode(h) : f32(s16(h)) * unit;
    }
}

} // namespace

// Follows the block's pointers, so they must be absolute here.
void creplay_tick_delta(const creplay_block* b, u32 tick, f32 out[3]) {
    const u8* pos[6];
    for (u32 i = 0; i < 6; ++i)
        pos[i] = b->planes[CREPLAY_PLANE_POS + i].get();
    cr_delta(pos, b->planes[CREPLAY_PLANE_FLAGS + 2].get(), b->frames, tick, out);
}

// Finds the planes by arithmetic instead of through the header, since the pointers are still
// offsets when creplay_check calls this.
bool creplay_positions_usable(const void* bytes, char* why, u32 why_size) {
    const auto* b = static_cast<const u8*>(bytes);
    const u32 n = replay_rd16(b + 58), frames = replay_rd16(b + 56);
    const u8* pos[6];
    for (u32 i = 0; i < 6; ++i)
        pos[i] = b + CREPLAY_HEADER_SIZE + (CREPLAY_PLANE_POS + i) * n;
    const u8* flags2 = b + CREPLAY_HEADER_SIZE + (CREPLAY_PLANE_FLAGS + 2) * n;
    f32 p[3];
    std::memcpy(p, b + 60, sizeof p);
    // Summed in the order creplay_decode_frame sums them, so that what is
    // checked is what is shown.
    for (u32 k = 0; k < frames; ++k) {
        f32 d[3];
        cr_delta(pos, flags2, frames, k, d);
        for (u32 i = 0; i < 3; ++i) {
            p[i] += d[i];
            // Written as a negated comparison so that NaN, which fails every ordering test, is
            // refused too.
            if (!(std::fabs(p[i]) <= REPLAY_FLOAT_LIMIT))
                return replay_refuse(why, why_size, "tick %u: position %u is not a usable number", k, i);
        }
    }
    return true;
}

// Positions exist only as a running sum, so the cost grows with the tick. The tick's own delta is
// included, and the additions follow the recorder's order, so the result matches creplay_running
// after that tick.
void creplay_decode_frame(const creplay_block* b, u32 tick, replay_ball_frame* out) {
    f32 p[3] = {b->start[0], b->start[1], b->start[2]};
    for (u32 k = 0; k <= tick; ++k) {
        f32 d[3];
        creplay_tick_delta(b, k, d);
        for (u32 i = 0; i < 3; ++i)
            p[i] += d[i];
    }
    for (u32 i = 0; i < 3; ++i) {
        out->position[i] = p[i];
        out->rotation[i] = s16(cr_plane16(b, CREPLAY_PLANE_ROT + 2 * i, tick));
        // A byte of 127 becomes 32512, not 32767, so a unit normal comes back slightly short.
        out->direction[i] = s16(s8(cr_plane(b, CREPLAY_PLANE_NORMAL + i, tick)) * 256);
    }
    out->flags = u32(cr_plane(b, CREPLAY_PLANE_FLAGS, tick)) | u32(cr_plane(b, CREPLAY_PLANE_FLAGS + 1, tick)) << 8 |
                 u32(cr_plane(b, CREPLAY_PLANE_FLAGS + 2, tick)) << 16 |
                 u32(cr_plane(b, CREPLAY_PLANE_FLAGS + 3, tick)) << 24;
    // The factor is about 1/127, undoing the scale of cr_byte_of.
    out->impact_speed = f32(s8(cr_plane(b, CREPLAY_PLANE_IMPACT, tick))) * cr_bits_f32(0x3c010204u);
}
