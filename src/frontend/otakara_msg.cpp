// The unlock news window: message window 1 prints one item of news at a
// time, about every 240 ticks, until nothing is pending; A moves on.
#include "frontend/otakara.h"

#include "core/debug/debug_mode.h"
#include "core/os/language.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "core/pad/pad.h"
#include "core/util/game_text.h"
#include "frontend/course_runs.h"
#include "render/msgwin.h"

#include <cstdio>

namespace {

#include "frontend/data/otakara_texts.inc"

constexpr s32 NEWS_WINDOW = 1;
constexpr u8 NEWS_STYLE = 13;
constexpr u8 NEWS_COLUMNS = 25;
constexpr u8 NEWS_LINES = 2;
// Both are values of the falling otakara_msg_timer, not lengths of time: from 480 an item stands
// until 240, and the window is told to close at 30.
constexpr s32 NEXT_NEWS = 240;
constexpr s32 CLOSE_AT = 30;

// Set by otakara_msg_open for the callback, which receives only the window. Mode 1 waits for A
// before closing.
s32 window_mode;

// A language outside 0-5 falls back to the first text, so the row is never read past its six
// entries.
const char* text(const char* const (&row)[6]) {
    return row[language_index >= 0 && language_index < 6 ? language_index : 0];
}

void line(const char* const (&row)[6]) {
    msgwin_add_line(NEWS_WINDOW, text(row));
}

// A line naming the runs the Ultimate course asks to be cleared, and itself.
void run_names_line(const char* const (&row)[6]) {
    const s32 l = language_index;
    char buffer[MSGWIN_LINE_CHARS + 1];
    std::snprintf(buffer, sizeof buffer, text(row), game_run_name(GAME_RUN_BEGINNER, l),
                  game_run_name(GAME_RUN_ADVANCED, l), game_run_name(GAME_RUN_EXPERT, l),
                  game_run_name(GAME_RUN_ULTIMATE, l));
    msgwin_add_line(NEWS_WINDOW, buffer);
}

bool any_pad_pressed_a() {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & PAD_BTN_A) return true;
    return false;
}

bool all_open_switches() {
    return (dip_switch & (DIP_DEBUG | DIP_PLAY_STG_ALL)) == (DIP_DEBUG | DIP_PLAY_STG_ALL);
}

// Runs the window by the timer, one step a call. The first item prints at 480; at 240 a pending
// item sends the timer back up, and with none left it runs on down to the close.
void otakara_msg_window(msgwin* win) {
    if (otakara_msg_timer == OTAKARA_MSG_TIME) {
        otakara_msg_lines();
    } else if (otakara_msg_timer == NEXT_NEWS) {
        if (otakara_news) {
            otakara_msg_timer = OTAKARA_MSG_TIME - 1;
            otakara_msg_lines();
        } else if (otakara_all_complete() && (otakara_iron_open() || all_open_switches())) {
            line(news_closing_1);
            line(news_closing_2);
        }
    }
    // A press moves the timer to just before its next event: 241 falls to 240 in this call, so the
    // next call looks for more news. At 240 or below it goes straight to 30. This stands ahead of
    // the close test so that the press closes the window in the same call.
    if (win->state == MSGWIN_OPEN && (win->flags & MSGWIN_LAST_SHOWN) && any_pad_pressed_a()) {
        if (otakara_msg_timer > NEXT_NEWS)
            otakara_msg_timer = NEXT_NEWS + 1;
        else if (otakara_msg_timer > CLOSE_AT)
            otakara_msg_timer = CLOSE_AT;
    }
    if (otakara_msg_timer == CLOSE_AT) msgwin_set_state(NEWS_WINDOW, MSGWIN_CLOSING, nullptr);
    // A window opened for reading waits at 31 until A moves it on.
    if (window_mode == 1 && otakara_msg_timer == CLOSE_AT + 1) return;
    if (otakara_msg_timer > 0) --otakara_msg_timer;
}

} // namespace

