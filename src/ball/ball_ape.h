// Apes without balls, for code that shows characters on their own (the
// ending, the scene player): creation with or without a per-tick driver, and
// forwarders to the ape runtime under the names those callers use.
#pragma once
#include "platform/types.h"

struct ape;

// The level of detail the ball code creates apes at (1 unless set).
extern s32 ball_ape_lod;
void ball_ape_lod_set(s32 lod);
void ball_ape_lod_default();
// An ape of the kind at the ball code's level of detail.
ape* ball_ape_create(s32 kind);

// An ape of the kind at the ball code's level of detail, with a cleared
// counter, facing a quarter turn to the right.
ape* ball_ape_attach(s32 kind);

// A driver runs once per tick with its ape (message 0) until its slot is
// detached, when it gets message 3 (and usually frees the ape); node is the
// callback-list handle.
typedef void (*ball_ape_driver)(ape* a, s32 message, s32 node);
constexpr s32 BALL_APE_DRIVER_SLOTS = 8;
constexpr s32 BALL_APE_DRIVER_LIST = 4; // the callback list run before the events
// The ape of slot 0-7 with the current game's motion set, driven by driver;
// null when the slot is out of range or no callback node is free. A slot
// still attached is detached first.
ape* ball_ape_attach(s32 slot, s32 kind, ball_ape_driver driver);
// Removes the slot's driver node (its driver gets message 3); false when the
// slot has none.
bool ball_ape_detach(s32 slot);
// The callback-list handle of the slot's driver, -1 none.
s32 ball_ape_driver_node(s32 slot);

void ball_ape_set_motion(ape* a, s32 set, s32 motion, s32 node);
// The same with a blend length in frames for a change of motion (negative:
// the node's own blend).
void ball_ape_set_motion(ape* a, s32 set, s32 motion, s32 node, f32 blend);
void ball_ape_draw_thunk(ape* a);
void ball_ape_update_thunk(ape* a);
void ball_ape_free(ape* a);
