/*
 * Keeps five-row score lists on two levels: one per player for the current run and one board per
 * course. score_rank_insert puts a result into the player's list, score_rank_merge copies that
 * list into a course board with the player as owner, and score_rank_name writes the typed name
 * into the owned rows and releases them. score_rank_mark has to run before the merge, since rows
 * still carrying an old owner number would otherwise be renamed too.
 */
#include "frontend/score_rank.h"

#include "core/mode/mode.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <cstring>

score_rank_entry score_rank_lists[SCORE_RANK_PLAYERS][SCORE_RANK_ROWS];
score_rank_block_record score_rank_block;

namespace {

constexpr const char* DEFAULT_HOLDERS[SCORE_RANK_ROWS] = {"KOL", "NUU", "VEV", "RAK", "BAN"};
constexpr s32 DEFAULT_TOP_SCORE = 50000;
constexpr s32 DEFAULT_SCORE_STEP = 1000;
constexpr u32 DEFAULT_TIME = 3596400;

constexpr u32 COURSE_KIND_MASTER_EXTRA = 1u << 23;
constexpr u32 COURSE_KIND_MASTER = 1u << 4;
constexpr u32 COURSE_KIND_EXTRA = 1u << 3;

void set_name(score_rank_entry& e, const char* name) {
    // Zeroing first and stopping one byte short keeps the name terminated; a longer one is cut.
    std::memset(e.name, 0, sizeof e.name);
    for (size_t i = 0; i + 1 < sizeof e.name && name[i]; ++i)
        e.name[i] = name[i];
}

// The first row the score beats; equal scores stay above the newcomer.
s32 first_lower_row(const score_rank_entry* rows, s32 score) {
    // The rows are in falling order, so the first lower one is the place. Against 50000, 49000,
    // 48000, a new 49000 takes row 2.
    for (s32 r = 0; r < SCORE_RANK_ROWS; ++r)
        if (rows[r].score < score) return r;
    return -1;
}

void insert_at(score_rank_entry* rows, s32 r, const score_rank_entry& e) {
    // Moves the rows from r down by one and drops the last. With r = 1 three rows move, with r = 4
    // none. r must be within 0-4.
    std::memmove(&rows[r + 1], &rows[r], sizeof(score_rank_entry) * (SCORE_RANK_ROWS - 1 - r));
    rows[r] = e;
}

bool course_valid(s32 course) {
    return course >= 0 && course < SCORE_RANK_COURSES;
}

} // namespace

void score_rank_defaults() {
    std::memset(&score_rank_block, 0, sizeof score_rank_block);
    score_rank_block.size = sizeof score_rank_block;
    for (auto& board : score_rank_block.boards)
        for (s32 r = 0; r < SCORE_RANK_ROWS; ++r) {
            score_rank_entry& e = board[r];
            set_name(e, DEFAULT_HOLDERS[r]);
            // Gives 50000, 49000, 48000, 47000 and 46000, the falling order the search needs.
            e.score = DEFAULT_TOP_SCORE - DEFAULT_SCORE_STEP * r;
            e.time = DEFAULT_TIME;
            e.floor = SCORE_RANK_NO_FLOOR;
        }
}

void score_rank_clear() {
    for (auto& list : score_rank_lists)
        for (score_rank_entry& e : list) {
            set_name(e, "---");
            // Below any real score, so even a result of 0 finds a place, and the merge can tell an
            // empty row.
            e.score = -1;
            e.time = 0;
            e.floor = SCORE_RANK_NO_FLOOR;
        }
}

score_rank_entry* score_rank_entry_make(score_rank_entry* e) {
    if (!e) return nullptr;
    set_name(*e, "---");
    // Without a valid current player the score is 0 and the ball pool is not touched.
    const ball* b = (mode.current_player >= 0 && mode.current_player < SCORE_RANK_PLAYERS)
                        ? &ball_pool[mode.current_player]
                        : nullptr;
    e->score = b ? b->score : 0;
    e->time = info.elapsed;
    e->floor = u16(info.floor);
    // Tested in this order, so the first flag found decides when several are set.
    e->course_kind = (mode.flag & COURSE_KIND_MASTER_EXTRA) ? 3
                     : (mode.flag & COURSE_KIND_MASTER)     ? 2
                     : (mode.flag & COURSE_KIND_EXTRA)      ? 1
                                                            : 0;
    return e;
}

void score_rank_insert() {
    const s32 p = mode.current_player;
    if (p < 0 || p >= SCORE_RANK_PLAYERS) return;
    score_rank_entry e{};
    score_rank_entry_make(&e);
    score_rank_entry* list = score_rank_lists[p];
    const s32 r = first_lower_row(list, e.score);
    if (r < 0) return;
    insert_at(list, r, e);
}

s32 score_rank_place(s32 course, const score_rank_entry* e) {
    if (!course_valid(course) || !e) return -1;
    return first_lower_row(score_rank_block.boards[course], e->score);
}

score_rank_entry* score_rank_block_get(s32 course, score_rank_entry* out) {
    if (!course_valid(course)) return nullptr;
    score_rank_entry* board = score_rank_block.boards[course];
    if (!out) return board;
    // Copies all five rows, so out must have room for a whole board.
    std::memcpy(out, board, sizeof(score_rank_block.boards[course]));
    return out;
}

void score_rank_mark() {
    for (auto& board : score_rank_block.boards)
        for (score_rank_entry& e : board)
            e.owner = SCORE_RANK_NO_OWNER;
}

void score_rank_merge(s32 course, s32 player) {
    if (!course_valid(course) || player < 0 || player >= SCORE_RANK_PLAYERS) return;
    score_rank_entry* board = score_rank_block.boards[course];
    for (const score_rank_entry& row : score_rank_lists[player]) {
        // An empty row of the player's list.
        if (row.score < 0) continue;
        const s32 r = first_lower_row(board, row.score);
        if (r < 0) continue;
        // The owner is set on a copy, so the player's own list stays as it was.
        score_rank_entry e = row;
        e.owner = u8(player);
        insert_at(board, r, e);
    }
}

void score_rank_name(s32 player, const char* name) {
    for (auto& board : score_rank_block.boards)
        for (score_rank_entry& e : board)
            if (e.owner == player) {
                set_name(e, name);
                // Released so that a later name for the same player number leaves this row alone.
                e.owner = SCORE_RANK_NO_OWNER;
            }
}

void score_rank_info_hook() {}

const char* score_rank_default_name() {
    return DEFAULT_HOLDERS[0];
}
