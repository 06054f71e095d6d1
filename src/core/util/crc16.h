// The program's one checksum (save files, replay keys): CRC-16 with the
// polynomial 0x1021 taken most significant bit first, register starting at
// 0xFFFF, no reflection, result complemented.
#pragma once
#include "platform/types.h"

// 0 for a length of zero or less, without reading data.
u16 crc16(s32 length, const u8* data);
