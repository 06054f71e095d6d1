// The stand-ins' score boards and call-outs: a fixed timeline that starts
// every step of the game's sequence group with the numbers a match would
// write, lane by lane (steps sharing slots follow each other, the others run
// side by side), then stops everything with step 1.
#include "modules/shell/bt_standin.h"

#include "core/os/frame_clock.h"
#include "party/bt_seq.h"
#include "party/bt_sound.h"

#include <cstring>

namespace {

typedef void (*seq_action)(bt_seq_state_t& s);

struct seq_cue {
    f32 at; // seconds into the match
    seq_action act;
};

bt_seq_state_t* seq;
s32 seq_game; // 0 baseball, 1 tennis
u64 seq_started;
s32 seq_refused;
s32 seq_plate_answer;
s32 seq_banner_answer;
s32 seq_game_end_answer;

s32 plate_query() {
    return seq_plate_answer;
}

s32 banner_query() {
    return seq_banner_answer;
}

s32 game_end_query(bt_seq_state_t*) {
    return seq_game_end_answer;
}

void start(bt_seq_state_t& s, s32 step) {
    const s32 ok = seq_game == 1 ? bt_seq_step_start_a(&s, step) : bt_seq_step_start_b(&s, step);
    if (ok && s.timers[step] >= 0) seq_started |= u64(1) << step;
    if (!ok) ++seq_refused;
}

template <s32 Step> void go(bt_seq_state_t& s) {
    start(s, Step);
}

void points(bt_seq_state_t& s, s32 a, s32 b, s32 new_a, s32 new_b) {
    s.scores[0][0] = a;
    s.scores[0][1] = b;
    s.scores[1][0] = new_a;
    s.scores[1][1] = new_b;
}

// --- Tennis -------------------------------------------------------------------------

// One doubles match from start to end: 1P and 2P on side 0 against two
// computer players. Side 0 wins the sets 6-4, 3-6, 7-6 and 6-3; every board
// that shows a score or a winner tells the same match.
constexpr s32 TENNIS_CONTROLLERS[4] = {1, 2, 0, 0};
constexpr s32 TENNIS_SET_GAMES[4][2] = {{6, 4}, {3, 6}, {7, 6}, {6, 3}};

void tennis_setup(bt_seq_state_t& s) {
    s.players = 4;
    s.swap = 0;
    s.side_flag = 1;
    const s32 characters[4] = {0, 1, 2, 3};
    std::memcpy(s.controllers, TENNIS_CONTROLLERS, sizeof TENNIS_CONTROLLERS);
    std::memcpy(s.characters, characters, sizeof characters);
    // In the third set, a set each.
    s.games[0] = 3;
    s.games[1] = 2;
    s.sets[0] = 1;
    s.sets[1] = 1;
    std::memset(s.set_games, 0, sizeof s.set_games);
    go<12>(s);
    go<16>(s);
}

void tennis_second_card(bt_seq_state_t& s) {
    s.side_flag = 0;
    go<17>(s);
}

void tennis_final_card(bt_seq_state_t& s) {
    s.side_flag = 1;
    go<18>(s);
}

// The first call-outs come in from the right, clear of the match cards'
// names at the bottom left.
void side_first(bt_seq_state_t& s) {
    s.side_flag = 0;
    go<19>(s);
}

void side_right(bt_seq_state_t& s) {
    s.side_flag = 0;
    go<20>(s);
}

void points_rising(bt_seq_state_t& s) {
    points(s, 0, 0, 15, 0);
    go<2>(s);
}

void points_falling(bt_seq_state_t& s) {
    points(s, 40, 30, 30, 30);
    s.side_flag = 0;
    go<2>(s);
}

void points_advantage(bt_seq_state_t& s) {
    points(s, 40, 40, 41, 40);
    s.side_flag = 1;
    go<2>(s);
}

void points_deuce(bt_seq_state_t& s) {
    points(s, 41, 40, 40, 40);
    go<2>(s);
}

void lead_in_plain(bt_seq_state_t& s) {
    s.side_flag = 0;
    seq_banner_answer = 1;
    go<24>(s);
}

void lead_in_board(bt_seq_state_t& s) {
    s.side_flag = 1;
    seq_banner_answer = 0;
    go<24>(s);
}

// The spoken calls of the tennis set over its titles: PLAY!, the rounds'
// names from ROUND 1 to CHAMPION, GAME AND SET!.
constexpr s32 TENNIS_CALL_PLAY = 103;
constexpr s32 TENNIS_CALL_ROUNDS = 104;
constexpr s32 TENNIS_CALL_GAME_AND_SET = 108;

template <s32 Picture> void words(bt_seq_state_t& s) {
    s.picture_index = Picture;
    go<27>(s);
    bt_se(TENNIS_CALL_ROUNDS + Picture);
}

void play_title(bt_seq_state_t& s) {
    go<26>(s);
    bt_se(TENNIS_CALL_PLAY);
}

void game_and_set(bt_seq_state_t& s) {
    go<11>(s);
    bt_se(TENNIS_CALL_GAME_AND_SET);
}

// The match is over: the sets as the set games give them, side 0 the winner.
void set_results(bt_seq_state_t& s) {
    std::memcpy(s.set_games, TENNIS_SET_GAMES, sizeof TENNIS_SET_GAMES);
    s.sets[0] = s.sets[1] = 0;
    for (const auto& set : TENNIS_SET_GAMES)
        ++s.sets[set[0] > set[1] ? 0 : 1];
    go<15>(s);
}

// The titles of the tournament's rounds come before the result, its
// champion after it; the result is shown once.
const seq_cue tennis_cues[] = {
    {0.0f, tennis_setup},
    {0.3f, side_first},
    {3.0f, tennis_second_card},
    {3.0f, points_rising},
    {3.2f, side_right},
    {5.8f, go<3>},
    {6.2f, points_falling},
    {6.6f, tennis_final_card},
    {9.0f, go<3>},
    {9.4f, points_advantage},
    {9.5f, go<4>},
    {9.6f, go<21>},
    {11.2f, go<5>},
    {12.1f, go<3>},
    {12.5f, points_deuce},
    {12.1f, go<22>},
    {12.6f, go<6>},
    {14.0f, go<7>},
    {15.3f, go<3>},
    {15.4f, go<8>},
    {16.8f, go<9>},
    {18.2f, go<10>},
    {19.9f, game_and_set},
    {21.6f, go<23>},
    {22.0f, lead_in_plain},
    {23.2f, go<25>},
    {23.8f, lead_in_board},
    {25.4f, go<25>},
    {26.0f, go<13>},
    {26.0f, play_title},
    {26.2f, go<14>},
    {26.3f, go<13>},
    {27.0f, go<14>},
    {28.8f, words<0>},
    {29.8f, go<28>},
    {30.2f, words<1>},
    {31.2f, go<28>},
    {31.6f, words<2>},
    {32.6f, go<28>},
    {32.7f, set_results},
    {33.0f, words<3>},
    {34.0f, go<28>},
    {34.6f, go<1>},
};

// --- Baseball -----------------------------------------------------------------------

// One game of three innings, 1P (team 0, batting first) against the
// computer. 1P leads 4-2 after two innings and goes out in order in the
// third; the computer scores once in its half and makes the last out: 1P
// wins 4-3, and the line score, the status board, the final score, the
// result and the verdict all say so. The result is shown once, after the
// game.
constexpr s32 BBL_INNINGS_PLAYED = 2;
constexpr s32 BBL_RUNS[BBL_INNINGS_PLAYED][2] = {{2, 0}, {2, 2}};
constexpr s32 BBL_VERDICT_WIN = 0; // the verdict of team 0's side
// Before the game no verdict is shown: a result index past the verdicts'
// table draws nothing, so the verdict drop brings in the two teams alone.
constexpr s32 BBL_NO_VERDICT = 2;
constexpr s32 BBL_EXHIBITION_TITLE = 4;

void bbl_totals(bt_seq_state_t& s) {
    for (s32 k = 0; k < 2; ++k) {
        s.scores[0][k] = 0;
        for (s32 i = 1; i <= 12; ++i)
            if (s.scores[i][k] > 0) s.scores[0][k] += s.scores[i][k];
    }
}

void bbl_setup(bt_seq_state_t& s) {
    s.innings = 3;
    s.inning = 3;
    s.side_flag = 1;
    for (s32 i = 0; i < 13; ++i)
        s.scores[i][0] = s.scores[i][1] = -1;
    for (s32 i = 0; i < BBL_INNINGS_PLAYED; ++i) {
        s.scores[1 + i][0] = BBL_RUNS[i][0];
        s.scores[1 + i][1] = BBL_RUNS[i][1];
    }
    bbl_totals(s);
    s.controllers[0] = 1;
    s.controllers[1] = 0;
    s.characters[0] = 2;
    s.characters[1] = 4;
    s.counts[0] = s.counts[1] = s.counts[2] = 0;
    s.status_picture = 5;
    s.result_index = BBL_NO_VERDICT;
    s.picture_index = BBL_EXHIBITION_TITLE;
    s.board_count = 4;
    for (s32 p = 0; p < 8; ++p) {
        s.pocket_points[p][0] = -14.0f + 4.0f * f32(p);
        s.pocket_points[p][1] = -22.0f + (p % 2 ? 2.0f : 0.0f);
    }
    for (s32 b = 0; b < 4; ++b) {
        s.board_points[b][0] = -9.0f + 6.0f * f32(b);
        s.board_points[b][1] = -10.0f;
    }
    s.wheel_message = 0;
    go<45>(s);
}

void line_score(bt_seq_state_t& s) {
    go<29>(s);
    go<31>(s);
}

void walk_over(bt_seq_state_t& s) {
    s.counts[0] = s.counts[1] = 0;
}

// The top of the third is over without a run: the computer bats, 4-2 down.
void bottom_half(bt_seq_state_t& s) {
    s.scores[3][0] = 0;
    s.scores[3][1] = 0;
    s.side_flag = 0;
    s.counts[0] = s.counts[1] = s.counts[2] = 0;
    bbl_totals(s);
    go<41>(s);
    // The count board shows the new half's empty counts.
    go<31>(s);
}

// The run the status board counts goes into the line too.
void run_scored(bt_seq_state_t& s) {
    const s32 side = s.side_flag ? 0 : 1;
    ++s.scores[s.inning][side];
    go<43>(s);
}

// Two out in the bottom of the third: the next out ends the game.
void last_out(bt_seq_state_t& s) {
    s.counts[0] = s.counts[1] = 0;
    s.counts[2] = 2;
    seq_game_end_answer = 1;
    go<34>(s);
}

// The baseball set's spoken calls over the result and the verdict.
constexpr s32 BBL_CALL_RESULT = 19;
constexpr s32 BBL_CALL_WINS = 20;

void verdict_reveal(bt_seq_state_t& s) {
    s.result_index = BBL_VERDICT_WIN;
    go<46>(s);
    bt_se(BBL_CALL_WINS);
}

void final_result(bt_seq_state_t& s) {
    go<50>(s);
    bt_se(BBL_CALL_RESULT);
}

void pockets_moved(bt_seq_state_t& s) {
    for (s32 p = 0; p < 8; ++p)
        s.pocket_points[p][0] = 14.0f - 4.0f * f32(p);
    s.board_count = 2;
    go<53>(s);
}

void pockets_centred(bt_seq_state_t& s) {
    for (s32 p = 0; p < 8; ++p)
        s.pocket_points[p][0] = -6.0f + 1.5f * f32(p);
    s.board_count = 1;
    go<53>(s);
}

template <s32 Message> void wheel(bt_seq_state_t& s) {
    s.wheel_message = Message;
    go<57>(s);
}

const seq_cue bbl_cues[] = {
    {0.0f, bbl_setup},
    {0.2f, go<30>},
    {1.0f, go<47>},
    {1.6f, line_score},
    {2.0f, go<33>},
    {3.7f, go<32>},
    {4.0f, go<44>},
    {5.4f, go<33>},
    {7.1f, go<32>},
    {8.8f, go<33>},
    {10.5f, go<33>},
    {14.1f, walk_over},
    {14.2f, go<32>},
    {14.5f, go<51>},
    {15.9f, go<32>},
    {16.0f, pockets_moved},
    {16.5f, go<54>},
    {17.6f, go<32>},
    {18.0f, pockets_centred},
    {19.0f, go<55>},
    {19.5f, go<52>},
    {20.2f, go<34>},
    {20.5f, go<51>},
    {21.0f, go<56>},
    {21.5f, wheel<1>},
    {22.0f, wheel<2>},
    {21.9f, go<34>},
    {22.5f, wheel<3>},
    {23.0f, wheel<4>},
    {23.5f, wheel<5>},
    {24.0f, wheel<6>},
    {24.5f, wheel<7>},
    {25.0f, wheel<8>},
    {25.5f, wheel<9>},
    {26.0f, wheel<10>},
    {26.3f, go<39>},
    {26.8f, go<58>},
    // The status board comes up once the wheel's panel, which stands where
    // it does, has gone.
    {27.2f, bottom_half},
    {27.6f, go<40>},
    {28.0f, go<35>},
    {28.6f, run_scored},
    {30.5f, go<36>},
    {33.5f, go<37>},
    {36.5f, go<38>},
    {39.5f, last_out},
    // The game is over: the status board goes, and the final score stands
    // alone under the game-set call-out (it takes the board's digits but
    // not its tags, which would stand beside the other team's score).
    {41.2f, go<1>},
    {41.3f, go<42>},
    {41.4f, go<48>},
    {42.0f, go<31>},
    {42.2f, go<49>},
    // The result comes on a cleared screen, then the verdict with both
    // teams.
    {44.4f, go<1>},
    {44.6f, final_result},
    {46.4f, go<1>},
    {46.5f, verdict_reveal},
    {49.3f, go<47>},
    {50.0f, go<1>},
};

const seq_cue* cues_of(s32 game, s32* count) {
    if (game == 1) {
        *count = s32(std::size(tennis_cues));
        return tennis_cues;
    }
    *count = s32(std::size(bbl_cues));
    return bbl_cues;
}

s32 tick_of(f32 seconds) {
    return s32(seconds * f32(tick_rate) + 0.5f);
}

} // namespace

