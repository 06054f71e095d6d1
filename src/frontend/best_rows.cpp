/*
 * Keeps a sorted table and a batch's marks in step: for each result the caller finds its place,
 * stores it there, then pushes down the earlier marks.
 */
#include "frontend/best_rows.h"

#include <cstring>

s32 best_rows_place(const best_rows& t, s32 key) {
    s32 p = 0;
    for (; p < t.rows; ++p) {
        const s32 row_key = t.key(t.table + u32(p) * t.record_size);
        if (t.highest_first ? row_key < key : key < row_key) break;
    }
    return p;
}

void best_rows_store(const best_rows& t, s32 place, const u8* record) {
    if (place < 0 || place >= t.rows) return;
    u8* at = t.table + u32(place) * t.record_size;
    // The regions overlap, hence memmove. With 5 rows and place 1, three records move and the last
    // is overwritten.
    std::memmove(at + t.record_size, at, t.record_size * u32(t.rows - 1 - place));
    std::memcpy(at, record, t.record_size);
}

void best_rows_push_marks(s8* marks, s32 index, s32 place, s32 base, s32 rows) {
    for (s32 j = index - 1; j >= 0; --j) {
        const s32 row = marks[j] - base;
        if (marks[j] < 0 || row < place) continue;
        // With base 0 and 5 rows, mark 3 becomes 4 and mark 4 becomes -1.
        marks[j] = row < rows - 1 ? s8(marks[j] + 1) : s8(-1);
    }
}

s32 best_rows_lowest(const u8* records, s32 count, u32 record_size, s32 (*key)(const u8*)) {
    s32 best = 0;
    for (s32 i = 1; i < count; ++i)
        if (key(records + u32(i) * record_size) < key(records + u32(best) * record_size)) best = i;
    return best;
}
