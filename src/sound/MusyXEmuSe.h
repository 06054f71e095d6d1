// The effect side of the MusyX emulation: sound banks pushed and popped as a
// stack, each a parsed bank script with an optional in-memory ADX collection
// and an optional group on the effect server; effects started by sound id
// from whichever bank answers for it, and one kind of handle for both roads:
// -1 none, bit 30 set a server effect (emx_client.h), else
// sound id << 16 | effect player handle.
#pragma once
#include "platform/types.h"

constexpr s32 MXE_SE_NONE = -1;
// A collection effect's sound id must leave bit 30 of its handle clear.
constexpr s32 MXE_SE_ID_LIMIT = 16384;
// Never played, whatever the banks hold.
constexpr s32 MXE_SE_SILENT_ID = 273;
// The effect the target game keeps at its own level.
constexpr s32 MXE_SE_TARGET_KEPT_ID = 813;

s32 mxeStartSe(s32 id, s32 volume, s32 pan, s32 studio, void* controllers);
s32 mxeStartSeDefault(s32 id, s32 volume, s32 pan, s32 studio);
// The handle while the effect counts as playing, else -1.
s32 mxeCheckSe(s32 handle);
// 0 for -1, else 1.
s32 mxeStopSe(s32 handle);
void mxeStopAllSe();
// Only controller 7 (volume) acts; 1 when taken, 0 when the effect is gone.
s32 mxeSetSeParam(s32 handle, s32 controller, s32 value);
s32 mxeSetVoiceVolume(s32 handle, s32 controller, s32 value);

// script: a buffer as mxeLoadFile fills it (its first 64-byte boundary holds
// the length, the text 64 bytes later); samples likewise or null; group the
// server group or negative. directory and pool are unused. origin names the
// script and samples_origin the collection in messages. Returns 1; a bad
// script, a collection that does not hold what the script names, a ninth
// bank or a bank id already pushed stop the program.
s32 mxePushBank(void* script, u16 bank_id, void* samples, void* directory, void* pool, s32 group,
                const char* origin = nullptr, const char* samples_origin = nullptr);
// Stops the top bank's collection effects, frees its samples with the free
// hook and its table. Returns 1.
s32 mxePopBank();

// The bank that answers for id (by ascending bank id), with id turned into
// its index; -1 when none does.
s32 mxeFindBank(s32* id);

// The target game's setting byte of the option records (0 as they start):
// while it is 0 in the target game, effect 813 and server sound 0 of group 3
// keep their levels.
extern u8 sound_target_setting;
