// The fifty party-game ranking categories: their tables in one saved block,
// the batch insertions the party-game modules call, and the board opener.
#include "core/mode/mode.h"
#include "frontend/best_rows.h"
#include "frontend/fe_sound.h"
#include "frontend/ranking.h"
#include "render/sprite.h"
#include "screens/pause.h"

#include <cstring>

// Keeps the best records of the party games as packed bytes in one block, puts new results into
// them and opens the boards that show them. ranking_party_defaults lays out the block and fills
// rank_category, whose table pointers the insertions need, so it runs at start-up. ranking_insert
// resets the batch state, has name_entry_party_init set up, stores the records one by one and then
// tries the extra row. The insertions also copy the tables into the working rows of
// name_entry_work for the painters. ranking_check takes the same path with check_only set, and
// ranking_show hands over to the category's board creator.
alignas(4) u8 ranking_party_block[RANKING_PARTY_BLOCK_SIZE];
// Entries 0-11 serve categories 0-11 and entries 12-14 serve categories 41-43; they point into
// ranking_party_block.
u8* ranking_extra_rows[15];
u8 ranking_entry_pending;
s8 ranking_batch_count;
// The place of each batch member, counted from 1; a negative value means the member has no place
// yet.
s8 ranking_batch_marks[RANKING_BATCH_MAX];
u8 ranking_new_count;
// Bit 4 is set when the new holder of the extra row had no place in the table, bit 2 when it had
// one.
u32 ranking_board_flags;
// Index in the batch of the member that took the extra row, -1 if it was not beaten.
s8 ranking_extra_holder = -1;
s8 ranking_batch_single;
s8 name_entry_player;
s8 ranking_board_category;

namespace {

constexpr s32 RANKING_MUSIC_ROW = 48;
constexpr s32 RANKING_FOLD_FIRST = 12; // categories 12-23 act on 0-11
constexpr s32 RANKING_FOLD_LAST = 23;
constexpr s8 SPRITE_ID_FACES_A = 27;
constexpr s8 SPRITE_ID_FACES_B = 57;
// The first six name bytes are left for the name entry to fill.
constexpr u32 NAME_BYTES = 6;

struct family_desc {
    u32 record_size;
    u8 highest_first;
    u8 extra_row; // race and boat keep a sixth, extra row
};
// Indexed by ranking_family. A record has seven name bytes, the character at byte 7 and its result
// from byte 8 on, which is why a boat record with three time bytes is 11 long and a bowling record
// with one u16 is 10.
const family_desc families[RANKING_FAMILIES] = {
    {12, 0, 1}, {16, 1, 0}, {10, 1, 0}, {12, 0, 0}, {11, 0, 1}, {12, 1, 0}, {16, 1, 0},
};

s32 read_s32(const u8* p) {
    // Copied rather than read through a cast, since a byte pointer promises no alignment for an
    // s32.
    s32 v;
    std::memcpy(&v, p, 4);
    return v;
}

u16 read_u16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// The sort keys: a time (lower is better), golf's sum (lower), a bowling
// score, the other families' scores.
s32 time_key(const u8* rec) {
    // Hundredths in all: 2:05:00 gives 12000 + 500 + 0 = 12500. The result compares correctly only
    // while seconds stay below 60 and hundredths below 100.
    return rec[8] * 6000 + rec[9] * 100 + rec[10];
}
s32 golf_key(const u8* rec) {
    return s32(read_u16(rec + 8)) + s32(read_u16(rec + 10));
}
s32 bowling_key(const u8* rec) {
    return read_u16(rec + 8);
}
s32 score_key(const u8* rec) {
    return read_s32(rec + 8);
}
typedef s32 (*key_fn)(const u8*);
const key_fn family_keys[RANKING_FAMILIES] = {time_key,  score_key, bowling_key, golf_key,
                                               time_key,  score_key, score_key};

} // namespace

