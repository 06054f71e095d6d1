// The quad drawer fills these in; until then a quad draws nothing.
#include "render/sprite_quad.h"

void sprite_put_quad(const sprite_quad*) {}
s32 nlSprPut(const sprite_quad*) { return 0; }
void sprite_batch_begin(const sprite_quad*) {}
void sprite_batch_put(const sprite_quad*) {}
void sprite_batch_end(const sprite_quad*) {}