void bt_standin_seq_begin(s32 game) {
    seq_game = game;
    seq_started = 0;
    seq_refused = 0;
    seq_plate_answer = 0;
    seq_banner_answer = 0;
    seq_game_end_answer = 0;
    seq = bt_seq_start(game == 1 ? BT_SEQ_TENNIS : BT_SEQ_BASEBALL);
    std::memset(seq->scores, 0, sizeof seq->scores);
    bt_tennis_plate_query = plate_query;
    bt_tennis_banner_query = banner_query;
    bt_baseball_game_end_query = game_end_query;
}

void bt_standin_seq_tick(s32 t, bool paused) {
    if (!seq) return;
    if (!paused) {
        s32 count = 0;
        const seq_cue* cues = cues_of(seq_game, &count);
        for (s32 i = 0; i < count; ++i)
            if (tick_of(cues[i].at) == t) cues[i].act(*seq);
    }
    if (seq_game == 1)
        bt_seq_update_a(seq, paused ? 1 : 0);
    else
        bt_seq_update_b(seq, paused ? 1 : 0);
}

void bt_standin_seq_finish() {
    if (!seq) return;
    bt_seq_end(seq);
    seq = nullptr;
    bt_tennis_plate_query = nullptr;
    bt_tennis_banner_query = nullptr;
    bt_baseball_game_end_query = nullptr;
}

s32 bt_standin_seq_ticks(s32 game) {
    s32 count = 0;
    const seq_cue* cues = cues_of(game, &count);
    f32 last = 0.0f;
    for (s32 i = 0; i < count; ++i)
        if (cues[i].at > last) last = cues[i].at;
    return tick_of(last + 0.5f);
}

u64 bt_standin_seq_started() {
    return seq_started;
}

s32 bt_standin_seq_refused() {
    return seq_refused;
}
