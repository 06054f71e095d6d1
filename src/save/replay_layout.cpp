// The replay block's layout: sizes, laying out an empty block, copying
// between capacities, and the check of a stored block before it is used.
#include "ball/ball_draw.h"
#include "save/replay_block.h"
#include "save/recplay_internal.h"

#include "stage/stage_event.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

u32 replay_track_area_size(u32 capacity, const replay_track_plan& plan) {
    u32 size = replay_pad4(plan.a_count * 12u) + plan.a_count * replay_pad4(capacity);
    if (plan.b_count > 0) {
        size += plan.b_count * 12u;
        for (u32 i = 0; i < plan.b_count; ++i)
            size += replay_pad4(capacity * plan.b_state_sizes[i]);
    }
    return size;
}

u32 replay_block_layout_size(u32 capacity, const replay_track_plan& plan) {
    return REPLAY_HEADER_SIZE + 32 * capacity + 4 * capacity +
           replay_track_area_size(capacity, plan);
}

void replay_block_lay_out(replay_block* block, u32 capacity, const replay_track_plan& plan) {
    const u32 size = replay_block_layout_size(capacity, plan);
    u8* base = reinterpret_cast<u8*>(block);
    std::memset(base, 0, size);
    block->size = size;
    block->capacity = u16(capacity);
    u32 at = REPLAY_HEADER_SIZE;
    block->ball = reinterpret_cast<replay_ball_frame*>(base + at);
    at += 32 * capacity;
    block->tilt = reinterpret_cast<replay_tilt_frame*>(base + at);
    at += 4 * capacity;
    block->track_a_count = plan.a_count;
    block->track_b_count = plan.b_count;
    if (plan.a_count > 0) {
        auto* list = reinterpret_cast<replay_track*>(base + at);
        block->tracks_a = list;
        at += replay_pad4(plan.a_count * 12u);
        for (u32 i = 0; i < plan.a_count; ++i) {
            list[i].group = plan.a_groups[i];
            list[i].codes = base + at;
            at += replay_pad4(capacity);
        }
    }
    if (plan.b_count > 0) {
        auto* list = reinterpret_cast<replay_track*>(base + at);
        block->tracks_b = list;
        at += plan.b_count * 12u;
        for (u32 i = 0; i < plan.b_count; ++i) {
            list[i].group = plan.b_groups[i];
            list[i].state_size = plan.b_state_sizes[i];
            if (plan.b_state_sizes[i] == 0) continue;
            list[i].states = base + at;
            at += replay_pad4(capacity * plan.b_state_sizes[i]);
        }
    }
}

void replay_block_copy(replay_block* dst, const replay_block* src) {
    const u32 size = dst->size;
    const u16 capacity = dst->capacity;
    const auto ball = dst->ball;
    const auto tilt = dst->tilt;
    const u16 na = dst->track_a_count, nb = dst->track_b_count;
    const auto ta = dst->tracks_a;
    const auto tb = dst->tracks_b;
    std::memcpy(dst, src, REPLAY_HEADER_SIZE);
    dst->size = size;
    dst->capacity = capacity;
    dst->ball = ball;
    dst->tilt = tilt;
    dst->track_a_count = na;
    dst->track_b_count = nb;
    dst->tracks_a = ta;
    dst->tracks_b = tb;

    // A ring that has not wrapped holds its frames from 0 to head; one that
    // has holds all of them in stored order.
    u32 frames = src->count < s16(src->capacity) ? u32(src->head) : src->capacity;
    if (frames > capacity) frames = capacity;
    std::memcpy(dst->ball.get(), src->ball.get(), frames * sizeof(replay_ball_frame));
    std::memcpy(dst->tilt.get(), src->tilt.get(), frames * sizeof(replay_tilt_frame));
    for (u32 i = 0; i < na && i < src->track_a_count; ++i) {
        replay_track& d = dst->tracks_a[i];
        const replay_track& s = src->tracks_a[i];
        d.group = s.group;
        d.base_frame = s.base_frame;
        std::memcpy(d.codes.get(), s.codes.get(), frames);
    }
    for (u32 i = 0; i < nb && i < src->track_b_count; ++i) {
        replay_track& d = dst->tracks_b[i];
        const replay_track& s = src->tracks_b[i];
        d.group = s.group;
        // Both blocks were laid out for the same stage, so their sizes agree.
        if (d.states && s.states && d.state_size == s.state_size)
            std::memcpy(d.states.get(), s.states.get(), frames * s.state_size);
    }
    dst->count = s16(capacity);
    dst->head = s16(dst->head % capacity);
}

