// The author mode's tables: the 55 author scenes, their step delays, the
// ending rows and the asset events.
#include "scene/author.h"

// A row's position is its author scene number, which also indexes the movie, delay and asset
// tables, so rows cannot be moved alone. Files may be shared: the three ADV rows split scenes 1-18
// of category 0, the same ones AUTHOR_1A plays, into 1-9, 10-14 and 15-18.
const author_scene author_scene_table[AUTHOR_SCENES] = {
    {"AUTHOR_1A", 0, 1, 18},     {"AUTHOR_1B", 1, 1, 19},     {"AUTHOR_2", 2, 1, 24},
    {"AUTHOR_3", 3, 1, 29},      {"AUTHOR_4", 4, 1, 27},      {"AUTHOR_5", 5, 1, 21},
    {"AUTHOR_6", 6, 1, 12},      {"AUTHOR_7", 7, 1, 26},      {"AUTHOR_8", 8, 1, 12},
    {"AUTHOR_9", 9, 1, 10},      {"AUTHOR_10", 10, 1, 21},    {"AUTHOR_LAST", 11, 1, 8},
    {"AUTHOR_ADV0", 0, 1, 9},    {"AUTHOR_ADV1", 0, 10, 5},   {"AUTHOR_ADV2", 0, 15, 4},
    {"AUTHOR_END1K", 12, 1, 1},  {"AUTHOR_END1N", 12, 2, 1},  {"AUTHOR_END1V", 12, 3, 1},
    {"AUTHOR_END1R", 12, 4, 1},  {"AUTHOR_END2K", 13, 1, 1},  {"AUTHOR_END2N", 13, 2, 1},
    {"AUTHOR_END2V", 13, 3, 1},  {"AUTHOR_END2R", 13, 4, 1},  {"AUTHOR_END3K", 14, 1, 1},
    {"AUTHOR_END3N", 14, 2, 1},  {"AUTHOR_END3V", 14, 3, 1},  {"AUTHOR_END3R", 14, 4, 1},
    {"AUTHOR_END4K", 15, 1, 10}, {"AUTHOR_END4N", 15, 11, 10}, {"AUTHOR_END4V", 15, 21, 10},
    {"AUTHOR_END4R", 15, 31, 10}, {"AUTHOR_END1UK", 16, 1, 1}, {"AUTHOR_END1UN", 16, 2, 1},
    {"AUTHOR_END1UV", 16, 3, 1}, {"AUTHOR_END1UR", 16, 4, 1}, {"AUTHOR_END2UK", 17, 1, 1},
    {"AUTHOR_END2UN", 17, 2, 1}, {"AUTHOR_END2UV", 17, 3, 1}, {"AUTHOR_END2UR", 17, 4, 1},
    {"AUTHOR_END3UK", 18, 1, 1}, {"AUTHOR_END3UN", 18, 2, 1}, {"AUTHOR_END3UV", 18, 3, 1},
    {"AUTHOR_END3UR", 18, 4, 1}, {"AUTHOR_END4UK", 19, 1, 10}, {"AUTHOR_END4UN", 19, 11, 10},
    {"AUTHOR_END4UV", 19, 21, 10}, {"AUTHOR_END4UR", 19, 31, 10}, {"AUTHOR_END5UK", 20, 1, 10},
    {"AUTHOR_END5UN", 20, 11, 10}, {"AUTHOR_END5UV", 20, 21, 10}, {"AUTHOR_END5UR", 20, 31, 10},
    {"AUTHOR_END6UK", 21, 1, 10}, {"AUTHOR_END6UN", 21, 11, 10}, {"AUTHOR_END6UV", 21, 21, 10},
    {"AUTHOR_END6UR", 21, 31, 10},
};

