// The system save image: the one block of bytes that the memory card keeps
// for the game. The records that survive a power-off (settings, unlocks,
// story progress, rankings, played floors) each own a region of it and copy
// themselves in before a save and out after a load. The save system does not
// name those records: the game's top hands it the two copy steps.
#pragma once
#include "platform/types.h"

// Up to the end of the seen-stage bitmap (bytes 11260-11274), rounded to a word.
constexpr u32 SYSDATA_SIZE = 11276;

extern u8 sysdata[SYSDATA_SIZE];
// The copy kept by sysdata_backup (the image as last loaded or saved).
extern u8 sysdata_saved[SYSDATA_SIZE];

struct sysdata_client_hooks {
    void (*apply)() = nullptr;  // image -> live records, after a load
    void (*gather)() = nullptr; // live records -> image, before a save
};
extern sysdata_client_hooks sysdata_clients;

void sysdata_apply();
void sysdata_gather();
void sysdata_backup();
