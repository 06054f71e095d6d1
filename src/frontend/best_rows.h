// The insertion both record stores share: a table of rows sorted best first
// (lowest or highest key), a batch of up to four results entering it one
// after another, and the batch's marks telling which row each result took.
#pragma once
#include "platform/types.h"

struct best_rows {
    u8* table;
    u32 record_size;
    s32 rows;
    bool highest_first;
    s32 (*key)(const u8* record);
};

// The row a record with this key would take (an equal key goes below), or
// `rows` when it takes none.
s32 best_rows_place(const best_rows& t, s32 key);
// Stores the record at place: the rows from there move down one, the last
// falls off.
void best_rows_store(const best_rows& t, s32 place, const u8* record);
// After batch result `index` took row `place`: earlier results whose mark
// (row + base) is at or below it move down one, off the table (-1) past
// the last row.
void best_rows_push_marks(s8* marks, s32 index, s32 place, s32 base, s32 rows);
// The batch result with the lowest key (the first of equals): the one that
// may beat an extra row of times.
s32 best_rows_lowest(const u8* records, s32 count, u32 record_size, s32 (*key)(const u8*));
