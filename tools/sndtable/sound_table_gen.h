// The sound table's numeric columns, made from the one description of the
// demo disc's sound content: effect ids that the shipped groups answer,
// flags, group times and the labels the program requests, each on a row
// whose name fits what its caller does. kovir-sndtable writes the result as
// src/sound/data/sound_table.inc.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct sound_table_row {
    u16 effect;
    std::string name;
    u16 flags;
    s16 group_time;
    s16 label;
};

extern const char* const sound_table_name_runs;

// The row names in row order, the runs written out. Empty with the reason
// when a run cannot be read.
std::vector<std::string> sound_table_names(std::string* why);
// The whole table; empty with the reason when a rule cannot be kept.
std::vector<sound_table_row> sound_table_build(std::string* why);
// The table as the C++ rows the sound subsystem includes.
std::string sound_table_inc_text(const std::vector<sound_table_row>& rows);