// Writes just the fields the family uses; the others keep what an earlier board left in the row.
void ranking_row_from_record(ranking_family f, ranking_board_row* row, const u8* rec) {
    std::memset(row->name, 0, sizeof row->name);
    std::memcpy(row->name, rec, 7);
    // The seventh byte is forced to zero, so the name ends after six letters whatever the record
    // holds.
    row->name[6] = 0;
    row->character = rec[7];
    switch (f) {
    case RANKING_FAMILY_RACE:
        // Race records carry one byte more than boat records; the time bytes sit at the same
        // offsets, so the case runs on into the boat's.
        row->record_byte = rec[11];
        [[fallthrough]];
    case RANKING_FAMILY_BOAT:
        row->minutes = rec[8];
        row->seconds = rec[9];
        row->hundredths = rec[10];
        break;
    case RANKING_FAMILY_BOWLING:
        row->score = read_u16(rec + 8);
        break;
    case RANKING_FAMILY_GOLF:
        row->value_a = read_u16(rec + 8);
        row->value_b = read_u16(rec + 10);
        break;
    default:
        row->score = read_s32(rec + 8);
        break;
    }
}

s32 ranking_record_key(ranking_family f, const u8* rec) {
    return family_keys[f](rec);
}

namespace {

bool category_valid(s32 category) {
    return category >= 0 && category < RANKING_CATEGORIES;
}

s32 fold(s32 category) {
    return ranking_category_fold(category);
}

u8* extra_row_of(s32 category) {
    return ranking_extra_row_of(category);
}

// Tries one record of a batch against the five rows. With check_only it returns the place from 0,
// or -1 for none, and changes nothing; otherwise it returns 1 if stored and 0 if not. Bad
// arguments give -1 in both cases.
s32 insert_main(ranking_family f, s32 category, void* record, s32 index, s32 check_only) {
    if (!category_valid(category) || index < 0 || index >= RANKING_BATCH_MAX) return -1;
    const rank_category_row& cat = rank_category[category];
    const u32 size = cat.record_size;
    const best_rows t = {cat.table, size, RANKING_ROWS, families[f].highest_first != 0,
                         family_keys[f]};
    u8* rec = static_cast<u8*>(record);
    const s32 p = best_rows_place(t, t.key(rec));
    s32 result = 0;
    // RANKING_ROWS as a place means the record is worse than the whole table.
    if (p == RANKING_ROWS) {
        if (check_only) return -1;
    } else {
        if (check_only) return p;
        // Clears the name in the caller's record too, not just in the table; the character at byte
        // 7 is kept.
        std::memset(rec, 0, NAME_BYTES);
        best_rows_store(t, p, rec);
        // Marks here count places from 1.
        ranking_batch_marks[index] = s8(p + 1);
        ++ranking_new_count;
        // A row stored at p can displace rows that earlier members of this batch have just taken,
        // so their marks have to be brought into line. The 1 tells that marks count from 1.
        best_rows_push_marks(ranking_batch_marks, index, p, 1, RANKING_ROWS);
        result = 1;
    }
    // Runs even if the record found no place, so the working rows show the table as it stands
    // after the latest insertion.
    name_entry_work_record& w = name_entry_work;
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_board_row& row = w.ranking_board_rows[r];
        ranking_row_from_record(f, &row, cat.table + r * size);
        row.batch_place = ranking_batch_marks[index] - 1;
    }
    ranking_board_row& own = w.ranking_board_rows[RANKING_PLAYER_ROW_FIRST + index];
    ranking_row_from_record(f, &own, rec);
    // Six blanks and the terminating zero, seven bytes; the record's score or time stays visible
    // in the member's own row while the name is blank.
    std::memcpy(own.name, "      ", 7);
    own.batch_place = ranking_batch_marks[index];
    if (f == RANKING_FAMILY_GOLF) ranking_board_category = s8(category);
    if (f == RANKING_FAMILY_BOWLING) {
        // Worked out afresh after each insertion: the first member with a place is the one to be
        // named, -1 if nobody has one. The scan covers the whole mark array, not only the members
        // inserted so far.
        name_entry_player = -1;
        for (s32 i = 0; i < RANKING_BATCH_MAX; ++i)
            if (ranking_batch_marks[i] > 0) {
                name_entry_player = s8(i);
                break;
            }
    }
    return result;
}

