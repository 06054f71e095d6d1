/*
 * Keeps the state of a speech balloon and moves it on, by displayed frame and by sprite tick.
 * Creation takes a sprite and a ring of glyphs; setting a record resets the rest, so the speaker
 * is given and the balloon opened after it. Each update eases the scales, moves at most one
 * character from the text into the ring, and steers anchor, tail, centre and swing by the
 * speaker's projected head. The sprite's callbacks animate and draw from the same text state. A
 * null ring marks a balloon not made or already freed, for which set, open, close and update do
 * nothing.
 */
#include "scene/dialog_balloon.h"

#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "render/camera_select.h"
#include "render/font_sys.h"
#include "render/sprite.h"
#include "scene/scnplay.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>

// The number after "\c" is the index here. A text starts at entry 0, black, and a number past the
// end takes the last entry. Drawing uses r, g and b but not a.
const dialog_rgba dialog_colour_table[DIALOG_COLOURS] = {
    {0, 0, 0, 255},     {0, 0, 255, 255},   {0, 255, 0, 255},   {0, 255, 255, 255}, {255, 0, 0, 255},
    {255, 0, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}, {255, 192, 0, 255},
};

// Here and in the wide layouts the bounds lie 16 units inside the screen and the centre is half
// its size, as in 739.00836 - 16 = 723.00836. Change these values together.
const dialog_window_layout dialog_layout_plain = {640, 480, 640, 480, 16, 16, 624, 464, 320, 240};
const dialog_window_layout dialog_layout_wide[4] = {
    {853.3333f, 480, 853.3333f, 480, 16, 16, 837.3333f, 464, 426.66666f, 240},
    {640, 360, 853.3333f, 480, 16, 16, 624, 344, 320, 180},
    {739.00836f, 415.6922f, 853.3333f, 480, 16, 16, 723.00836f, 399.6922f, 369.50418f, 207.8461f},
    {640, 480, 640, 480, 16, 16, 624, 464, 320, 240},
};

const f32 dialog_head_offsets[17][3] = {
    {0.06f, 0, -0.02f}, {0.15f, 0, -0.05f}, {0.17f, 0, -0.04f}, {0.21f, 0, -0.04f}, {0.27f, 0, 0.02f},
    {0.27f, 0, 0.02f},  {0, 0, 0},          {0, 0, 0},          {0, 0, 0},          {0, 0, 0},
    {0.27f, 0, 0.02f},  {0.27f, 0, 0.02f},  {0, 0, 0},          {0, 0, 0},          {0, 0, 0},
    {0, 0, 0},          {0, 0, 0},
};
f32 dialog_head_global_offset[3];

namespace {

constexpr s8 DIALOG_SPRITE_ID = 50;

// The owner words of the balloon's sprite hold the text state's address.
void sprite_owner_set(sprite* s, dialog_text_state* t) {
    // The sprite keeps the bare address of the state, so a balloon must stay at the same place in
    // memory from its making to its freeing.
    std::memcpy(s->owner.bytes, &t, sizeof t);
}
dialog_text_state* sprite_owner(const sprite* s) {
    dialog_text_state* t;
    std::memcpy(&t, s->owner.bytes, sizeof t);
    return t;
}

void sprite_main_cb(u8*, sprite* s) {
    dialog_glyphs_animate(sprite_owner(s));
}
void sprite_draw_cb(sprite* s) {
    dialog_balloon_draw(sprite_owner(s));
}
// The SPRITE event's end (or a kill by id) takes the sprite away under the
// balloon: it must not be freed or used again.
void sprite_dest_cb(sprite* s) {
    // The state is changed only if it still holds this very sprite, so the end of an old sprite
    // cannot clear a newer one.
    if (dialog_text_state* t = sprite_owner(s); t && t->spr == s) t->spr = nullptr;
}

// A number written in the text ("12", "2.0"), read within the text; the
// cursor moves past it.
f32 read_number(const char** p) {
    const char* s = *p;
    f32 v = 0.0f;
    while (*s >= '0' && *s <= '9') v = v * 10.0f + f32(*s++ - '0');
    if (*s == '.') {
        ++s;
        // Each further digit weighs a tenth of the one before: "2.25" gives 2 + 0.2 + 0.05.
        f32 unit = 0.1f;
        while (*s >= '0' && *s <= '9') {
            v += unit * f32(*s++ - '0');
            unit *= 0.1f;
        }
    }
    *p = s;
    return v;
}

u32 read_integer(const char** p) {
    const char* s = *p;
    u32 v = 0;
    while (*s >= '0' && *s <= '9') {
        // Once the value passes 100000 further digits are read but not added, so it cannot
        // overflow: "1234567" gives 123456, with the cursor still past the last digit.
        v = v > 100000 ? v : v * 10 + u32(*s - '0');
        ++s;
    }
    *p = s;
    return v;
}

bool lead_byte(char c) {
    return dialog_lead_byte(c);
}

void ring_clear(dialog_text_state* t) {
    // Equal indices mean an empty ring. The slots keep their old glyphs, which the loops over the
    // ring do not reach until they are written again.
    t->ring_read = t->ring_write = 0;
}

} // namespace

