// The sound request entry points, kept as a record until the sound cue lands.
#include "sound/sound_request.h"

#include "platform/sound/mixer/mixer.h"
#include "world/ball_record.h"

sound_req_log sound_req_record;
s32 sound_req_player = -1;

namespace {

void log_push(const sound_req_entry& e) {
    sound_req_log& log = sound_req_record;
    if (log.count < SOUND_REQ_LOG_SIZE) {
        log.entries[(log.first + log.count) % SOUND_REQ_LOG_SIZE] = e;
        ++log.count;
        return;
    }
    log.entries[log.first] = e;
    log.first = (log.first + 1) % SOUND_REQ_LOG_SIZE;
    ++log.dropped;
}

} // namespace

s32 sound_req_take_player() {
    s32 p = sound_req_player;
    sound_req_player = -1;
    if (p >= 0) return p & 7;
    return nowball ? nowball->player & 7 : 0;
}

s32 SoundReqID(u32 word) {
    log_push({SOUND_REQ_ID, word, 0, 0, s8(sound_req_take_player()), mixer_frames_done()});
    return s32(sound_req_label(word));
}

s32 sound_req_id_direct(u32 word) {
    log_push({SOUND_REQ_ID_DIRECT, word, 0, 0, s8(sound_req_take_player()), mixer_frames_done()});
    return s32(sound_req_label(word));
}

void sound_req_trace_music(u8 kind, u32 word, u8 input, s32 volume) {
    log_push({kind, word, input, volume, -1, mixer_frames_done()});
}

void SoundIcsReq(u32 word, u8 input, s32 volume) {
    log_push({SOUND_REQ_ICS, word, input, volume, s8(sound_req_take_player()), mixer_frames_done()});
}

void sound_req_log_clear() {
    sound_req_player = -1;
    sound_req_record.count = 0;
    sound_req_record.first = 0;
    sound_req_record.dropped = 0;
}

const sound_req_entry* sound_req_log_at(s32 i) {
    const sound_req_log& log = sound_req_record;
    if (i < 0 || i >= log.count) return nullptr;
    return &log.entries[(log.first + i) % SOUND_REQ_LOG_SIZE];
}

s32 sound_req_log_count(u8 kind, u32 label) {
    s32 n = 0;
    for (s32 i = 0; i < sound_req_record.count; ++i) {
        const sound_req_entry* e = sound_req_log_at(i);
        if (e->kind == kind && sound_req_label(e->word) == (label & SOUND_REQ_LABEL_MASK)) ++n;
    }
    return n;
}