s32 insert_extra(ranking_family f, s32 category, void* records, s32 count, s32 check_only) {
    u8* extra = extra_row_of(category);
    if (!extra || count < 1 || count > RANKING_BATCH_MAX) return -1;
    const u32 size = families[f].record_size;
    u8* recs = static_cast<u8*>(records);
    // Only the fastest record of the batch competes for the extra row, since it holds a single
    // best time.
    const s32 best = best_rows_lowest(recs, count, size, family_keys[f]);
    u8* rec = recs + best * size;
    s32 result = 0;
    // Strictly less, so an equal time leaves the old holder in place.
    if (family_keys[f](rec) < family_keys[f](extra)) {
        // Place 5 follows the table's places 0-4, so a caller can tell the extra row from a place
        // in the table.
        if (check_only) return 5;
        std::memset(rec, 0, NAME_BYTES);
        std::memcpy(extra, rec, size);
        ranking_extra_holder = s8(best);
        // A member without a place in the table gets mark 5 for the extra row. One that has a
        // place keeps its mark, and only flag 2 records the second success.
        if (ranking_batch_marks[best] < 0) {
            ranking_batch_marks[best] = 5;
            ranking_board_flags |= 4;
        } else {
            ranking_board_flags |= 2;
        }
        result = 1;
    } else if (check_only) {
        return -1;
    }
    // Also done when the row was not beaten, so the board shows the standing record.
    ranking_row_from_record(f, &name_entry_work.ranking_board_rows[RANKING_EXTRA_ROW], extra);
    return result;
}

void set_time(u8* rec, u8 minutes, u8 seconds, u8 hundredths) {
    rec[8] = minutes;
    rec[9] = seconds;
    rec[10] = hundredths;
}

void set_name(u8* rec, const char* name, u8 character) {
    std::memset(rec, 0, 7);
    // Copies exactly six bytes, so shorter names must be padded with blanks, as " KOLO " is.
    std::memcpy(rec, name, 6);
    rec[7] = character;
}

} // namespace

rank_category_row rank_category[RANKING_CATEGORIES];

s32 ranking_category_fold(s32 category) {
    // Category 14 becomes 2. Anything outside 12-23 comes back unchanged, invalid numbers
    // included, so range checks are up to the caller.
    return category >= RANKING_FOLD_FIRST && category <= RANKING_FOLD_LAST
               ? category - RANKING_FOLD_FIRST
               : category;
}

u8* ranking_extra_row_of(s32 category) {
    // Categories 12-23 get null here, so they must be folded first. Category 43 maps to 12 + 43 -
    // 41 = 14, the last entry.
    if (category >= 0 && category <= 11) return ranking_extra_rows[category];
    if (category >= 41 && category <= 43) return ranking_extra_rows[12 + category - 41];
    return nullptr;
}

ranking_family ranking_family_of(s32 category) {
    // No range check: a negative category counts as race and one above 49 as dogfight.
    if (category <= 23) return RANKING_FAMILY_RACE;
    if (category <= 30) return RANKING_FAMILY_TARGET;
    if (category <= 38) return RANKING_FAMILY_BOWLING;
    if (category <= 40) return RANKING_FAMILY_GOLF;
    if (category <= 43) return RANKING_FAMILY_BOAT;
    if (category <= 46) return RANKING_FAMILY_SHOT;
    return RANKING_FAMILY_DOGFIGHT;
}

