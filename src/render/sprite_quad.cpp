// The quad drawer fills these in; until then a quad draws nothing, except
// glyph quads of ARAM fonts, which the font engine draws.
#include "render/sprite_quad.h"

#include "render/font_sys.h"

void sprite_put_quad(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) aram_glyph_quad(q);
}
s32 nlSprPut(const sprite_quad*) {
    return 0;
}
void sprite_batch_begin(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) aram_batch_begin(q);
}
void sprite_batch_put(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) aram_batch_put(q);
}
void sprite_batch_end(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) aram_batch_end(q);
}