const dialog_window_layout& dialog_layout() {
    if (!mode.widescreen) return dialog_layout_plain;
    const s32 m = camera_screen_mode;
    // A screen mode outside the table falls back to the first wide layout.
    return dialog_layout_wide[m >= 0 && m < 4 ? m : 0];
}

bool dialog_balloon_visible(const dialog_text_state* t) {
    return t->scale_x > 0.0f && t->scale_y > 0.0f && t->outer_x > 0.0f && t->outer_y > 0.0f;
}

void dialog_pull_into(f32* x, f32* y, f32 l, f32 t, f32 r, f32 b, const dialog_window_layout& L) {
    const f32 cx = L.centre_x, cy = L.centre_y;
    if (*x < l || *x > r) {
        const f32 nx = *x < l ? l : r;
        const f32 dx = *x - cx;
        // The other coordinate shrinks by the same ratio, which keeps the direction from the
        // centre. With the plain layout's bounds, (800, 400) becomes x = 624 and y = 240 + 160 *
        // 304 / 480 = 341.3. A point straight above or below the centre has no such ratio and
        // keeps its y.
        if (dx != 0.0f) *y = cy + (*y - cy) * (nx - cx) / dx;
        *x = nx;
    }
    // This tests the y that the step above may have changed, so a point beyond a corner can be
    // pulled twice along the same line.
    if (*y < t || *y > b) {
        const f32 ny = *y < t ? t : b;
        const f32 dy = *y - cy;
        if (dy != 0.0f) *x = cx + (*x - cx) * (ny - cy) / dy;
        *y = ny;
    }
}

u32 dialog_char_advance(const char* s, u32* bytes) {
    // The engine's code of the character: single bytes as their full-width
    // forms, whose proportional widths font 3 keeps.
    char one[3] = {s[0], 0, 0};
    *bytes = 1;
    if (lead_byte(s[0]) && s[1]) {
        one[1] = s[1];
        *bytes = 2;
    }
    text_char ch;
    text_next_char(one, 0xFF, &ch);
    const u16 code = ch.code == 0x8200 ? ch.mark : ch.code;
    const u32 keep = text.flags;
    // The glyphs are drawn proportionally, so their widths must be asked for in that mode. The
    // flags are shared text state and are put back afterwards.
    text.flags |= TEXT_PROPORTIONAL;
    const u32 advance = font_glyph_metrics(FONT_ASC_24x24, code) & 0xff;
    text.flags = keep;
    return advance;
}

f32 dialog_text_width(const char* s) {
    u32 widest = 0, line = 0;
    while (*s) {
        if (*s == '\n') {
            line = 0;
            ++s;
            continue;
        }
        if (*s == '\\') {
            ++s;
            const char e = *s;
            if (!e) break;
            ++s;
            // A new page starts again at the left edge, so its lines are measured afresh while the
            // widest so far is kept.
            if (e == 'l') line = 0;
            else if (e == 't') read_number(&s);
            else if (e == 'p' || e == 'c' || e == 's') read_number(&s);
            else if (lead_byte(e)) --s; // a two-byte character is measured as one
            else {
                // Any other letter is shown without its backslash, so s - 1, the letter itself, is
                // measured.
                u32 n;
                line += dialog_char_advance(s - 1, &n);
            }
            if (line > widest) widest = line;
            continue;
        }
        if (lead_byte(*s) && !s[1]) break;
        u32 n;
        line += dialog_char_advance(s, &n);
        s += n;
        if (line > widest) widest = line;
    }
    return f32(widest);
}