void ranking_party_defaults() {
    // Where each run of categories starts in the block, and its table size.
    struct run {
        s32 first, last;
        u32 offset, table_size;
    };
    // These offsets are the layout of the saved block, so changing one moves the records that
    // follow. The runs are not in category order: 12-17 lie between 0-5 and 6-11. A table is five
    // records long, or six where the family has an extra row: 6 * 12 = 72 for race, 5 * 16 = 80
    // for target. Category 13 starts at 432 + 72 = 504.
    static const run runs[] = {
        {0, 5, 0, 72},       {12, 17, 432, 72},   {6, 11, 864, 72},    {18, 23, 1296, 72},
        {24, 30, 1728, 80},  {31, 38, 2288, 50},  {39, 40, 2688, 60},  {41, 43, 2808, 66},
        {44, 46, 3008, 60},  {47, 49, 3188, 80},
    };
    static const char* const names[RANKING_ROWS] = {" KOLO ", "NUUNUU", " VEVI ", "RAKRAK",
                                                    "BANANA"};
    std::memset(ranking_party_block, 0, sizeof ranking_party_block);
    for (const run& r : runs)
        for (s32 c = r.first; c <= r.last; ++c) {
            const ranking_family f = ranking_family_of(c);
            rank_category[c] = {ranking_board_creators[f], ranking_party_block + r.offset + (c - r.first) * r.table_size,
                                families[f].record_size};
        }
    // The extra row follows the five rows of its table, at byte 60 for race and byte 55 for boat.
    for (s32 c = 0; c < 12; ++c)
        ranking_extra_rows[c] = rank_category[c].table + RANKING_ROWS * 12;
    for (s32 c = 41; c <= 43; ++c)
        ranking_extra_rows[12 + c - 41] = rank_category[c].table + RANKING_ROWS * 11;

    // The default results are written best first, because the insertions search tables that are
    // already in order.
    for (s32 c = 0; c < RANKING_CATEGORIES; ++c) {
        const ranking_family f = ranking_family_of(c);
        const bool timed = families[f].extra_row;
        const u32 size = rank_category[c].record_size;
        for (s32 r = 0; r < RANKING_ROWS; ++r) {
            u8* rec = rank_category[c].table + r * size;
            // Families without an extra row get " KOLO " again in the last row; the others have
            // BANANA there, and their extra row takes " KOLO ".
            set_name(rec, r == 4 && !timed ? " KOLO " : names[r], u8(r == 4 ? 0 : r));
            switch (f) {
            case RANKING_FAMILY_RACE:
                // The largest time the board can show, so any ordinary time would beat it.
                if (c >= RANKING_FOLD_FIRST)
                    set_time(rec, 99, 59, 99);
                else
                    set_time(rec, 2, u8(5 * r), 0);
                break;
            case RANKING_FAMILY_BOAT:
                set_time(rec, 3, u8(5 * r), 0);
                break;
            case RANKING_FAMILY_GOLF: {
                // Both halves get the same value, so golf's keys run 100, 120, 140, 160, 180,
                // lowest first.
                const u16 v = u16(50 + 10 * r);
                std::memcpy(rec + 8, &v, 2);
                std::memcpy(rec + 10, &v, 2);
                break;
            }
            case RANKING_FAMILY_BOWLING: {
                const u16 v = u16(50 - 10 * r);
                std::memcpy(rec + 8, &v, 2);
                break;
            }
            default: {
                const s32 v = 50 - 10 * r;
                std::memcpy(rec + 8, &v, 4);
                break;
            }
            }
        }
        // The extra record starts out ahead of the table's first row: 0:25:00 against 2:00:00 for
        // race, 1:00:00 against 3:00:00 for boat.
        if (timed) {
            u8* extra = rank_category[c].table + RANKING_ROWS * size;
            set_name(extra, " KOLO ", 0);
            if (f == RANKING_FAMILY_BOAT)
                set_time(extra, 1, 0, 0);
            else if (c >= RANKING_FOLD_FIRST)
                set_time(extra, 99, 59, 99);
            else
                set_time(extra, 0, 25, 0);
        }
    }
}

// The block holds its power-on contents before anything runs.
[[maybe_unused]] static const bool party_defaults_set = (ranking_party_defaults(), true);

// Each wrapper fixes the family but does not compare it with category c, so the caller must pick
// the one that belongs to the category. k is check_only and i the member's index in the batch.
s32 ranking_insert_race(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_RACE, c, r, i, k); }
s32 ranking_insert_target(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_TARGET, c, r, i, k); }
s32 ranking_insert_bowling(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_BOWLING, c, r, i, k); }
s32 ranking_insert_golf(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_GOLF, c, r, i, k); }
s32 ranking_insert_boat(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_BOAT, c, r, i, k); }
s32 ranking_insert_shot(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_SHOT, c, r, i, k); }
s32 ranking_insert_dogfight(s32 c, void* r, s32 i, s32 k) { return insert_main(RANKING_FAMILY_DOGFIGHT, c, r, i, k); }
// Here n is the number of records at r, not an index.
s32 ranking_insert_race_extra(s32 c, void* r, s32 n, s32 k) { return insert_extra(RANKING_FAMILY_RACE, c, r, n, k); }
s32 ranking_insert_boat_extra(s32 c, void* r, s32 n, s32 k) { return insert_extra(RANKING_FAMILY_BOAT, c, r, n, k); }

