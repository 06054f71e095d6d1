// The NL renderer keeps its fog settings here until its draws are built and
// read them.
#include "render/model_disp_fog.h"

renderer_fog nl_fog;

namespace {

void set_colour(renderer_fog* f, u8 r, u8 g, u8 b) {
    f->colour[0] = r;
    f->colour[1] = g;
    f->colour[2] = b;
}

void set_range(renderer_fog* f, u8 type, f32 start, f32 end) {
    f->type = type;
    f->start = start;
    f->end = end;
}

} // namespace

void nl_set_fog_enable(u8 enable) {
    nl_fog.enable = enable;
}
void nl_set_fog_color(u8 r, u8 g, u8 b) {
    set_colour(&nl_fog, r, g, b);
}
void nl_set_fog_range(u8 type, f32 start, f32 end) {
    set_range(&nl_fog, type, start, end);
}