// Counts just what dialog_glyph_emit will put in the ring: newlines and the known escapes are left
// out, and an unknown escape letter counts as one. The two must agree, since the count spreads the
// section's time over its characters. Without a "\t" ahead, *section_end keeps its old value.
u32 dialog_text_prescan(const char* s, f32* section_end) {
    u32 count = 0;
    while (*s) {
        if (*s == '\n') {
            ++s;
            continue;
        }
        if (*s == '\\') {
            ++s;
            const char e = *s;
            if (!e) break;
            ++s;
            if (e == 't') {
                *section_end = read_number(&s);
                return count;
            }
            if (e == 'p' || e == 'c' || e == 's') read_number(&s);
            else if (e != 'l' && !lead_byte(e)) ++count;
            else if (lead_byte(e)) --s;
            continue;
        }
        if (lead_byte(*s)) {
            if (!s[1]) break;
            s += 2;
        } else {
            ++s;
        }
        ++count;
    }
    return count;
}

void dialog_balloon_init(dialog_text_state* t, u32 ring_size) {
    sprite* s = sprite_alloc();
    // Without a sprite the state is left as it was; dialog_balloon_create has zeroed it by then,
    // so the ring is null and the balloon counts as not made.
    if (!s) return;
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->spr = s;
    t->lines = 3;
    t->heap = OSGetCurrentHeap();
    t->centre_x = 320.0f;
    t->centre_y = 240.0f;
    t->depth = 0.1f;
    t->width = 512.0f;
    t->height = DIALOG_LINE_HEIGHT * 3;
    t->scale_x = t->scale_y = 1.0f;
    t->anchor_x = t->centre_x;
    t->anchor_y = t->centre_y;
    t->anchor_depth = t->depth;
    t->tail_x = t->centre_x;
    t->tail_y = t->centre_y;
    t->tail_depth = t->depth;
    t->outer_x = t->outer_y = 1.0f;
    t->colours = dialog_colour_table;
    t->colour_count = DIALOG_COLOURS;
    // At least one slot is kept, because the ring indices are taken modulo this size.
    t->ring_size = u16(ring_size ? ring_size : 1);
    t->ring = static_cast<dialog_glyph*>(
        heap_alloc_or_panic(t->heap, u32(sizeof(dialog_glyph)) * t->ring_size, "dialog", 1));
    std::memset(static_cast<void*>(t->ring), 0, sizeof(dialog_glyph) * t->ring_size);
    s->id = DIALOG_SPRITE_ID;
    s->depth = 0.1f;
    s->main = sprite_main_cb;
    s->draw = sprite_draw_cb;
    s->dest = sprite_dest_cb;
    sprite_owner_set(s, t);
}

// The storage must be zeroed or hold an earlier balloon on the first call too, because
// dialog_balloon_free reads its pointers before anything is cleared.
void dialog_balloon_create(dialog_balloon* b, u32 ring_size) {
    // A balloon made again gives back what its last making took.
    dialog_balloon_free(b);
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    dialog_balloon_init(&b->text, ring_size);
}

void dialog_balloon_free(dialog_balloon* b) {
    dialog_text_state* t = &b->text;
    // The sprite's slot may have passed to another user, so it is freed only while it is live and
    // still names this state as its owner.
    if (t->spr && sprite_live(t->spr) && sprite_owner(t->spr) == t) {
        sprite* s = t->spr;
        t->spr = nullptr;
        // The state is already detached, so the end callback is taken off before the sprite goes.
        s->dest = nullptr;
        sprite_free(s);
    }
    t->spr = nullptr;
    // The ring goes back to the heap that was current when it was allocated, which need not be the
    // current one now.
    if (t->ring) OSFreeToHeap(t->heap, t->ring);
    t->ring = nullptr;
    b->record = nullptr;
    b->cursor = nullptr;
}

static bool dialog_balloon_live(const dialog_balloon* b) {
    return b->text.ring != nullptr;
}

