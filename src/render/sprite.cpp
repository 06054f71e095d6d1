// The sprite pool and the SPRITE event.
#include "render/sprite.h"

#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "render/sprite_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

sprite sprites[SPRITE_COUNT];
u32 sprite_id_mask;

namespace {

constexpr u8 SPRITE_STATUS_LIVE = 2;

u8* status_of(s32 slot) {
    return &pool_table[POOL_SPRITE].status[slot];
}

// The pool's status bytes exist once the pools are set up at main-loop start.
bool pool_ready() {
    return pool_table[POOL_SPRITE].status != nullptr;
}

s32 high_water() {
    return pool_table[POOL_SPRITE].high_water;
}

sprite* take_slot(s32 slot) {
    if (slot < 0) return nullptr;
    sprite_init_slot(&sprites[slot], slot);
    return &sprites[slot];
}

// Dest runs while the status byte is still set, so the callback sees its sprite as live. The scan
// covers all 80 slots, not just those under the high-water mark.
void kill_where(bool (*match)(const sprite&, s8), s8 id) {
    if (!pool_ready()) return;
    for (s32 i = 0; i < SPRITE_COUNT; ++i) {
        sprite& s = sprites[i];
        if (*status_of(i) == 0 || !match(s, id)) continue;
        if (s.dest) s.dest(&s);
        *status_of(i) = 0;
    }
}

} // namespace

// Fields not set here are zero, so a fresh sprite is of the text kind, with no callbacks and no
// chain links.
void sprite_init_slot(sprite* s, s32 slot) {
    std::memset(s, 0, sizeof *s);
    s->slot = s8(slot);
    s->r = s->g = s->b = 255;
    s->scale_x = s->scale_y = 1.0f;
    s->depth = 0.1f;
    s->right = s->bottom = 1;
    s->alpha = 1.0f;
    s->flags = SPRQ_FROM_SPRITE;
    s->u_right = s->v_bottom = 1.0f;
}

s32 sprite_live(const sprite* s) {
    const s32 slot = s32(s - sprites);
    if (slot < 0 || slot >= SPRITE_COUNT || !pool_table[POOL_SPRITE].status) return 0;
    return *status_of(slot) != 0;
}

sprite* sprite_alloc() {
    return take_slot(pool_alloc_slot(POOL_SPRITE, SPRITE_STATUS_LIVE));
}

sprite* sprite_alloc_child(sprite* parent) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    parent->child = s;
    s->parent = parent;
    // The perspective flag picks the draw pass, so the child takes its parent's.
    s->flags |= parent->flags & SPRQ_PERSPECTIVE;
    return s;
}

sprite* sprite_alloc_after(s8 id) {
    pool_info& p = pool_table[POOL_SPRITE];
    s32 after = -1;
    for (s32 i = p.count - 1; i > 0; --i) {
        if (p.status[i] != 0 && sprites[i].id == id) {
            after = i;
            break;
        }
    }
    if (after < 0) return sprite_alloc();
    for (s32 i = after + 1; i < p.count; ++i) {
        if (p.status[i] != 0) continue;
        // This slot is taken without pool_alloc_slot, so the pool's marks are moved by hand.
        // Taking slot 12 raises high_water to at least 13; otherwise sprite_main could stop short
        // of it.
        p.free_hint = i + 1;
        if (p.high_water < i + 1) p.high_water = i + 1;
        p.status[i] = SPRITE_STATUS_LIVE;
        return take_slot(i);
    }
    // A free slot lower down is not used, since its callback would run before the sprite it should
    // follow.
    return nullptr;
}

sprite* sprite_find(s8 id) {
    if (!pool_ready()) return nullptr;
    for (s32 i = 0; i < SPRITE_COUNT; ++i)
        if (*status_of(i) != 0 && sprites[i].id == id) return &sprites[i];
    return nullptr;
}

void sprite_kill(s8 id) {
    kill_where([](const sprite& s, s8 want) { return s.id == want; }, id);
}

void sprite_free(sprite* s) {
    // A repeated call does nothing unless the slot has been taken again, in which case the new
    // sprite is freed.
    if (!s || !sprite_live(s)) return;
    if (s->dest) s->dest(s);
    *status_of(s32(s - sprites)) = 0;
}

void sprite_kill_all() {
    kill_where([](const sprite&, s8) { return true; }, 0);
}

void sprite_set_text(sprite* s, const char* text) {
    if (!text) text = "";
    // At most 47 characters are copied and the rest is zeroed: PAUSE takes 5 bytes and leaves 43
    // zeros, so even a cut text keeps its terminator.
    const size_t n = strnlen(text, SPRITE_TEXT_SIZE - 1);
    std::memcpy(s->text, text, n);
    std::memset(s->text + n, 0, SPRITE_TEXT_SIZE - n);
}

void sprite_printf(sprite* s, const char* format, ...) {
    // Formatted in a local buffer first, so an argument may point at the sprite's own text.
    char line[SPRITE_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sprite_set_text(s, line);
}

// --- The SPRITE event -----------------------------------------------------------

void sprite_init() {
    // Drops leftover sprites without calling their dest callbacks, unlike sprite_dest.
    const s32 top = pool_ready() ? high_water() : 0;
    for (s32 i = 0; i < top; ++i)
        *status_of(i) = 0;
    sprite_text_reset();
    sprite_text_home();
    sprite_msgwin_reset();
}

void sprite_main() {
    if (pool_ready() && !(debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD))) {
        sprite_id_mask = 0;
        // Callbacks may allocate or end sprites: the mark is read anew.
        for (s32 i = 0; i < high_water(); ++i) {
            u8* status = status_of(i);
            if (*status == 0) continue;
            sprite& s = sprites[i];
            // Ids 32 apart share a bit: 100 AND 31 is 4, so SPRITE_ID_VIEW sets the same bit as
            // SPRITE_ID_PAUSE.
            sprite_id_mask |= 1u << (u32(s.id) & 31);
            if (s.main) s.main(status, &s);
        }
    }
    // The message windows go on under DEBUG_FLAG_HOLD alone, while the sprites stop for either
    // flag.
    if (!(debug_flags & DEBUG_FLAG_PAUSE)) sprite_msgwin_update();
}

void sprite_dest(s32) {
    kill_where([](const sprite&, s8) { return true; }, 0);
    sprite_id_mask = 0;
    pool_table[POOL_SPRITE].free_hint = 0;
    sprite_msgwin_clear_states();
}
