// Stage fog and stage names. The stage fog is one setting chosen by the
// background type when a stage is loaded or left, handed to the model
// renderers at the start of each frame's world draw and switched off at its
// end. The stage names are one text file per language, a line per stage id.
#pragma once
#include "core/math/math_keyframe.h"
#include "platform/types.h"

struct fog_state_record {
    u8 type; // GX fog type: 0 none, 2 linear, 4 exponential, 5 exponential squared
    f32 start;
    f32 end;
    u8 red, green, blue;
    s8 on;
};
extern fog_state_record fog_state;

struct fog_table_row {
    s8 bg_type; // -1 ends the table
    u8 type;
    f32 start;
    f32 end;
    u8 red, green, blue;
};
extern const fog_table_row fog_table[];

// The fog of the current background type; off when the table has none.
void stage_fog_select();
// Hands the setting to both model renderers and switches their fog on, or
// switches it off when the setting is off.
void fog_apply();
// Switches both renderers' fog on (on > 0) or off, keeping the setting.
void fog_enable(s32 on);
void fog_enable_stored();
// Programs the graphics fog directly from the setting.
void fog_setup();


// --- Stage names ---
constexpr s32 STAGE_NAME_LINES = 1000;
constexpr u32 STAGE_NAME_INDEX_BYTES = 4032; // what stage_name_load_all puts before the text

// Finds the six languages' files and opens the language's.
void stage_name_init(s32 language);
// Indexes the file of that entry; 0 (nothing changed) for a negative entry.
s32 stage_name_open(s32 entry);
// The line of a stage id, at most size - 1 characters, NUL-terminated.
char* stage_name_read(s32 stage, char* buffer, s32 size);
// The whole file at buffer + STAGE_NAME_INDEX_BYTES, each line NUL-ended,
// and in the buffer's first 1000 words each line's offset from the buffer.
s32 stage_name_load_all(u8* buffer);
u32 stage_name_load_size();
// A line of a buffer filled by stage_name_load_all.
const char* stage_name_line(const u8* buffer, s32 stage);
void stage_name_preload();
// The open file's entry (-1 none).
extern s32 stage_name_entry;