// Leaves the balloon closed, not held, without a speaker and at scale zero, so it stays unseen
// until it is opened. The record must outlive its use here: the cursor and the glyphs in the ring
// point into its text.
void dialog_balloon_set(dialog_balloon* b, const dialog_record* r) {
    if (!dialog_balloon_live(b) || !r) return;
    dialog_text_state* t = &b->text;
    t->threshold = 0.0f;
    t->section_end = 0.0f;
    t->left = 0;
    ring_clear(t);
    t->x_cursor = 0;
    t->scroll = 0.0f;
    t->scroll_target = 0;
    t->line = 0;
    t->colour = 0;
    t->size_mode = 0;
    b->clock = 0;
    b->whole_clock = 0;
    b->swing_velocity = 0;
    b->flags = 0;
    b->speaker = nullptr;
    b->record = r;
    b->cursor = r->text.get();
    t->frame = r->frame;
    // A record with no line count keeps the count already in the state, which starts at 3.
    if (r->lines) t->lines = r->lines;
    t->width = f32(r->width);
    t->height = DIALOG_LINE_HEIGHT * f32(t->lines);
    const dialog_window_layout& L = dialog_layout();
    t->centre_x = t->centre_x * L.screen_w / 640.0f;
    t->centre_y = t->centre_y * L.screen_h / 480.0f;
    dialog_pull_into(&t->centre_x, &t->centre_y, L.left, L.top, L.right, L.bottom, L);
    t->tail = r->tail;
    t->scale_x = t->scale_y = t->outer_x = t->outer_y = 0.0f;
    // A width of zero in the record asks for a frame as wide as the text's widest line.
    if (r->width == 0) t->width = dialog_text_width(b->cursor);
}

void dialog_balloon_set_speaker(dialog_balloon* b, ape* speaker) {
    if (dialog_balloon_live(b)) b->speaker = speaker;
}

void dialog_balloon_hold(dialog_balloon* b) {
    if (dialog_balloon_live(b)) b->flags |= DIALOG_HOLD;
}

void dialog_balloon_resume(dialog_balloon* b) {
    if (dialog_balloon_live(b)) b->flags &= ~DIALOG_HOLD;
}

void dialog_balloon_open(dialog_balloon* b) {
    if (!dialog_balloon_live(b) || !b->record) return;
    dialog_text_state* t = &b->text;
    const dialog_record* r = b->record;
    b->flags |= DIALOG_OPEN;
    // Taken before the scales change below. Right after dialog_balloon_set it is false, so a
    // balloon that follows its speaker is then placed by the updates instead.
    const bool visible = dialog_balloon_visible(t);
    t->depth = 0.1f + 0.01f * f32(r->depth_step);
    const dialog_window_layout& L = dialog_layout();
    if (r->position_mode == 0) {
        // Records give positions on a 640 by 480 screen. In the first wide layout x = 320 becomes
        // 320 * 853.3333 / 640 = 426.67, the centre again.
        t->centre_x = f32(r->x) * L.screen_w / 640.0f;
        t->centre_y = f32(r->y) * L.screen_h / 480.0f;
        t->anchor_x = t->centre_x;
        t->anchor_y = t->centre_y;
        t->tail_x = t->tail_y = 0.0f;
    } else if (r->position_mode == 1 && visible) {
        f32 px, py, pz;
        if (dialog_speaker_screen_pos(b->speaker, &px, &py, &pz)) {
            t->centre_x = px + f32(r->x);
            t->centre_y = py + f32(r->y);
            t->anchor_x = px;
            t->anchor_y = py;
        } else {
            t->anchor_x = t->centre_x;
            t->anchor_y = t->centre_y;
        }
        t->tail_x = t->tail_y = 0.0f;
    }
    if (r->size_mode == 1) {
        // Size mode 1 starts from nothing and lets the updates grow the balloon, while mode 0
        // shows it at full size at once.
        if (visible) t->scale_x = t->scale_y = t->outer_x = t->outer_y = 0.0f;
    } else if (r->size_mode == 0) {
        t->scale_x = r->scale_x;
        t->scale_y = r->scale_y;
        t->outer_x = t->outer_y = 1.0f;
    }
    t->rotation = 0;
}

void dialog_balloon_close(dialog_balloon* b, s32 at_once) {
    if (!dialog_balloon_live(b)) return;
    // A record with close mode 0 has no shrinking, whatever the caller asks for. Otherwise
    // clearing the flag is enough, and the updates shrink the balloon.
    if (b->record && b->record->close_mode == 0) at_once = 1;
    b->flags &= ~DIALOG_OPEN;
    if (at_once) {
        dialog_text_state* t = &b->text;
        t->scale_x = t->scale_y = t->outer_x = t->outer_y = 0.0f;
    }
}

bool dialog_balloon_read(const dialog_balloon* b) {
    if (!dialog_balloon_live(b) || !b->record || !(b->flags & DIALOG_OPEN)) return true;
    // Zero can stand for "not yet" because the clock has already advanced when an update stores it
    // here.
    if (!b->whole_clock) return false;
    return f32(b->clock - b->whole_clock) >= DIALOG_READ_SECONDS * tick_rate_f;
}

