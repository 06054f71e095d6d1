/*
 * Keeps the best records of 26 kinds packed in one byte block and enters new results into them. A
 * kind selects its family, and the family's descriptor gives the offset, record size, row count
 * and sort key that the shared insert code works with. Batch entry resets the shared
 * rank_screen_state, ranks the records one by one, then for race and boat tries the extra row,
 * leaving marks and bits for the rank screen. The default rows are written during static
 * initialisation, and the tables are changed in place.
 */
#include "frontend/rank_record.h"

#include "frontend/best_rows.h"

#include <cstring>

namespace {

// Where each family's tables start in the block and how big a record is.
struct family_desc {
    s32 first_kind, last_kind;
    u32 offset;
    u32 record_size;
    s32 rows; // with the extra row
    u8 highest_first;
};
// Each offset is the previous one plus kinds x rows x record size: race takes 12 x 6 x 8 = 576
// bytes, so target starts at 576, and its 6 x 5 x 8 = 240 bytes put bowling at 816. Changing a
// size, a row count or a kind range moves every later offset and BLOCK_SIZE.
const family_desc families[5] = {
    {0, 11, 0, 8, 6, 0},      // race
    {12, 17, 576, 8, 5, 1},   // target
    {18, 20, 816, 6, 5, 1},   // bowling
    {21, 22, 906, 8, 5, 0},   // golf
    {23, 25, 986, 8, 6, 0},   // boat
};
// The boat tables end the block: 986 + 3 x 6 x 8 = 1130.
constexpr u32 BLOCK_SIZE = 1130;

const char* const default_initials[RANK_RECORD_ROWS] = {"KOL", "NUU", "VEV", "RAK", "BAN"};

u16 read_u16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Writes in the host's byte order, while the rank screen puts values together low byte first, so
// the two agree on a little-endian host.
void write_u16(u8* p, u16 v) {
    std::memcpy(p, &v, 2);
}

// The sort keys: a time (lower is better), golf's sum (lower), a score.
s32 time_key(const u8* rec) {
    // Hundredths of a second: 1:23.45 gives 6000 + 2300 + 45 = 8345. The flag in byte 7 takes no
    // part in the order.
    return rec[4] * 6000 + rec[5] * 100 + rec[6];
}
s32 golf_key(const u8* rec) {
    return s32(read_u16(rec + 4)) + s32(read_u16(rec + 6));
}
s32 score_key(const u8* rec) {
    return read_u16(rec + 4);
}
typedef s32 (*key_fn)(const u8*);
const key_fn family_keys[5] = {time_key, score_key, score_key, golf_key, time_key};

bool valid_kind(s32 kind) {
    return kind >= 0 && kind < RANK_RECORD_KINDS;
}

// The name's three letters are left for the rank screen to fill.
constexpr u32 NAME_BYTES = 3;

// With check_only set, returns the row the record would take, or -1, and changes nothing.
// Otherwise returns 1 when stored and 0 when not; a stored record also has its name cleared in the
// caller's buffer.
s32 insert_row(rank_record_family f, s32 kind, void* record, s32 index, s32 check_only) {
    if (!valid_kind(kind) || rank_record_family_of(kind) != f || index < 0 ||
        index >= RANK_RECORD_BATCH_MAX)
        return check_only ? -1 : 0;
    const family_desc& d = families[f];
    const best_rows t = {rank_record_table(kind), d.record_size, RANK_RECORD_ROWS,
                         d.highest_first != 0, family_keys[f]};
    u8* rec = static_cast<u8*>(record);
    const s32 p = best_rows_place(t, t.key(rec));
    // A place equal to the row count means the record ranks below all five rows.
    if (p == RANK_RECORD_ROWS) return check_only ? -1 : 0;
    if (check_only) return p;
    std::memset(rec, 0, NAME_BYTES);
    best_rows_store(t, p, rec);
    rank_screen_state.marks[index] = s8(p);
    best_rows_push_marks(rank_screen_state.marks, index, p, 0, RANK_RECORD_ROWS);
    return 1;
}

// Works on the whole batch: only its lowest key can take the extra row. The batch's rows must be
// entered first, because the marks they leave decide which flag is set here. With check_only the
// answer is 5 or -1.
s32 insert_extra(rank_record_family f, s32 kind, void* records, s32 count, s32 check_only) {
    u8* extra = rank_record_extra_row(kind);
    if (!extra || rank_record_family_of(kind) != f || count < 1 ||
        count > RANK_RECORD_BATCH_MAX)
        return check_only ? -1 : 0;
    const u32 size = families[f].record_size;
    u8* recs = static_cast<u8*>(records);
    const s32 best = best_rows_lowest(recs, count, size, family_keys[f]);
    u8* rec = recs + best * size;
    // A tie leaves the old extra row in place.
    if (family_keys[f](rec) >= family_keys[f](extra)) return check_only ? -1 : 0;
    if (check_only) return 5;
    std::memset(rec, 0, NAME_BYTES);
    std::memcpy(extra, rec, size);
    rank_screen_state.extra_index = s8(best);
    // A record without a row gets mark 5 so that the name entry still visits it; one that has a
    // row keeps that mark, and its name is copied to the extra row from there.
    if (rank_screen_state.marks[best] < 0) {
        rank_screen_state.marks[best] = 5;
        rank_screen_state.flags |= RANK_SCREEN_EXTRA_ONLY;
    } else {
        rank_screen_state.flags |= RANK_SCREEN_EXTRA_WITH_ROW;
    }
    return 1;
}

} // namespace

