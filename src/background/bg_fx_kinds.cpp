// The worlds' own kinds in the effect pool, installed once at boot beside
// the pool's resident kinds (the pool knows nothing of the worlds).
#include "background/bg_worlds.h"

namespace {

constexpr effect_op nop = effect_default_main;

struct world_kind {
    s16 kind;
    effect_ops ops;
};

const world_kind world_kinds[] = {
    {6, {effect6_init, effect6_main, effect6_draw, nop}},    // bubble emitter
    {7, {effect7_init, effect7_main, effect7_draw, nop}},    // bubble
    {8, {effect8_init, effect8_main, effect8_draw, nop}},    // drifting rock
    {9, {effect9_init, effect9_main, effect9_draw, nop}},    // tumbling rock
    {11, {effect11_init, effect11_main, effect11_draw, nop}}, // firework
    {12, {effect12_init, effect12_main, effect12_draw, nop}}, // firework spark
    {13, {effect13_init, effect13_main, effect13_draw, nop}}, // rolling puff
    {14, {effect14_init, effect14_main, effect14_draw, nop}}, // rain splash
    {17, {effect17_init, effect17_main, effect17_draw, nop}}, // shadow copy
    {21, {effect21_init, effect21_main, effect21_draw, nop}}, // shadow copy
    {22, {effect22_init, effect22_main, effect22_draw, nop}}, // ember
};

} // namespace

void bg_effect_kinds_install() {
    for (const world_kind& k : world_kinds) effect_kind_set(k.kind, &k.ops);
}
