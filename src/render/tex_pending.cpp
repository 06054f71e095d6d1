#include "render/tex_pending.h"

// A stand-in that registers nothing.
s32 resident_tex_add(u32, u32, u32, const void*) {
    return 0;
}
