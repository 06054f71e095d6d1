/*
 * Unpacks a program id into the fields the batch code works from, stopping fatally on a malformed
 * id.
 */
#include "platform/gs/vu1/vu1_program.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/vu1/vu1_map.h"

vu1_program vu1_program_decode(u32 id) {
    u32 row = vu1_program_row(id);
    u32 mask = vu1_program_mask(id);
    const u32 known = VU1_ATTR_MTX_INDEX | VU1_ATTR_POSITION | VU1_ATTR_NORMAL | VU1_ATTR_COLOUR0 |
                      VU1_ATTR_TEX0 | VU1_ATTR_TEX1 | VU1_ATTR_TEX2;
    // Rows end at 11, which keeps the kind computed below within 0 to 5.
    if (row >= VU1_PROGRAM_ROWS || !(mask & VU1_ATTR_POSITION) || (mask & ~known)) {
        ee_emulation_fatal("VU1: 0x%08x is not a program id", id);
    }
    vu1_program p{};
    p.id = id;
    p.mtx_index = mask & VU1_ATTR_MTX_INDEX;
    p.normal = mask & VU1_ATTR_NORMAL;
    p.colour = mask & VU1_ATTR_COLOUR0;
    p.texcoords = (mask & VU1_ATTR_TEX0 ? 1 : 0) + (mask & VU1_ATTR_TEX1 ? 1 : 0) +
                  (mask & VU1_ATTR_TEX2 ? 1 : 0);
    // Row 5, for example, gives kind 2 with culling on.
    p.texgen_kind = row / 2;
    p.culls = row & 1;
    // The 1 counts position, which the check above makes mandatory.
    p.attrs = 1 + p.normal + p.colour + p.texcoords;
    return p;
}
