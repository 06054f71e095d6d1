// The sprite passes: live sprites sorted from the farthest to the nearest,
// each drawn with its chain.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/memory/pool.h"
#include "render/bitmap.h"
#include "render/gs_tex_cache.h"
#include "render/sprite.h"
#include "render/sprite_text.h"

namespace {

// The sort list: fixed nodes between a head and a tail, no allocation.
struct sort_node {
    sprite* s;
    sort_node* prev;
    sort_node* next;
};
sort_node nodes[SPRITE_COUNT];
// The two ends hold no sprite, so their s stays null and the walk in insert must stop at tail
// before it reads a depth.
sort_node head, tail;

// Before the first node of smaller depth: farthest first, equal depths in
// slot order.
void insert(sort_node* n) {
    sort_node* at = head.next;
    // Going past equal depths keeps them in slot order: with 5 and 3 in the list, another 5 lands
    // between them and is drawn after the first 5.
    while (at != &tail && at->s->depth >= n->s->depth)
        at = at->next;
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
}

// Pass 0 takes the perspective sprites and any other pass takes the rest. A sprite with a parent
// is refused because sprite_draw_tree reaches it through the child links of its root.
bool wanted(const sprite& s, s32 pass, bool view_running) {
    if (view_running && s.id != SPRITE_ID_VIEW) return false;
    const bool perspective = (s.flags & SPRQ_PERSPECTIVE) != 0;
    if ((pass == 0) != perspective) return false;
    return s.parent == nullptr;
}

u32 rgb_alpha(u8 r, u8 g, u8 b, f32 alpha) {
    return u32(sprite_alpha_byte(alpha)) << 24 | u32(r) << 16 | u32(g) << 8 | b;
}

// The quad of a bitmap or picture sprite, centred in its rectangle.
sprite_quad sprite_quad_of(const sprite* s, u32 id) {
    sprite_quad q{};
    q.bitmap_id = id;
    // The sum is halved as an integer, so edges 10 and 21 give 15, not 15.5.
    q.x = f32((s->left + s->right) / 2);
    q.y = f32((s->top + s->bottom) / 2);
    q.depth = s->depth;
    q.scale_x = s->scale_x;
    q.scale_y = s->scale_y;
    q.u_left = s->u_left;
    q.v_top = s->v_top;
    q.u_right = s->u_right;
    q.v_bottom = s->v_bottom;
    q.angle = s->angle;
    q.alpha = s->alpha;
    q.minus_one = -1;
    // The rectangle already accounts for the sprite's alignment, so its own anchor bits are
    // dropped and the quad hangs on its centre. Scaling and turning then work about the middle of
    // the picture.
    q.flags = (s->flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    q.colour = rgb_alpha(s->r, s->g, s->b, s->alpha);
    q.add_colour = u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b;
    q.squeeze_x = s->squeeze_x;
    return q;
}

bool group_loaded(u32 id) {
    // As an unsigned value the group needs only the upper bound check before it indexes the table.
    const u32 group = id >> 8;
    return group < u32(BITMAP_GROUP_COUNT) && bitmap_groups[group].loaded;
}

} // namespace

// Computes the rectangle that drawing starts from. A child is placed against its parent's
// rectangle, so the parent's must be computed first.
void sprite_calc_rect(sprite* s) {
    const s32 ix = s32(s->x), iy = s32(s->y);
    // With its own draw function or an unloaded group there is no size to ask for, so the sprite
    // gets a 100 x 100 box around its position: (320, 240) gives 270 to 370 across and 190 to 290
    // down. Parent and alignment play no part here.
    if (s->draw || (s->kind == SPRITE_KIND_BITMAP && !group_loaded(s->bitmap_id))) {
        s->left = ix - 50;
        s->top = iy - 50;
        s->right = ix + 50;
        s->bottom = iy + 50;
        return;
    }
    s32 width = 0, height = 0;
    switch (s->kind) {
    case SPRITE_KIND_PICTURE:
        if (s->picture) {
            width = s->picture->width;
            height = s->picture->height;
        }
        break;
    case SPRITE_KIND_BITMAP:
        width = bitmap_width(s->bitmap_id);
        height = bitmap_height(s->bitmap_id);
        break;
    case SPRITE_KIND_TEXT:
        sprite_text_size(s, &width, &height);
        break;
    default:
        break;
    }
    const s32 W = s32(f32(width) * s->scale_x), H = s32(f32(height) * s->scale_y);
    // Alignment is column * 3 + row: 5 means column 1 and row 2, centred on x with the bottom edge
    // at y.
    const s32 column = s->align / 3, row = s->align % 3;
    // A child starts at its parent's right edge and its column is ignored. The row picks the
    // parent's top, middle or bottom: for a parent from 100 to 140 and H = 20, row 1 gives a top
    // of 110 before the child's own y is added.
    if (const sprite* p = s->parent) {
        s32 top = p->top;
        if (row == 1) top = (p->top + p->bottom) / 2 - H / 2;
        if (row == 2) top = p->bottom - H;
        s->left = p->right + ix;
        s->top = top + iy;
    } else {
        s->left = ix;
        s->top = iy;
        if (column == 1) s->left -= W / 2;
        if (column == 2) s->left -= W;
        if (row == 1) s->top -= H / 2;
        if (row == 2) s->top -= H;
    }
    s->right = s->left + W;
    s->bottom = s->top + H;
}

void sprite_draw_bitmap(sprite* s) {
    const sprite_quad q = sprite_quad_of(s, s->bitmap_id);
    sprite_put_quad(&q);
}

void sprite_draw_picture(sprite* s) {
    const sprite_picture* pic = s->picture;
    if (!pic || pic->kind != SPRITE_PICTURE_DRAWN) return;
    const sprite_quad q = sprite_quad_of(s, u32(BITMAP_PICTURE_GROUP) << 8);
    // For an id of the picture group, sprite_put_quad reads the size from these two globals and
    // binds no texture, so both the size and the binding must be in place before the call.
    sprite_picture_width = pic->width;
    sprite_picture_height = pic->height;
    if (pic->texobj.cache_id == TEX_CACHE_NONE) return;
    GsTexBind(&pic->texobj);
    sprite_put_quad(&q);
}

void sprite_draw_one(sprite* s) {
    // This hides one sprite only; sprite_draw_tree still goes on to the rest of the chain.
    if (s->hidden & SPRITE_HIDDEN) return;
    sprite_calc_rect(s);
    const bool squeeze = (s->flags & SPRQ_SQUEEZE) != 0;
    if (squeeze) {
        sprite_wide_begin(s->squeeze_x);
        // The flag is taken off while the sprite draws because quads copy it: squeeze_end would
        // then undo the squeeze after the first quad. It is put back below for the next draw.
        s->flags &= ~SPRQ_SQUEEZE;
    }
    if (s->draw) {
        s->draw(s);
    } else {
        switch (s->kind) {
        case SPRITE_KIND_TEXT:
            sprite_draw_text(s);
            break;
        case SPRITE_KIND_BITMAP:
            if (group_loaded(s->bitmap_id)) sprite_draw_bitmap(s);
            break;
        case SPRITE_KIND_PICTURE:
            sprite_draw_picture(s);
            break;
        default:
            break;
        }
    }
    if (squeeze) {
        sprite_wide_end();
        s->flags |= SPRQ_SQUEEZE;
    }
}

void sprite_draw_tree(sprite* s) {
    if (!sprite_live(s) || s->parent) return;
    sprite_text_reset();
    sprite_draw_one(s);
    // A chain is at most as long as the pool; a loop in it ends there.
    s32 left = SPRITE_COUNT;
    for (sprite* c = s->child; c && left-- > 0; c = c->child)
        sprite_draw_one(c);
}

void sprite_draw_all(s32 pass) {
    // Relinking the two ends is enough to empty the list, as each node's links are written again
    // by insert.
    head.prev = nullptr;
    head.next = &tail;
    tail.prev = &head;
    tail.next = nullptr;
    const bool view_running = event_get_state(EVENT_VIEW) == STAT_NORMAL;
    const s32 top = pool_table[POOL_SPRITE].high_water;
    s32 used = 0;
    // The high-water mark saves scanning slots beyond it, and the SPRITE_COUNT limit also keeps
    // used within the node array.
    for (s32 i = 0; i < top && i < SPRITE_COUNT; ++i) {
        sprite& s = sprites[i];
        if (pool_table[POOL_SPRITE].status[i] == 0 || !wanted(s, pass, view_running)) continue;
        sort_node* n = &nodes[used++];
        n->s = &s;
        insert(n);
    }
    for (sort_node* n = head.next; n != &tail; n = n->next)
        sprite_draw_tree(n->s);
    // The hook is optional and runs after the sorted sprites. Neither it nor the message windows
    // depend on pass, so both are called on each call of this function.
    if (main_mode == MD_MINI && bitmap_pass_clients.party_draw_2d)
        bitmap_pass_clients.party_draw_2d();
    sprite_msgwin_draw_all();
}
