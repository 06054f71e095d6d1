// Stand-ins until the text engine lands: it replaces these bodies with calls
// into its own code.
#include "render/sprite_text.h"

#include "render/sprite.h"

#include <cstring>

void sprite_text_reset() {}
void sprite_text_home() {}

void sprite_draw_text(sprite*) {}

void sprite_text_size(const sprite* s, s32* width, s32* height) {
    *width = s32(strnlen(s->text, sizeof s->text)) * 8;
    *height = 8;
}

void sprite_glyph_put_quad(const sprite_quad*) {}
void sprite_glyph_batch_begin(const sprite_quad*) {}
void sprite_glyph_batch_put(const sprite_quad*) {}
void sprite_glyph_batch_end(const sprite_quad*) {}

void sprite_msgwin_update() {}
void sprite_msgwin_draw_all() {}
void sprite_msgwin_reset() {}
void sprite_msgwin_clear_states() {}

s32 sprite_sheet_font_of(s32 font, sprite_sheet_font* out) {
    if (font < 0) return 0;
    *out = {0 << 8 | 1, 8, 8, 0, 16};
    return 1;
}
