// The render-effect kind table: only kind 7, the wormhole surface effect,
// does anything; the other rows are empty effects.
#include "render/rend_efc.h"
#include "render/rend_efc_wormhole.h"

namespace {

void none(rend_efc_slot*) {}
void none_draw(s32, rend_efc_slot*) {}
constexpr rend_efc_kind empty{none, none, none, none_draw};

} // namespace

const rend_efc_kind rend_efc_kind_table[REND_EFC_KINDS] = {
    {nullptr, nullptr, nullptr, nullptr},
    empty,
    empty,
    empty,
    empty,
    empty,
    empty,
    {wormhole_efc_init, wormhole_efc_dest, wormhole_efc_main, wormhole_efc_draw},
    empty,
    empty,
};