bool dialog_speaker_screen_pos(const ape* a, f32* x, f32* y, f32* z) {
    return dialog_head_screen_pos(camera_pool[0], a, x, y, z);
}

bool dialog_head_screen_pos(const camera& cam, const ape* a, f32* x, f32* y, f32* z) {
    if (!a) return false;
    ape* c = const_cast<ape*>(a);
    // A kind outside the table uses row 6, whose offset is zero, so the point is the joint itself.
    const s32 kind = c->kind >= 0 && c->kind < 17 ? c->kind : 6;
    mtx_a_push();
    mtx_a_from_mtx(&cam.view);
    mtx_a_translate_v(&c->position);
    mtx_a_scale_uniform(c->scale);
    mtx_a_translate_v(&c->body_offset);
    mtx_a_mul_quat(&c->facing);
    // Without a joint matrix the offset is applied to the body's own frame. The push above and the
    // pop below must stay paired.
    if (const mtx* joint = ape_get_joint_matrix(c, 3)) mtx_a_mul_right(joint);
    vec3 p;
    mtx_a_tf_point_xyz(&p, dialog_head_offsets[kind][0], dialog_head_offsets[kind][1],
                       dialog_head_offsets[kind][2]);
    mtx_a_pop();
    p.x += 0.1f * dialog_head_global_offset[0];
    p.y += 0.1f * dialog_head_global_offset[1];
    p.z += 0.1f * dialog_head_global_offset[2];
    *z = p.z;
    if (p.z < 0.0f) {
        const dialog_window_layout& L = dialog_layout();
        // The view looks along negative z, so q is negative and the signs below undo that. With x
        // = 1, z = -2, a half-angle tangent of 0.5, aspect 4/3 and no lens shift, q is -1, px is
        // -0.75, and the plain layout gives 320 + 0.75 * 320 = 560.
        const f32 q = 1.0f / (cam.tan_half_fov * p.z);
        const f32 aspect = cam.aspect != 0.0f ? cam.aspect : 4.0f / 3.0f;
        const f32 px = p.x * q / aspect - cam.lens_shift_x;
        const f32 py = p.y * q - cam.lens_shift_y;
        *x = 0.5f * L.screen_w - px * 0.5f * L.virtual_w;
        *y = 0.5f * L.screen_h + py * 0.5f * L.virtual_h;
    } else {
        *x = *y = 0.0f;
    }
    // True even for a point behind the camera, which gets x and y of zero; the caller has to look
    // at z.
    return true;
}

void dialog_glyph_emit(dialog_balloon* b) {
    dialog_text_state* t = &b->text;
    const char* s = b->cursor;
    if (!s) return;
    // A new section begins: its characters share the time up to the next "\t". For "Hi\t1.0" the
    // count is 2, H moves the threshold to 0.5 and i moves it to 1.0.
    if (t->left == 0) {
        const u32 n = dialog_text_prescan(s, &t->section_end);
        t->left = n;
        // With nothing to show before the "\t", its time becomes a plain pause.
        if (n == 0) t->threshold = t->section_end;
    }
    if (!*s) return;
    // Newlines and escapes each use up a call but leave the threshold alone, so the next update
    // goes straight on to what follows.
    if (*s == '\n') {
        ++t->line;
        t->x_cursor = 0;
        b->cursor = s + 1;
        return;
    }
    const char* ch = s;
    if (*s == '\\') {
        const char e = s[1];
        if (!e) {
            b->cursor = s + 1; // the text ends at a lone backslash
            return;
        }
        const char* p = s + 2;
        switch (e) {
        case 'l':
            // The new page must also reset line and scroll together, because glyphs are placed by
            // the difference between the two.
            ring_clear(t);
            t->line = 0;
            t->x_cursor = 0;
            t->scroll = 0.0f;
            t->scroll_target = 0;
            b->cursor = p;
            return;
        case 't':
        case 's':
            read_number(&p);
            b->cursor = p;
            return;
        case 'p':
            t->size_mode = u16(std::min<u32>(read_integer(&p), 0xffff));
            b->cursor = p;
            return;
        case 'c': {
            const u32 c = read_integer(&p);
            t->colour = u16(c < t->colour_count - 1 ? c : t->colour_count - 1);
            b->cursor = p;
            return;
        }
        default:
            ch = s + 1; // any other letter is shown
            break;
        }
    }
    u32 bytes;
    if (lead_byte(*ch) && !ch[1]) {
        b->cursor = ch + 1; // a lead byte with nothing after it ends the text
        return;
    }
    const u32 advance = dialog_char_advance(ch, &bytes);
    dialog_glyph& g = t->ring[t->ring_write];
    g.character = ch;
    g.x = u16(t->x_cursor);
    g.line = u8(t->line);
    g.colour = u8(t->colour);
    g.scale = t->size_mode == 1 ? 0.25f : t->size_mode == 2 ? 2.0f : 1.0f;
    t->ring_write = u16((t->ring_write + 1) % t->ring_size);
    // A full ring drops its oldest glyph, so it holds one glyph fewer than its size. Without this
    // step the indices would meet and the ring would read as empty.
    if (t->ring_write == t->ring_read) t->ring_read = u16((t->ring_read + 1) % t->ring_size);
    t->x_cursor += advance;
    b->cursor = ch + bytes;
    const u32 L = t->left;
    if (L <= 1) {
        t->threshold = t->section_end;
        t->left = 0;
    } else {
        // The time still to go is split evenly over the characters left, counting this one.
        t->threshold += (t->section_end - t->threshold) / f32(L);
        t->left = L - 1;
    }
}