// Shared by the sixteen ten-step endings. The first delay gives 52 passes and the last 192; as the
// counter carries over, the last step waits 140 more.
#define AUTHOR_END4_DELAYS {8, 3, 3, 5, 5, 5, 5, 5, 5, 78}
// Entries left out are 0. Since the counter is not reset between steps, an entry adds waiting only
// where it exceeds all earlier ones in its row: AUTHOR_1B waits 80 passes at first and 24 more at
// its first 34. Keep entries at 109 or below: 110 would need 256 passes, which the u8 counter
// cannot reach.
const u8 author_step_delay_table[AUTHOR_SCENES][AUTHOR_MAX_STEPS] = {
    {32, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2, 2, 1, 1, 1, 1, 1, 12},
    {22, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 8, 8, 8, 34, 34},
    {17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 24, 38, 26, 22, 36, 46, 46, 46, 46, 46},
    {17, 0, 0, 0, 0, 2, 2, 2, 2, 2, 24, 24, 24, 26, 30, 26, 26, 26, 48, 48, 48, 48, 48, 48, 62, 62, 62,
     68, 98},
    {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 22, 18, 18, 18, 18, 18, 30, 30, 30, 42, 42, 42, 42, 42},
    {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 28, 2, 2, 2, 2, 2, 2, 2},
    {20, 0, 0, 0, 0, 3, 3, 8, 8, 8, 28, 38},
    {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 3, 3, 3, 3, 18, 18, 18, 28, 28},
    {20},
    {20, 0, 0, 0, 0, 0, 0, 4, 8, 18},
    {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 40, 50},
    {20},
    {25},
    {25},
    {20},
    {25}, {25}, {25}, {25},
    {15}, {15}, {15}, {15},
    {10}, {10}, {10}, {10},
    AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS,
    {25}, {25}, {25}, {25},
    {15}, {15}, {15}, {15},
    {10}, {10}, {10}, {10},
    AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS,
    AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS,
    AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS, AUTHOR_END4_DELAYS,
};
#undef AUTHOR_END4_DELAYS

// Rows follow the enum in author_ending_scene. Each value is 15 + row * 4 + column, so row 7,
// column 2 is 45, AUTHOR_END4UV.
const u8 author_ending_scene_table[10][4] = {
    {15, 16, 17, 18}, {19, 20, 21, 22}, {23, 24, 25, 26}, {27, 28, 29, 30}, {31, 32, 33, 34},
    {35, 36, 37, 38}, {39, 40, 41, 42}, {43, 44, 45, 46}, {47, 48, 49, 50}, {51, 52, 53, 54},
};

namespace {

// Our own rows for the scenes the demo disc plays: read-aheads of the
// scene file and stage 0 and the cast's assets when the story reaches the
// scene, and one acquisition of the first cast kind balanced at the end.
#define AUTHOR_CAST_ASSETS(category)                                                               \
    {0, 0, 1, 0, 0, 0, "scnplay/scndat_SCENE1A.bin"}, {0, 0, 2, 0, 0, (category) + 27, nullptr},  \
        {0, 0, 2, 1, 0, (category) + 27, nullptr}, {0, 0, 3, 0, 0, (category) + 27, nullptr},      \
        {AUTHOR_ASSET_END, 0, 4, 0, 0, 0, nullptr}
// Argument 0 makes the last number of the preload and acquire events 27.
const author_asset_event author_assets_1a[] = {AUTHOR_CAST_ASSETS(0)};
// Written out because the macro's path is fixed to the 1A file. An acquire (action 3) needs a
// release (action 4) with the same first two numbers.
const author_asset_event author_assets_1b[] = {
    {0, 0, 1, 0, 0, 0, "scnplay/scndat_SCENE1B.bin"}, {0, 0, 2, 0, 0, 28, nullptr},
    {0, 0, 2, 1, 0, 28, nullptr}, {0, 0, 3, 0, 0, 28, nullptr}, {AUTHOR_ASSET_END, 0, 4, 0, 0, 0, nullptr}};
// Category 12 gives 39 by the same sum, 12 + 27. Only one asset is preloaded here.
const author_asset_event author_assets_end1k[] = {
    {0, 0, 1, 0, 0, 0, "scnplay/scndat_ENDING1.bin"}, {0, 0, 2, 0, 0, 39, nullptr},
    {0, 0, 3, 0, 0, 39, nullptr}, {AUTHOR_ASSET_END, 0, 4, 0, 0, 0, nullptr}};
#undef AUTHOR_CAST_ASSETS

// Taking N from the array keeps the count in step with the events. An array must stay at 127
// events or fewer, because author_asset_events_run reads the count as a signed byte.
template <size_t N> constexpr author_asset_row author_row(const author_asset_event (&e)[N]) {
    return {s32(N), e};
}

} // namespace

// Empty rows, and those after the last one written, have a count of 0, so their null events
// pointer is never read. The empty ones in between hold the ending at index 15.
const author_asset_row author_asset_table[AUTHOR_SCENES] = {
    author_row(author_assets_1a), author_row(author_assets_1b), {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, author_row(author_assets_end1k),
};
