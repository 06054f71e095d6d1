/*
 * Fills the music and streamed-effect tables from included data files and spells out the jingle
 * bindings in place.
 */
#include "sound/sound_tables_music.h"

const bgm_entry bgm_table[BGM_ROWS] = {
#include "sound/data/bgm_table.inc"
};

// Writable, unlike the other two tables, since a row's volume field holds the last one requested.
se_stream_entry se_stream_table[SE_STREAM_ROWS] = {
#include "sound/data/se_stream_table.inc"
};

const jingle_entry jingle_table[JINGLE_ROWS] = {
    {498, 40, 0}, {336, 17, 0}, {338, 18, 0}, {340, 19, 0}, {342, 20, 0}, {159, 21, 0},
    {165, 22, 0}, {167, 23, 0}, {161, 24, 0}, {163, 25, 0}, {169, 26, 0}, {313, 27, 0},
    {318, 28, 0}, {320, 29, 0}, {322, 30, 0}, {326, 31, 0}, {328, 32, 0}, {330, 33, 0},
    {356, 34, 0}, {358, 35, 0}, {362, 36, 0}, {355, 37, 0}, {349, 38, 0}, {351, 39, 0},
};