void dialog_balloon_update(dialog_balloon* b) {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    if (!dialog_balloon_live(b) || !b->record) return;
    dialog_text_state* t = &b->text;
    const dialog_record* r = b->record;
    const dialog_window_layout& L = dialog_layout();

    // 1. Scales.
    if (b->flags & DIALOG_OPEN) {
        t->scale_x += 0.1f * (r->scale_x - t->scale_x);
        t->scale_y += 0.1f * (r->scale_y - t->scale_y);
    } else {
        // The goal lies just below zero so that the scale really crosses it and the balloon stops
        // being visible; easing to zero itself would only come near. From scale 1 this takes 29
        // updates.
        t->scale_x += 0.15f * (-0.01f - t->scale_x);
        t->scale_y += 0.15f * (-0.01f - t->scale_y);
    }
    t->outer_x += 0.1f * (1.0f - t->outer_x);
    t->outer_y += 0.1f * (1.0f - t->outer_y);
    const f32 hw = 0.5f * t->width * t->scale_x;
    const f32 hh = 0.5f * t->height * t->scale_y;

    // 2. Reveal.
    if (!(b->flags & DIALOG_HOLD)) {
        // The clock counts ticks, two for each update. The reveal does not look at DIALOG_OPEN, so
        // it is DIALOG_HOLD that keeps a text waiting, and its reading time with it.
        b->clock += 2;
        const f32 e = f32(b->clock) / tick_rate_f;
        // One character at most per update, so a section whose times are too tight runs late and
        // catches up in its pauses.
        if (t->threshold < e) dialog_glyph_emit(b);
        if (b->cursor && !*b->cursor && !b->whole_clock) b->whole_clock = b->clock;
    }

    // 3. The speaker's point; only a point in front of the camera counts.
    f32 px = 0, py = 0, pz = 0;
    const bool known = dialog_speaker_screen_pos(b->speaker, &px, &py, &pz);
    bool present = known && pz < 0.0f;

    // 4. Tail and anchor.
    const f32 prev_ax = t->anchor_x, prev_ay = t->anchor_y;
    // Without a tail in the record the anchor sits on the centre, so the outer scale grows the
    // balloon from its own middle.
    if (!r->tail) {
        t->anchor_x = t->centre_x;
        t->anchor_y = t->centre_y;
        if (present) t->tail = 0;
    } else if (present) {
        t->tail = 1;
        dialog_pull_into(&px, &py, L.left, L.top, L.right, L.bottom, L);
        t->anchor_x += 0.4f * (px - t->anchor_x);
        t->anchor_y += 0.4f * (py - t->anchor_y);
        f32 tx = 0.0f, ty = 0.0f;
        if (hw != 0.0f || hh != 0.0f) {
            f32 s, c;
            // The tail is kept in the balloon's unturned frame, since drawing turns it along with
            // the frame; the swing is therefore taken out here.
            ang_sin_cos(s16(-t->rotation), &s, &c);
            const f32 dx = px - t->centre_x, dy = py - t->centre_y;
            const f32 vx = c * dx - s * dy, vy = s * dx + c * dy;
            // Cut back to the box of the half extents along its direction.
            f32 k = 1.0f;
            // With half extents 100 and 42 and the speaker at (200, 21), k is 0.5 and the cut
            // point is (100, 10.5), on the box's edge.
            if (std::fabs(vx) > hw && vx != 0.0f) k = std::min(k, hw / std::fabs(vx));
            if (std::fabs(vy) > hh && vy != 0.0f) k = std::min(k, hh / std::fabs(vy));
            const f32 cx = vx * k, cy = vy * k;
            const f32 full = std::sqrt(vx * vx + vy * vy);
            const f32 cut = std::sqrt(cx * cx + cy * cy);
            // The tip reaches at most tail_reach beyond the edge. In the example above a reach of
            // 40 puts it near (139.8, 14.7); a nearer speaker is touched exactly.
            if (full - cut > r->tail_reach && cut > 0.0f) {
                tx = cx + cx / cut * r->tail_reach;
                ty = cy + cy / cut * r->tail_reach;
            } else {
                tx = vx;
                ty = vy;
            }
        }
        t->tail_x += 0.3f * (tx - t->tail_x);
        t->tail_y += 0.3f * (ty - t->tail_y);
    } else {
        t->tail = 0;
        present = false;
        t->anchor_x = t->centre_x;
        t->anchor_y = t->centre_y;
    }

    // 5. Following the speaker.
    const f32 ux = prev_ax - t->centre_x, uy = prev_ay - t->centre_y;
    if (r->position_mode == 1) {
        f32 gx = t->centre_x, gy = t->centre_y;
        if (present) {
            gx = t->anchor_x + f32(r->x);
            gy = t->anchor_y + f32(r->y);
        }
        // The bounds shrink by the half extents so that the frame, not just its centre, stays
        // inside. This also holds while the speaker is out of view and the goal is the balloon's
        // own centre.
        dialog_pull_into(&gx, &gy, L.left + hw, L.top + hh, L.right - hw, L.bottom - hh, L);
        t->centre_x += 0.15f * (gx - t->centre_x);
        t->centre_y += 0.15f * (gy - t->centre_y);
    }

    // 6. Swing.
    if (r->swing == 1 && present) {
        const f32 vx = t->anchor_x - t->centre_x, vy = t->anchor_y - t->centre_y;
        const f32 lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
        // The cosine of the angle between the old and new directions to the anchor. If either has
        // no length it counts as 1, which adds no swing.
        const f32 c = lu > 0.0f && lv > 0.0f ? (ux * vx + uy * vy) / (lu * lv) : 1.0f;
        const u16 a = u16(ang_atan2(std::sqrt(std::max(0.0f, 1.0f - c * c)), c));
        b->swing_velocity = s16(s32(b->swing_velocity) + s32(0.125f * f32(a)));
    }
    // A damped spring runs on every update, so the balloon settles upright even after the speaker
    // has gone. At a positive quarter turn and no speed, the pull is -1024, damped to -942.
    s32 v = s32(f32(b->swing_velocity) + 1024.0f * ang_sin(u16(-t->rotation)));
    v = s32(0.92f * f32(v));
    b->swing_velocity = s16(v);
    t->rotation = s16(t->rotation + v);
}

void dialog_glyphs_animate(dialog_text_state* t) {
    if (dialog_suppress || !t || !t->ring) return;
    if (f32(t->lines) <= std::trunc(f32(t->line) - t->scroll))
        t->scroll_target = u16(t->line - t->lines + 1);
    // One line takes an eighth of a second, whatever the tick rate.
    const f32 step = 1.0f / (0.125f * tick_rate_f);
    if (t->scroll < f32(t->scroll_target)) t->scroll = std::min(t->scroll + step, f32(t->scroll_target));
    const f32 pop = 12.0f / tick_rate_f;
    // Glyphs ease to normal size from either side. At 60 ticks a second the step is 0.2, so a
    // quarter-size glyph needs 4 ticks and a double one 5.
    for (u16 i = t->ring_read; i != t->ring_write; i = u16((i + 1) % t->ring_size)) {
        dialog_glyph& g = t->ring[i];
        if (g.scale < 1.0f) g.scale = std::min(1.0f, g.scale + pop);
        else if (g.scale > 1.0f) g.scale = std::max(1.0f, g.scale - pop);
    }
}