// The order of the tests is the order of the messages, and each branch clears only its own bit,
// leaving the rest for later calls.
void otakara_msg_lines() {
    if (otakara_news & OTAKARA_NEWS_APES) {
        line(news_more_apes);
        line(otakara->extra_apes < OTAKARA_APES_MAX ? news_more_to_get : news_no_more);
        otakara_news &= ~OTAKARA_NEWS_APES;
        return;
    }
    const u32 movie_bits = otakara_news >> 4 & ((1u << OTAKARA_MOVIES) - 1);
    if (movie_bits) {
        // The lowest pending movie goes first: bits 0x6 give n = 1, and news bit 0x20 is cleared
        // below.
        s32 n = 0;
        while (!(movie_bits >> n & 1))
            ++n;
        char buffer[MSGWIN_LINE_CHARS + 1];
        std::snprintf(buffer, sizeof buffer, text(news_movie),
                      otakara_movie_name(n, language_index));
        msgwin_add_line(NEWS_WINDOW, buffer);
        // Clearing the lowest set bit leaves zero only for a single bit: 0x6 & 0x5 is 0x4, so
        // another movie waits. The line for owning all of them is thus held back until the last
        // movie message.
        const bool only_one = (movie_bits & (movie_bits - 1)) == 0;
        line(otakara_all_movies() && only_one ? news_all_movies : news_other_movies);
        otakara_news &= ~(OTAKARA_NEWS_MOVIE_0 << n);
        return;
    }
    if (otakara_news & OTAKARA_NEWS_STAFF_ROLL_1) {
        line(news_staff_roll_1);
        line(otakara_sync_all_clear() ? news_all_staff : news_need_staff_roll_2);
        otakara_news &= ~OTAKARA_NEWS_STAFF_ROLL_1;
        return;
    }
    if (otakara_news & OTAKARA_NEWS_STAFF_ROLL_2) {
        line(news_staff_roll_2);
        line(otakara_sync_ultimate() ? news_all_staff : news_need_staff_roll_1);
        otakara_news &= ~OTAKARA_NEWS_STAFF_ROLL_2;
        return;
    }
    if (otakara_news & OTAKARA_NEWS_ULTIMATE) {
        run_names_line(news_ultimate_1);
        run_names_line(news_ultimate_2);
        otakara_news &= ~OTAKARA_NEWS_ULTIMATE;
        return;
    }
    const u32 run_bits = otakara_news & OTAKARA_NEWS_RUNS;
    if (run_bits) {
        // The run a clear opened, named as the menu names it.
        s32 n = 0;
        while (!(run_bits >> (16 + n) & 1))
            ++n;
        // Bits 16 to 18 stand for the extra runs, whose constants must stay consecutive in course
        // order. Bit 19 is the master run, and n = 3 makes the clearing below hit 0x80000 as well.
        const s32 run = n < 3 ? COURSE_RUN_BEGINNER_EXTRA + n : COURSE_RUN_MASTER;
        line(news_run_open_1);
        char buffer[MSGWIN_LINE_CHARS + 1];
        std::snprintf(buffer, sizeof buffer, text(news_run_open_2),
                      course_run_name(run, language_index));
        msgwin_add_line(NEWS_WINDOW, buffer);
        otakara_news &= ~(OTAKARA_NEWS_EXTRA_RUN_0 << n);
    }
}

void otakara_msg_open(s32 mode, s32 x, s32 y) {
    window_mode = mode;
    otakara_msg_timer = mode == 1 ? OTAKARA_MSG_TIME : 0;
    if (!otakara_news) return;
    msgwin desc{};
    desc.x = s16(x);
    desc.y = s16(y);
    desc.columns = NEWS_COLUMNS;
    desc.lines = NEWS_LINES;
    desc.style[0] = NEWS_STYLE;
    desc.style[1] = u8(mode);
    desc.callback = otakara_msg_window;
    msgwin_set_state(NEWS_WINDOW, MSGWIN_OPENING, &desc);
    // Starting at 480 in either mode makes the callback's first call print the first item.
    otakara_msg_timer = OTAKARA_MSG_TIME;
}

s32 otakara_msg_active() {
    return otakara_msg_timer > 0;
}

// Pending news keeps its bits for a later window. Below 30 the timer is left alone, since the
// close has already been asked for.
void otakara_msg_skip() {
    if (otakara_msg_timer >= CLOSE_AT) otakara_msg_timer = CLOSE_AT;
}
