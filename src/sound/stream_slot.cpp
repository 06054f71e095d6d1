#include "sound/stream_slot.h"

#include "core/os/os.h"
#include "core/util/Utility.h"
#include "sound/MusyXEmuStream.h"

stream_slot stream_slots[STREAM_SLOTS];

namespace {

s32 handle_counter;
// The emulation state the slots' streams were allocated in: the streams are
// allocated once per state, and a later set-up only frees the slots. (A new
// state may sit where an old one was: its streams are then still free.)
const MusyXEmuState* bound_state;

#define SLOT_REQUIRE(cond, line) UTIL_REQUIRE(cond, "stream", line)

stream_slot* slot_at(s32 n) {
    UTIL_REQUIRE(n >= 0 && n < STREAM_SLOTS, "stream", __LINE__);
    return &stream_slots[n];
}

void refill_callback(void*, u32, void*, u32, u32 user) {
    stream_refill(nullptr, 0, nullptr, 0, slot_at(s32(user)));
}

// Before the slots are bound to the emulation's streams (a test without the
// sound system) nothing can be sent or started.
bool bound() {
    return mxe_state != nullptr && bound_state == mxe_state && !mxe_state->streams[0].free;
}

// In mono the pan and depth would move nothing.
void send_volume(const stream_slot* s, u8 volume) {
    if (!bound()) return;
    const bool mono = OSGetSoundMode() == 0;
    mxeSetStreamVolume(s->stream, volume, mono ? 64 : s->pan, mono ? 0 : s->depth, 0, 0);
}

void clear_counts(stream_slot* s) {
    s->refills = 0;
    s->periods = 0;
    s->passed = 0;
}

// The stream given back and the slot free; the volume is sent only by a stop
// (an ended stream has nothing left to hear).
void release(stream_slot* s, bool send_silence) {
    if (!s->stopping) {
        if (send_silence) send_volume(s, 0);
        s->stopping = 1;
        s->paused = 1;
        s->paused_by_all = 0;
        if (bound()) mxeStreamReset(s->stream);
        s->state = STREAM_SLOT_FREE;
        clear_counts(s);
    }
    SLOT_REQUIRE(s->link1 == 0, 705);
    SLOT_REQUIRE(s->link2 == 0, 711);
}

// Every field to its start-up value; the file info is reset in place.
void clear_slot(stream_slot& s) {
    s.state = STREAM_SLOT_FREE;
    s.handle = 0;
    s.link1 = s.link2 = 0;
    s.record = nullptr;
    s.base_volume = 0;
    s.pan = 64;
    DVDEmuFileInfoReset(&s.file_info);
    s.stream = -1;
    s.buffer = nullptr;
    s.samples = 0;
    s.stopping = 0;
    s.depth = 0;
    clear_counts(&s);
    s.count_offset = 0;
    s.volume_percent = 0;
    s.started = s.paused = s.paused_by_all = 0;
}

bool handle_taken(s32 h) {
    for (const stream_slot& s : stream_slots)
        if (s.state != STREAM_SLOT_FREE && s.handle == h) return true;
    return false;
}

s32 start(stream_record* record, u8 base, u8 pan, u8 depth, s8 percent, u8* slot_no, u8 mode) {
    if (mode == STREAM_SLOT_ALLOCATE) {
        stream_slot* s = nullptr;
        const s32 h = stream_slot_find_free(&s);
        if (h == -1) return -1;
        // The slots' streams are allocated in slot order: the number is both.
        *slot_no = u8(s - stream_slots);
        s->periods = 0;
        s->paused = s->paused_by_all = 0;
        return h;
    }
    stream_slot* s = slot_at(*slot_no);
    stream_slot_setup(s, record, base, pan, depth, percent);
    send_volume(s, u8(s32(base) * s32(s->volume_percent) / 100));
    s->started = 1;
    if (!bound()) {
        s->state = STREAM_SLOT_FREE;
        return 0;
    }
    mxeSetStreamName(s->stream, record->path);
    mxeSetStreamFile(s->stream, record->pack, record->entry);
    if (sndStreamActivate(s->stream)) {
        s->state = STREAM_SLOT_PLAYING;
    } else {
        s->state = STREAM_SLOT_FREE;
        clear_counts(s);
        s->started = s->paused = s->paused_by_all = 0;
    }
    return 0;
}

} // namespace

void stream_slot_init() {
    if (!mxe_state) {
        // No sound system (tests of the main loop alone): nothing to bind.
        for (stream_slot& s : stream_slots)
            clear_slot(s);
    } else if (bound_state == mxe_state && !mxe_state->streams[0].free) {
        // A new main-loop run: the streams stay allocated, the slots go free.
        for (stream_slot& s : stream_slots)
            if (s.state != STREAM_SLOT_FREE) release(&s, true);
    } else {
        for (s32 n = 0; n < STREAM_SLOTS; ++n) {
            stream_slot& s = stream_slots[n];
            clear_slot(s);
            s.stream = mxeStreamAlloc(255, nullptr, 0, 44100, 0, 64, 0, 0, 0, 0, 0x30001,
                                      refill_callback, u32(n), nullptr);
            SLOT_REQUIRE(s.stream != -1, 285);
        }
        bound_state = mxe_state;
    }
    for (stream_slot& s : stream_slots)
        s.state = STREAM_SLOT_FREE;
    handle_counter = 0;
}

