#include "scene/scnplay_fx.h"

#include "core/os/os.h"
#include "scene/scnplay_fx_default.h"

scnplay_fx_entry scnplay_fx_list;

namespace {
constexpr scnplay_fx_handler N = scnplay_fx_nop;
constexpr scnplay_fx_handler D = scnplay_fx_default;
} // namespace

// Slots whose handlers belong to the characters' and props' own effects hold
// the nop until those arrive.
scnplay_fx_handler scnplay_fx_table[SCNPLAY_FX_TYPES] = {
    N, N, N, N, N, N, N, N, N, D, // 0-9
    D, D, D, D, D, N, N, N, N, N, // 10-19
    D, N, D, N, N, N, N, D, D, D, // 20-29
    D, D, D, N, D, N, N, D, D, N, // 30-39
    D, N, N, N, D, D, D, N, N, N, // 40-49
    N,                            // 50
};

s32 scnplay_fx_nop(scnplay_fx_entry*, s32) {
    return 1;
}

scnplay_fx_handler scnplay_fx_handler_of(s32 type) {
    if (type < 0 || type >= SCNPLAY_FX_TYPES) return scnplay_fx_nop;
    return scnplay_fx_table[type];
}

s32 scnplay_fx_send(scnplay_fx_entry* fx, s32 message) {
    return scnplay_fx_handler_of(fx->type)(fx, message);
}

void scnplay_fx_link(scnplay_fx_entry* fx) {
    fx->prev = &scnplay_fx_list;
    fx->next = scnplay_fx_list.next;
    if (fx->next) fx->next->prev = fx;
    scnplay_fx_list.next = fx;
}

void scnplay_fx_free(scnplay_fx_entry* fx) {
    scnplay_fx_entry* next = fx->next;
    // The handler still sees the record (and its object) while it releases.
    scnplay_fx_send(fx, SCNPLAY_FX_FREE);
    fx->prev->next = next;
    if (next) next->prev = fx->prev;
    OSFreeToHeap(fx->heap, fx);
}

s32 scnplay_fx_free_all() {
    scnplay_fx_entry* fx = scnplay_fx_list.next;
    while (fx) {
        scnplay_fx_entry* next = fx->next;
        scnplay_fx_free(fx);
        fx = next;
    }
    scnplay_fx_list.next = nullptr;
    return 1;
}

u32 scnplay_fx_record_size(s32 type) {
    if (scnplay_fx_handler_of(type) == scnplay_fx_default) return sizeof(scnplay_fx_default_record);
    return sizeof(scnplay_fx_entry);
}
