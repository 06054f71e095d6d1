#include "sound/sound_table.h"

// The rows' numbers are our own content, generated with the bank writers'
// description of the demo disc (tools/sndtable).
const sound_entry sound_table[SOUND_ROWS] = {
#include "sound/data/sound_table.inc"
};
