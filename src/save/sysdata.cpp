/*
 * Moves settings between the running game and a byte image that is saved as a whole. Gathering
 * fills the image from the live state, and applying hands it back through the same offsets and
 * region rows, so the two must stay in step. A second copy serves as the reference for detecting
 * changes; since the comparison sees only the image, live changes count once they are gathered.
 * The debug data has its own pair of blocks.
 */
#include "save/sysdata.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "core/pad/vibration.h"
#include "render/viewport.h"
#include "save/memcard.h"
#include "save/sysdata_owed.h"

#include <cstring>

u8 sysdata[SYSDATA_SIZE];
u8 sysdata_saved[SYSDATA_SIZE];
u8 sysdata_present[2];
s32 sysdata_port;
u8 debug_data[DEBUG_DATA_SIZE];
u8 debug_data_saved[DEBUG_DATA_SIZE];
sysdata_region_row sysdata_regions[SYSDATA_REGION_ROWS];

void sysdata_gather() {
    sysdata[SYSDATA_SPLIT_LAYOUT_OFFSET] = mode.split_layout;
    sysdata[SYSDATA_WIDESCREEN_OFFSET] = u8(mode.widescreen);
    sysdata[SYSDATA_VIBRATION_OFFSET] = vibration_get_mask();
    pad_stick_gate_get(sysdata + SYSDATA_STICK_GATE_OFFSET);
    for (const sysdata_region_row& row : sysdata_regions)
        if (row.to_image) row.to_image();
    sysdata_owed_gathered();
}

void sysdata_apply() {
    mode.split_layout = sysdata[SYSDATA_SPLIT_LAYOUT_OFFSET];
    mode.widescreen = sysdata[SYSDATA_WIDESCREEN_OFFSET];
    vibration_set_mask(sysdata[SYSDATA_VIBRATION_OFFSET]);
    pad_stick_gate_set(sysdata + SYSDATA_STICK_GATE_OFFSET);
    for (const sysdata_region_row& row : sysdata_regions)
        if (row.from_image) row.from_image();
    // The title flow's load refreshes the display itself after its fade.
    if (sub_mode == SMD_ADV_START_MAIN) return;
    viewport_full_screen();
    camera_update_aspect();
}

void sysdata_backup() {
    std::memcpy(sysdata_saved, sysdata, SYSDATA_SIZE);
    sysdata_present[0] = sysdata_present[1] = 1;
    sysdata_port = memcard_port();
}

s32 sysdata_changed() {
    return std::memcmp(sysdata, sysdata_saved, SYSDATA_SIZE);
}

// The totals land in the backup, not in the live image, and a second call would add the same
// counts again. The sum is taken in 32 bits so the limit can be seen: 40000 + 30000 = 70000 is
// held at 65535, where 16 bits would wrap to 4464.
void sysdata_count_add() {
    for (u32 at = SYSDATA_COUNTERS_OFFSET; at < SYSDATA_COUNTERS_END; at += 2) {
        u16 live, kept;
        std::memcpy(&live, sysdata + at, 2);
        std::memcpy(&kept, sysdata_saved + at, 2);
        const u32 sum = u32(live) + kept;
        const u16 merged = sum > 0xffff ? u16(0xffff) : u16(sum);
        std::memcpy(sysdata_saved + at, &merged, 2);
    }
}

void debug_data_backup() {
    std::memcpy(debug_data_saved, debug_data, DEBUG_DATA_SIZE);
}

// Only the first four bytes belong to the switches; the rest of the block is left alone in both
// directions.
void debug_flags_from_save() {
    std::memcpy(&dip_switch, debug_data, 4);
}

void debug_flags_to_save() {
    std::memcpy(debug_data, &dip_switch, 4);
}
