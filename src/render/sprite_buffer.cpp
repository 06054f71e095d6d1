// The sprite request buffer: quads made before the 2-D pass wait here for
// it, and quads of the sprite passes that must show above the fade wait
// until it is drawn.
#include "core/os/os.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"

#include <cstring>

sprite_quad sprite_buffer[SPRITE_BUFFER_SIZE];
s32 sprite_buffer_count;
s32 sprite_buffer_phase;

namespace {

void report_full(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) {
        OSReport("nlSprPut : SPRITE BUFFER OVER !! ARAM FONT %d\n", s32(q->bitmap_id));
        return;
    }
    const char* name = bitmap_picture_name(q->bitmap_id);
    OSReport("nlSprPut : SPRITE BUFFER OVER !! %s\n", name ? name : "");
}

// 1 when queued; 0 (after the report) when the buffer is full. A quad
// queued while a squeeze is active carries it, so that the drain draws it
// squeezed whatever the squeeze is by then.
s32 queue(const sprite_quad* q) {
    if (sprite_buffer_count >= SPRITE_BUFFER_SIZE) {
        report_full(q);
        return 0;
    }
    sprite_quad& slot = sprite_buffer[sprite_buffer_count++];
    slot = *q;
    if (sprite_squeeze_active) {
        slot.flags |= SPRQ_SQUEEZE;
        slot.squeeze_x = sprite_squeeze_centre;
    }
    return 1;
}

// The first live pause-menu sprite, when no how-to-play screen is up.
const sprite* holding_pause_menu() {
    const sprite* pause = nullptr;
    for (s32 i = 0; i < SPRITE_COUNT; ++i) {
        const sprite& s = sprites[i];
        if (!sprite_live(&s)) continue;
        if (s.id == SPRITE_ID_HOW_TO) return nullptr;
        if (s.id == SPRITE_ID_PAUSE && !pause) pause = &s;
    }
    return pause;
}

} // namespace

void nlSprReset() {
    sprite_buffer_count = 0;
    sprite_buffer_phase = SPRQ_PHASE_QUEUE;
}

s32 nlSprPut(const sprite_quad* q) {
    switch (sprite_buffer_phase) {
    case SPRQ_PHASE_QUEUE:
        queue(q);
        return 1; // a quad that found no room is lost
    case SPRQ_PHASE_HOLD:
        break;
    default:
        return 0;
    }
    if (!(q->flags & SPRQ_PERSPECTIVE) && fade_state.timer > 0 && q->depth < fade_depth()) {
        if (queue(q)) return 1;
    }
    if (const sprite* pause = holding_pause_menu()) {
        if (q->depth <= pause->owner.floats[SPRITE_HOLD_BACK_WORD]) return queue(q);
    }
    return 0;
}

void sprite_buffer_drain() {
    // Drawing a queued quad must not queue it again: the pass is in a
    // drawing phase here.
    for (s32 i = 0; i < sprite_buffer_count; ++i)
        sprite_put_quad(&sprite_buffer[i]);
}