s32 stream_slot_find_free(stream_slot** out) {
    stream_slot* s = nullptr;
    for (stream_slot& c : stream_slots)
        if (c.state == STREAM_SLOT_FREE) {
            s = &c;
            break;
        }
    if (!s) return -1;
    s32 h = handle_counter;
    while (h == -1 || h == -2 || handle_taken(h))
        h = h == INT32_MAX ? INT32_MIN : h + 1;
    handle_counter = h == INT32_MAX ? INT32_MIN : h + 1;
    s->handle = h;
    s->state = STREAM_SLOT_ALLOCATED;
    // A slot stopped before must be stoppable again before its set-up.
    s->stopping = 0;
    s->link1 = s->link2 = 0;
    if (out) *out = s;
    return h;
}

void stream_slot_setup(stream_slot* s, stream_record* record, u8 base, u8 pan, u8 depth,
                       s8 percent) {
    s->record = record;
    s->base_volume = base;
    s->pan = pan;
    s->depth = depth;
    s->volume_percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    s->state = STREAM_SLOT_SET_UP;
    s->stopping = 0;
    clear_counts(s);
    s->count_offset = 0;
    s->started = 0;
}

s32 stream_slot_start(stream_record* record, s32, u8 base, s8 percent, u8* slot_no, s32,
                      u8 mode) {
    return start(record, base, 0, 0, percent, slot_no, mode);
}

s32 stream_slot_start_se(stream_record* record, u8 base, u8 pan, u8 depth, u8* slot_no, u8 mode) {
    return start(record, base, pan, depth, 100, slot_no, mode);
}

void stream_slot_stop(s32 handle) {
    for (stream_slot& s : stream_slots)
        if (s.state != STREAM_SLOT_FREE && s.handle == handle) {
            release(&s, true);
            return;
        }
}

void stream_slot_pause(s32 n, u8 on, u8 mark) {
    stream_slot* s = slot_at(n);
    if (on) {
        if (mark) s->paused_by_all = 1;
        if (bound()) mxePauseStream(s->stream, mark);
    } else {
        s->paused_by_all = 0;
        if (bound()) mxeResumeStream(s->stream);
    }
    s->paused = on;
}

void stream_slot_volume(s32 n, s32 percent) {
    stream_slot* s = slot_at(n);
    s->volume_percent = s8(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    send_volume(s, u8(f32(s->base_volume) * 0.01f * f32(s->volume_percent)));
}

void stream_slot_base_volume(s32 n, u8 base) {
    stream_slot* s = slot_at(n);
    s->base_volume = base > 127 ? 127 : base;
    send_volume(s, s->base_volume);
}

void stream_slot_set_count_offset(s32 n, s8 offset) {
    slot_at(n)->count_offset = offset;
}

u8 stream_slot_is_paused(s32 n) {
    const stream_slot* s = slot_at(n);
    return s->paused_by_all ? 0 : s->paused;
}

u8 stream_slot_is_playing(s32 n) {
    return slot_at(n)->state == STREAM_SLOT_PLAYING;
}

u8 stream_slot_looped(s32 n) {
    return slot_at(n)->passed;
}

s32 stream_slot_loop_count(s32 n) {
    return slot_at(n)->periods;
}

s32 stream_slot_refill_count(s32 n) {
    return slot_at(n)->refills;
}

bool stream_slot_is_active(s32 handle) {
    return handle_taken(handle);
}

bool stream_slot_in_use(s32 n) {
    return slot_at(n)->state != STREAM_SLOT_FREE;
}

bool stream_slot_has_player(s32 n) {
    const stream_slot* s = slot_at(n);
    return bound() && s->state != STREAM_SLOT_FREE && mxe_stream_has_player(s->stream);
}

bool stream_slot_player_free() {
    return bound() && mxe_stream_player_free(mxe_state);
}

void stream_slot_mode_nop() {
    (void)OSGetSoundMode();
}

void stream_slot_set_next_handle(s32 handle) {
    handle_counter = handle;
}

s32 stream_refill(void*, u32, void*, u32, stream_slot* s) {
    ++s->refills;
    const f32 length = s->record ? s->record->length : 0.0f;
    if (1.2f * f32(s->refills + s->count_offset) >= length * f32(s->periods + 1)) {
        ++s->periods;
        s->passed = 1;
    } else {
        s->passed = 0;
    }
    if (bound() && mxe_stream_has_player(s->stream) && mxeIsStreamEnded(s->stream))
        release(s, false);
    return 0;
}
