// The resident common texture and model sets from "/init/", loaded at boot.
#pragma once

struct tpl_set;
struct gma_model_set;

extern tpl_set* common_tpl;
extern gma_model_set* common_gma;

struct gcmf_model;
// Model n of the common set, or null when the set is not loaded, the entry
// is an empty slot or the set lacks it (warned of once, naming the file).
gcmf_model* common_model(unsigned n);

// Entries of our disc's common set beyond the game's own: the cut scenes'
// soft floor light (drawn additively by its own blend; entry 87 is the dark
// shadow every shadow draw uses) and the storm's smoke puff (entry 77 is the
// banana). A set without them gives the entries the scenes would take.
constexpr unsigned COMMON_LIGHT_DISC = 98;
constexpr unsigned COMMON_LIGHT_DISC_FALLBACK = 87;
constexpr unsigned COMMON_PUFF = 99;
constexpr unsigned COMMON_PUFF_FALLBACK = 77;
gcmf_model* common_light_disc();
gcmf_model* common_puff();
