// Writes dialog tables: the record-offset table, every record field and the
// key and text strings (texts carry the balloon escapes as they stand).
// Tests, fuzz seeds and the demo disc make their dialog lines with it.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct dialog_record_desc {
    std::string key;
    std::string text;
    u16 frame = 1;
    u16 position_mode = 0;
    s16 x = 320;
    s16 y = 240;
    s16 depth_step = 0;
    u16 tail = 0;
    f32 tail_reach = 0.0f;
    u16 size_mode = 0;
    u16 close_mode = 0;
    u16 swing = 0;
    u16 width = 0;
    u16 lines = 0;
    f32 scale_x = 1.0f;
    f32 scale_y = 1.0f;
};

std::vector<u8> dialog_table_write(const std::vector<dialog_record_desc>& records);
// "<base><suffix>.bin" for a language index 0-5.
std::string dialog_file_name(const char* base, s32 language);
