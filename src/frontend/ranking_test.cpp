/*
 * Shows the ranking pages and drives them from pad 1. Init opens page 0 and requests the main sub
 * mode, which then steps through the pages, moves the row mark, opens the name entry or inserts
 * random records. mode.cursor holds the page between ticks, and the mark and the entry flag live
 * in rank_screen_state. Page changes in the main step go through page_reopen, which kills the old
 * sprite before the page's opener runs. While the name entry is on, only Y is still read.
 */
#include "frontend/ranking_test.h"

#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "render/bitmap.h"
#include "render/sprite.h"

#include <cstring>

namespace {

constexpr s32 RANKING_MUSIC_ROW = 48;
constexpr s8 RANK_SPRITE_ID = 101;

s32 random15() {
    return game_rand() & 0x7fff;
}

// A direction on pad 1: its repeat (button or stick), or held either way
// while bit 0x200 (trigger R) of the stick-direction word is.
bool pad1_steps(u16 bit) {
    const pad_record& rec = pad_records[0];
    const pad_words& dirs = pad_dirs[0];
    if ((rec.repeat.button & bit) || (dirs.repeat & bit)) return true;
    // With the trigger held the direction counts on every tick, not just at the repeat rate, which
    // makes for fast scrolling.
    return ((rec.current.button & bit) || (dirs.current & bit)) && (dirs.current & PAD_DIR_TRIGGER_R);
}

// The page again, opened through the page table (no background picture).
void page_reopen(s32 kind, s32 entry_on) {
    bitmap_group_request(BMP_RNK);
    if (main_mode != MD_OPTION) fe_music(RANKING_MUSIC_ROW, FE_MUSIC_PLAY);
    sprite_kill(RANK_SPRITE_ID);
    rank_screen_pages[kind].opener(kind, entry_on);
}

// Fills bytes 3 to 7 of an eight-byte record and leaves bytes 0 to 2 as the caller zeroed them.
void time_record(u8* rec) {
    rec[3] = u8(random15() % 4);
    rec[4] = u8(random15() % 100);
    rec[5] = u8(random15() % 60);
    rec[6] = u8(random15() % 100);
    rec[7] = u8(random15() & 3);
}

// Builds records in the layout of the page's family and returns what the insertion reports; the
// caller takes nonzero as a sign that a record was placed.
u32 random_batch(s32 kind) {
    u8 records[8 * 8] = {};
    const u16 score_limit = kind == RANK_KIND_BOWLING ? 300 : 100;
    switch (rank_record_family_of(kind)) {
    case RANK_FAMILY_RACE:
    case RANK_FAMILY_BOAT:
        for (s32 i = 0; i < 8; ++i)
            time_record(records + 8 * i);
        return rank_record_insert(kind, records, 4);
    case RANK_FAMILY_TARGET: {
        records[3] = u8(random15() % 4);
        const u16 score = u16(random15() % 10000);
        // Copied bytewise because the record is a plain byte array; the score lands in bytes 4 and
        // 5 in the machine's own byte order.
        std::memcpy(records + 4, &score, 2);
        records[6] = u8(random15() & 3);
        return rank_record_insert(kind, records, 1);
    }
    case RANK_FAMILY_BOWLING: {
        records[3] = u8(random15() % 4);
        const u16 score = u16(random15() % score_limit);
        std::memcpy(records + 4, &score, 2);
        return rank_record_insert(kind, records, 1);
    }
    case RANK_FAMILY_GOLF: {
        records[3] = u8(random15() % 4);
        const u16 a = u16(random15() % 100), b = u16(random15() % 100);
        std::memcpy(records + 4, &a, 2);
        std::memcpy(records + 6, &b, 2);
        return rank_record_insert(kind, records, 1);
    }
    }
    return 0;
}

} // namespace

void ranking_test_init() {
    event_init(EVENT_SPRITE);
    event_init(EVENT_SOUND);
    mode.cursor = 0;
    bitmap_group_request(BMP_RNK);
    if (main_mode != MD_OPTION) fe_music(RANKING_MUSIC_ROW, FE_MUSIC_PLAY);
    sprite_kill(RANK_SPRITE_ID);
    rank_screen_pages[0].opener(0, 0);
    // -1 means no row is marked, so A does nothing until up or down has picked one. From -1, up
    // goes to row 4 and down to row 0.
    for (s8& m : rank_screen_state.marks)
        m = -1;
    if (main_mode != MD_OPTION) fe_music(RANKING_MUSIC_ROW, FE_MUSIC_PLAY);
    set_sub_mode_dest(ranking_screen_dest);
    sub_mode_request = SMD_MINI_RANKING_MAIN;
}

void ranking_test_main() {
    rank_screen_state_record& st = rank_screen_state;
    window_set_cursor(1, 1);
    window_printf("RANKING\n");
    window_printf(" [%d/%d]\n", mode.cursor, RANK_RECORD_KINDS);
    // The heading is printed before this return, so it stays visible while the game is paused.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    const s32 page = mode.cursor >= 0 && mode.cursor < RANK_RECORD_KINDS ? mode.cursor : 0;
    const bool entry_on = st.flags & RANK_SCREEN_ENTRY_ON;
    if (!entry_on) {
        s32 next = page;
        if (pad1_steps(PAD_BTN_LEFT)) next = page == 0 ? RANK_RECORD_KINDS - 1 : page - 1;
        // Computed from page rather than next, so right wins when both directions are active.
        if (pad1_steps(PAD_BTN_RIGHT)) next = page == RANK_RECORD_KINDS - 1 ? 0 : page + 1;
        if (next != page) {
            page_reopen(next, 0);
            mode.cursor = next;
            return;
        }
        if (pad1_steps(PAD_BTN_UP)) st.marks[0] = st.marks[0] - 1 < 0 ? 4 : s8(st.marks[0] - 1);
        if (pad1_steps(PAD_BTN_DOWN)) st.marks[0] = st.marks[0] + 1 >= 5 ? 0 : s8(st.marks[0] + 1);
        if ((pad_records[0].pressed.button & PAD_BTN_A) && st.marks[0] >= 0) {
            page_reopen(page, 1);
            return;
        }
    }
    if (pad_records[0].pressed.button & PAD_BTN_Y) {
        const u32 placed = random_batch(page);
        // The name entry opens only if the batch placed something; otherwise the page is just
        // shown again.
        page_reopen(page, placed ? 1 : 0);
    }
}