alignas(4) u8 rank_record_tables[BLOCK_SIZE];
u8* rank_record_extra_rows[15];
rank_screen_state_record rank_screen_state;

// A kind outside every range falls back to race, so callers that index the tables check the kind
// first.
rank_record_family rank_record_family_of(s32 kind) {
    for (s32 f = 0; f < 5; ++f)
        if (kind >= families[f].first_kind && kind <= families[f].last_kind)
            return rank_record_family(f);
    return RANK_FAMILY_RACE;
}

s32 rank_record_key(s32 kind, const u8* record) {
    return family_keys[rank_record_family_of(kind)](record);
}

u32 rank_record_size(s32 kind) {
    return families[rank_record_family_of(kind)].record_size;
}

u8* rank_record_table(s32 kind) {
    if (!valid_kind(kind)) return nullptr;
    const family_desc& d = families[rank_record_family_of(kind)];
    // Kind 19 is the second bowling table: 816 + 1 x 6 x 5 = 846.
    return rank_record_tables + d.offset + u32(kind - d.first_kind) * d.record_size * u32(d.rows);
}

u8* rank_record_extra_row(s32 kind) {
    if (!valid_kind(kind)) return nullptr;
    const family_desc& d = families[rank_record_family_of(kind)];
    if (d.rows <= RANK_RECORD_ROWS) return nullptr;
    return rank_record_table(kind) + RANK_RECORD_EXTRA * d.record_size;
}

void rank_record_defaults() {
    std::memset(rank_record_tables, 0, sizeof rank_record_tables);
    s32 extra = 0;
    for (s32 kind = 0; kind < RANK_RECORD_KINDS; ++kind) {
        const rank_record_family f = rank_record_family_of(kind);
        const family_desc& d = families[f];
        u8* table = rank_record_table(kind);
        for (s32 r = 0; r < d.rows; ++r) {
            u8* rec = table + r * d.record_size;
            const bool is_extra = r == RANK_RECORD_EXTRA;
            // The extra row has its own initials because default_initials ends at row 4.
            std::memcpy(rec, is_extra ? "NUU" : default_initials[r], 3);
            rec[3] = u8(is_extra ? 1 : (r == 4 ? 0 : r));
            switch (f) {
            case RANK_FAMILY_RACE:
            case RANK_FAMILY_BOAT:
                // 99:59.99 gives the key 599999, so any faster time beats it.
                rec[4] = 99;
                rec[5] = 59;
                rec[6] = 99;
                break;
            case RANK_FAMILY_TARGET:
                write_u16(rec + 4, u16(50 - 10 * r));
                break;
            case RANK_FAMILY_BOWLING: {
                static const u16 challenge[RANK_RECORD_ROWS] = {3, 2, 2, 1, 1};
                write_u16(rec + 4, kind == RANK_KIND_BOWLING ? u16(50 - 10 * r) : challenge[r]);
                break;
            }
            case RANK_FAMILY_GOLF:
                write_u16(rec + 4, 99);
                write_u16(rec + 6, 99);
                break;
            }
        }
        // Twelve race kinds and three boat kinds fill the 15 entries in kind order.
        if (d.rows > RANK_RECORD_ROWS) rank_record_extra_rows[extra++] = rank_record_extra_row(kind);
    }
}

