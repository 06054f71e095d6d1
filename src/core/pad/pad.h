// The game's pad records, read once per logic tick: per pad the status as
// delivered with its edges, the same with the sticks put through the
// calibration gate and response curve (-60..60) and the triggers scaled
// (0..140), the stick and trigger directions with hysteresis, auto-repeat,
// and the merged input of the pads that count this tick.
#pragma once
#include "core/pad/pad_status.h"
#include "platform/types.h"

// Five blocks per pad. Of previous only the button word and err are kept; of
// pressed, released and repeat only the button word.
struct pad_record {
    pad_status current;
    pad_status previous;
    pad_status pressed;
    pad_status released;
    pad_status repeat;
};

// The same five words for the direction bits or the merged buttons.
struct pad_words {
    u16 current;
    u16 previous;
    u16 pressed;
    u16 released;
    u16 repeat;
};

// Direction bits of pad_dirs.
enum : u16 {
    PAD_DIR_LEFT = 0x001,
    PAD_DIR_RIGHT = 0x002,
    PAD_DIR_DOWN = 0x004,
    PAD_DIR_UP = 0x008,
    PAD_DIR_SUB_LEFT = 0x010,
    PAD_DIR_SUB_RIGHT = 0x020,
    PAD_DIR_SUB_DOWN = 0x040,
    PAD_DIR_SUB_UP = 0x080,
    PAD_DIR_TRIGGER_L = 0x100,
    PAD_DIR_TRIGGER_R = 0x200,
};

struct pad_gate_corner {
    s8 x;
    s8 y;
};
constexpr s32 PAD_GATE_CORNERS = 8;
constexpr s32 PAD_STICK_GATE_BYTES = PAD_COUNT * PAD_GATE_CORNERS * 2;

// Ticks an unchanged input waits before the repeat words follow the held ones.
constexpr u32 PAD_REPEAT_DELAY = 40;
// B + X + START in one button word.
constexpr u16 PAD_RESET_COMBO = PAD_BTN_B | PAD_BTN_X | PAD_BTN_START;

extern pad_record pad_raw[PAD_COUNT];
extern pad_record pad_records[PAD_COUNT];
extern pad_record pad_shadow[PAD_COUNT];
extern pad_words pad_dirs[PAD_COUNT];
extern u32 pad_repeat_count[PAD_COUNT];
extern pad_words pad_merged;
extern pad_words pad_merged_dirs;
extern u8 pad_reset_combo;
extern u32 pad_free_mask;
extern s32 player_pad_map[PAD_COUNT];
extern pad_gate_corner pad_stick_gate[PAD_COUNT][PAD_GATE_CORNERS];

void pad_init();
void pad_read();
void pad_process();
// The selection module's fixed entry that decides, while players are being
// chosen, whether every pad counts (0: all do). The module sets it while it is
// linked and clears it when unlinked; with none set, every pad counts.
extern s32 (*pad_sel_scope_hook)();
void pad_stick_to_dirs();
void pad_repeat();
void pad_merge_players();

// Copy the stick gate out to / in from the system save image (64 bytes).
void pad_stick_gate_get(void* dst);
void pad_stick_gate_set(const void* src);

// Maps one stick reading {x, y} through a gate onto the full octagon and the
// response curve; a reading outside every sector is left as it is.
void pad_stick_map_gate(s8 stick[2], const pad_gate_corner gate[PAD_GATE_CORNERS]);