bool replay_refuse(char* why, u32 why_size, const char* format, ...) {
    if (why && why_size) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, why_size, format, args);
        va_end(args);
    }
    return false;
}

bool replay_floats_usable(const u8* p, u32 count, u32* bad) {
    for (u32 i = 0; i < count; ++i) {
        f32 v;
        std::memcpy(&v, p + 4 * i, 4);
        if (!std::isfinite(v) || std::fabs(v) > REPLAY_FLOAT_LIMIT) {
            *bad = i;
            return false;
        }
    }
    return true;
}

bool replay_state_size_known(u32 size) {
    if (size == 0) return true;
    for (const group_handler_kind& k : group_handler_kinds)
        if (k.replay_bytes == size) return true;
    return false;
}

namespace {

// What a replay's head may name: the three courses (the Master course is the
// Expert course's flag), a story's ten worlds, the four characters a player
// rolls as.
constexpr u32 REPLAY_COURSES = 3;
constexpr u32 REPLAY_STORY_WORLDS = 10;
constexpr u32 REPLAY_CHARACTERS = 4;

} // namespace

bool replay_block_check(const void* bytes, u32 size, char* why, u32 why_size) {
    const u8* b = static_cast<const u8*>(bytes);
    if (size < REPLAY_HEADER_SIZE)
        return replay_refuse(why, why_size, "%u bytes, shorter than the 80-byte header", size);
    const u32 stated = replay_rd32(b + 24);
    const u32 capacity = replay_rd16(b + 38);
    const s16 head = s16(replay_rd16(b + 52));
    const s16 count = s16(replay_rd16(b + 54));
    const u32 na = replay_rd16(b + 68), nb = replay_rd16(b + 70);
    if (stated > size)
        return replay_refuse(why, why_size, "size word %u runs past the %u bytes read", stated, size);
    if (capacity < 1 || capacity > u32(REPLAY_CAPACITY_MAX))
        return replay_refuse(why, why_size, "capacity %u outside 1..32767", capacity);
    if (count < 0 || u32(count) > capacity)
        return replay_refuse(why, why_size, "count %d outside 0..%u", count, capacity);
    if (head < 0 || u32(head) >= capacity)
        return replay_refuse(why, why_size, "head %d outside 0..%u", head, capacity - 1);
    const s32 stage = replay_rd16(b + 2);
    if (replay_stage_type(stage) < 0)
        return replay_refuse(why, why_size, "stage %d has no background type", stage);

    // Walk the layout the counts give, checking every offset word against it
    // and never reading past the stated size.
    if (replay_rd32(b + 56) != REPLAY_HEADER_SIZE || replay_rd32(b + 60) != REPLAY_HEADER_SIZE + 32 * capacity)
        return replay_refuse(why, why_size, "frame offsets are not the layout's");
    u64 at = REPLAY_HEADER_SIZE + 36ull * capacity;
    const u32 list_a = replay_rd32(b + 72), list_b = replay_rd32(b + 76);
    if ((na == 0) != (list_a == 0))
        return replay_refuse(why, why_size, "list A offset %u with %u tracks", list_a, na);
    if (na > 0) {
        if (list_a != at) return replay_refuse(why, why_size, "list A at %u, not %llu", list_a,
                                        static_cast<unsigned long long>(at));
        const u64 list_at = at;
        at += replay_pad4(na * 12u);
        if (at > stated) return replay_refuse(why, why_size, "list A runs past the size word");
        for (u32 i = 0; i < na; ++i) {
            const u32 codes = replay_rd32(b + list_at + 12 * i + 8);
            if (codes != at) return replay_refuse(why, why_size, "list A track %u codes at %u", i, codes);
            at += replay_pad4(capacity);
        }
    }
    if ((nb == 0) != (list_b == 0))
        return replay_refuse(why, why_size, "list B offset %u with %u tracks", list_b, nb);
    if (nb > 0) {
        if (list_b != at) return replay_refuse(why, why_size, "list B at %u, not %llu", list_b,
                                        static_cast<unsigned long long>(at));
        const u64 list_at = at;
        at += nb * 12u;
        if (at > stated) return replay_refuse(why, why_size, "list B runs past the size word");
        for (u32 i = 0; i < nb; ++i) {
            const u32 state_size = replay_rd32(b + list_at + 12 * i + 4);
            const u32 states = replay_rd32(b + list_at + 12 * i + 8);
            if (!replay_state_size_known(state_size))
                return replay_refuse(why, why_size, "list B track %u: no handler has state size %u", i,
                              state_size);
            if (state_size == 0) {
                if (states != 0) return replay_refuse(why, why_size, "list B track %u: states of size 0", i);
                continue;
            }
            if (states != at) return replay_refuse(why, why_size, "list B track %u states at %u", i, states);
            at += replay_pad4(capacity * state_size);
        }
    }
    if (at != stated)
        return replay_refuse(why, why_size, "size word %u, layout %llu", stated,
                      static_cast<unsigned long long>(at));

    // The head's indices: the course (a story's world), the character the
    // showing puts in the ball and the shell colour the options show it in
    // each pick a row of a table.
    const u16 flags = replay_rd16(b);
    const u32 course = b[4], character = b[6], colour = b[7];
    const u32 courses = (flags & REPLAY_FLAG_STORY) ? REPLAY_STORY_WORLDS : REPLAY_COURSES;
    if (course >= courses)
        return replay_refuse(why, why_size, "%s %u at offset 4 is not one of the %u",
                             (flags & REPLAY_FLAG_STORY) ? "world" : "course", course, courses);
    if (character >= REPLAY_CHARACTERS)
        return replay_refuse(why, why_size, "character %u at offset 6 is not one of the %u",
                             character, REPLAY_CHARACTERS);
    if (colour > u32(BALL_SHELL_COLOURS))
        return replay_refuse(why, why_size, "shell colour %u at offset 7 is past the %d colours",
                             colour, BALL_SHELL_COLOURS);

    // The demo priority weighs the replay against the others the attract
    // loop holds: a NaN compares false with every weight, which would leave
    // the choice of the replay to show, and of the one to give up, to the
    // order of the slots.
    f32 priority;
    std::memcpy(&priority, b + 12, 4);
    if (!std::isfinite(priority))
        return replay_refuse(why, why_size, "demo priority at offset 12 is not a number");

    // What the showing hands to the ball: every frame's position and impact
    // speed (blends reach any frame of the ring), and the goal velocity.
    u32 bad = 0;
    if (!replay_floats_usable(b + 40, 3, &bad))
        return replay_refuse(why, why_size, "goal velocity %u is not a usable number", bad);
    for (u32 f = 0; f < capacity; ++f) {
        const u8* frame = b + REPLAY_HEADER_SIZE + 32 * f;
        if (!replay_floats_usable(frame, 3, &bad))
            return replay_refuse(why, why_size, "ball frame %u: position %u is not a usable number", f, bad);
        if (!replay_floats_usable(frame + 28, 1, &bad))
            return replay_refuse(why, why_size, "ball frame %u: the impact speed is not a usable number", f);
    }
    return true;
}