// The tables hold their power-on contents before anything runs.
[[maybe_unused]] static const bool defaults_set = (rank_record_defaults(), true);

s32 rank_record_insert_race(s32 k, void* r, s32 i, s32 c) { return insert_row(RANK_FAMILY_RACE, k, r, i, c); }
s32 rank_record_insert_target(s32 k, void* r, s32 i, s32 c) { return insert_row(RANK_FAMILY_TARGET, k, r, i, c); }
s32 rank_record_insert_bowling(s32 k, void* r, s32 i, s32 c) { return insert_row(RANK_FAMILY_BOWLING, k, r, i, c); }
s32 rank_record_insert_golf(s32 k, void* r, s32 i, s32 c) { return insert_row(RANK_FAMILY_GOLF, k, r, i, c); }
s32 rank_record_insert_boat(s32 k, void* r, s32 i, s32 c) { return insert_row(RANK_FAMILY_BOAT, k, r, i, c); }
s32 rank_record_insert_race_extra(s32 k, void* r, s32 n, s32 c) { return insert_extra(RANK_FAMILY_RACE, k, r, n, c); }
s32 rank_record_insert_boat_extra(s32 k, void* r, s32 n, s32 c) { return insert_extra(RANK_FAMILY_BOAT, k, r, n, c); }

// For race and boat the buffer must hold 2 x count records: the results for the rows, then as many
// candidates for the extra row. With count 2 the candidates start at byte 16. Bad arguments return
// 0 and leave the previous batch's state as it was.
u32 rank_record_insert(s32 kind, void* records, s32 count) {
    rank_screen_state_record& st = rank_screen_state;
    if (!valid_kind(kind) || !records || count < 1 || count > RANK_RECORD_BATCH_MAX) return 0;
    st.flags = 0;
    st.extra_index = -1;
    st.count = s8(count);
    for (s8& m : st.marks)
        m = -1;
    st.rank_bits = 0;
    typedef s32 (*insert_fn)(s32, void*, s32, s32);
    static const insert_fn inserts[5] = {rank_record_insert_race, rank_record_insert_target,
                                         rank_record_insert_bowling, rank_record_insert_golf,
                                         rank_record_insert_boat};
    const rank_record_family f = rank_record_family_of(kind);
    const u32 size = families[f].record_size;
    u8* rec = static_cast<u8*>(records);
    u32 result = 0;
    for (s32 i = 0; i < count; ++i)
        if (inserts[f](kind, rec + i * size, i, 0) == 1) result = 1;
    // Read only after the last insert, since a later record can change the marks of earlier ones.
    // Marks 0 and 2 give bits 101 in binary. Mark 5 is not set yet, so the extra row's bit is
    // added separately below.
    for (s32 i = 0; i < count; ++i)
        if (st.marks[i] >= 0) st.rank_bits |= 1u << st.marks[i];
    if (f == RANK_FAMILY_RACE || f == RANK_FAMILY_BOAT) {
        typedef s32 (*extra_fn)(s32, void*, s32, s32);
        const extra_fn extra_insert =
            f == RANK_FAMILY_RACE ? rank_record_insert_race_extra : rank_record_insert_boat_extra;
        if (extra_insert(kind, rec + count * size, count, 0) == 1) {
            st.rank_bits |= 1u << 5;
            return 1;
        }
    }
    return result;
}
