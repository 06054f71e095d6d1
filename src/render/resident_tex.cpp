#include "render/resident_tex.h"

void GsResidentTexReset(u32 w, u32 h) {
    (void)w;
    (void)h;
}
