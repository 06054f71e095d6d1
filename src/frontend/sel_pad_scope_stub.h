// The selection module's fixed entry that decides, while players are being
// chosen, whether every pad counts: 0 = all pads count. The module is not
// written yet; until it is, every pad counts.
#pragma once
#include "platform/types.h"

s32 sel_pad_scope();