namespace {
typedef s32 (*family_insert_fn)(s32, void*, s32, s32);
const family_insert_fn family_inserts[RANKING_FAMILIES] = {
    ranking_insert_race, ranking_insert_target, ranking_insert_bowling, ranking_insert_golf,
    ranking_insert_boat, ranking_insert_shot,   ranking_insert_dogfight,
};
// The extra row's insertion of the families that keep one.
const family_insert_fn family_extra_inserts[RANKING_FAMILIES] = {
    ranking_insert_race_extra, nullptr, nullptr, nullptr, ranking_insert_boat_extra,
    nullptr,                   nullptr,
};
} // namespace

// Returns 0-4 for a place in the table, 5 for the extra row alone and -1 for neither. Tables and
// working rows stay as they are.
s32 ranking_check(s32 category, const void* record) {
    ranking_new_count = 0;
    if (!category_valid(category) || !record) return -1;
    category = fold(category);
    const ranking_family f = ranking_family_of(category);
    // A check stores nothing: the insertions clear the caller's name only
    // when they store, so a copy is not needed, but the record stays const.
    u8 copy[16];
    // Sixteen bytes hold the largest record, that of target and dogfight.
    std::memcpy(copy, record, families[f].record_size);
    const s32 p = family_inserts[f](category, copy, 0, 1);
    if (!family_extra_inserts[f] || p >= 0) return p;
    return family_extra_inserts[f](category, copy, 1, 1);
}

// Returns 1 if at least one record was stored, 0 if none was or the arguments are invalid; invalid
// arguments leave the batch state untouched.
u32 ranking_insert(s32 category, void* records, s32 count) {
    if (!category_valid(category) || !records || count < 1 || count > RANKING_BATCH_MAX)
        return 0;
    ranking_entry_pending = 1;
    ranking_batch_count = s8(count);
    ranking_board_flags = 0;
    ranking_extra_holder = -1;
    name_entry_party_init(category, records, count);
    ranking_batch_single = count == 1 ? 1 : 0;
    // Folded only now: name_entry_party_init has been given the category as the game named it.
    category = fold(category);
    const ranking_family f = ranking_family_of(category);
    const u32 size = families[f].record_size;
    u8* rec = static_cast<u8*>(records);
    u32 result = 0;
    for (s32 i = 0; i < count; ++i)
        if (family_inserts[f](category, rec + i * size, i, 0) == 1) result = 1;
    const family_insert_fn extra = family_extra_inserts[f];
    // For race and boat the records must hold two runs of count each: first those for the table,
    // then those for the extra row. With count = 4 the second run starts at record 4. This comes
    // after the loop because insert_extra reads the marks made there to choose between flags 2 and
    // 4.
    if (extra && extra(category, rec + count * size, count, 0) == 1) result = 1;
    return result;
}

bool ranking_served_extra_only() {
    // Flag 4 says the holder has no place in the table, so the player being named is on the board
    // through the extra row alone.
    return (ranking_board_flags & 4) && ranking_extra_holder >= 0 &&
           name_entry_player == ranking_extra_holder;
}

s32 ranking_show(s32 category, u32 flags) {
    if (!category_valid(category)) return 0;
    if (main_mode != MD_SEL) {
        // In the selection mode the music is left alone; elsewhere the streams stop before the
        // ranking tune starts.
        fe_streams_stop();
        fe_music(RANKING_MUSIC_ROW, FE_MUSIC_PLAY);
    } else {
        name_entry_work.name_entry_state = 21;
    }
    // Stays set when this returns; whoever closes the board has to clear it, as
    // ranking_pages_close does.
    pause_state.flags |= PAUSE_FLAG_FORBIDDEN;
    sprite_kill(RANKING_SPRITE_ID);
    // Race boards and boat categories 41 and 42 leave these two sprites alone.
    if ((category >= 24 && category <= 40) || (category >= 43 && category <= 49)) {
        sprite_kill(SPRITE_ID_FACES_A);
        sprite_kill(SPRITE_ID_FACES_B);
    }
    // Looked up with the unfolded category, which works because 12-23 have entries of their own
    // with the race creator.
    const rank_board_creator_fn creator = rank_category[category].creator;
    return creator ? creator(category, flags) : 0;
}
