// The stand-ins' score boards and call-outs: a fixed timeline that starts
// every step of the game's sequence group with the numbers a match would
// write, lane by lane (steps sharing slots follow each other, the others run
// side by side), then stops everything with step 1.
#include "modules/shell/bt_standin.h"

#include "core/os/frame_clock.h"
#include "party/bt_seq.h"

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

void tennis_setup(bt_seq_state_t& s) {
    s.players = 2;
    s.swap = 0;
    s.side_flag = 1;
    // Singles: each side's two entries name its one player.
    const s32 controllers[4] = {1, 1, 2, 2};
    const s32 characters[4] = {0, 1, 2, 3};
    std::memcpy(s.controllers, controllers, sizeof controllers);
    std::memcpy(s.characters, characters, sizeof characters);
    s.games[0] = 3;
    s.games[1] = 2;
    s.sets[0] = 1;
    s.sets[1] = 0;
    const s32 set_games[4][2] = {{6, 4}, {3, 6}, {7, 6}, {12, 10}};
    std::memcpy(s.set_games, set_games, sizeof set_games);
    go<12>(s);
    go<16>(s);
}

void tennis_doubles(bt_seq_state_t& s) {
    s.players = 4;
    s.side_flag = 0;
    const s32 controllers[4] = {1, 0, 2, 0};
    std::memcpy(s.controllers, controllers, sizeof controllers);
    go<12>(s);
    go<17>(s);
}

void tennis_singles_final(bt_seq_state_t& s) {
    s.players = 2;
    s.side_flag = 1;
    const s32 controllers[4] = {1, 1, 2, 2};
    std::memcpy(s.controllers, controllers, sizeof controllers);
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

template <s32 Picture> void words(bt_seq_state_t& s) {
    s.picture_index = Picture;
    go<27>(s);
}

void set_results_doubles(bt_seq_state_t& s) {
    s.players = 4;
    s.sets[0] = 1;
    s.sets[1] = 2;
    const s32 controllers[4] = {1, 2, 0, 0};
    std::memcpy(s.controllers, controllers, sizeof controllers);
    seq_plate_answer = 7;
    go<15>(s);
}

const seq_cue tennis_cues[] = {
    {0.0f, tennis_setup},
    {0.3f, side_first},
    {3.0f, tennis_doubles},
    {3.0f, points_rising},
    {3.2f, side_right},
    {5.8f, go<3>},
    {6.2f, points_falling},
    {6.6f, tennis_singles_final},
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
    {19.9f, go<11>},
    {21.6f, go<23>},
    {22.0f, lead_in_plain},
    {23.2f, go<25>},
    {23.8f, lead_in_board},
    {25.4f, go<25>},
    {26.0f, go<13>},
    {26.0f, go<26>},
    {26.2f, go<14>},
    {26.3f, go<13>},
    {27.0f, go<14>},
    {28.0f, go<15>},
    {28.8f, words<0>},
    {29.8f, go<28>},
    {30.2f, words<1>},
    {31.0f, set_results_doubles},
    {31.2f, go<28>},
    {31.6f, words<2>},
    {32.6f, go<28>},
    {33.0f, words<3>},
    {34.0f, go<28>},
    {34.6f, go<1>},
};

// --- Baseball -----------------------------------------------------------------------

void bbl_setup(bt_seq_state_t& s) {
    s.innings = 3;
    s.inning = 3;
    s.side_flag = 1;
    const s32 runs[4][2] = {{2, 3}, {1, 0}, {0, 3}, {1, -1}};
    for (s32 i = 0; i < 13; ++i)
        s.scores[i][0] = s.scores[i][1] = -1;
    for (s32 i = 0; i < 4; ++i) {
        s.scores[i][0] = runs[i][0];
        s.scores[i][1] = runs[i][1];
    }
    s.controllers[0] = 1;
    s.controllers[1] = 0;
    s.characters[0] = 2;
    s.characters[1] = 4;
    s.counts[0] = s.counts[1] = s.counts[2] = 0;
    s.status_picture = 5;
    s.result_index = 0;
    s.picture_index = 2;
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
    go<29>(s);
    go<31>(s);
}

void walk_over(bt_seq_state_t& s) {
    s.counts[0] = s.counts[1] = 0;
}

void outs_again(bt_seq_state_t& s) {
    s.counts[0] = s.counts[1] = 0;
    s.counts[2] = 2;
    seq_game_end_answer = 1;
    go<34>(s);
}

void status_late(bt_seq_state_t& s) {
    s.inning = 11;
    s.side_flag = 0;
    s.scores[0][0] = 9;
    s.scores[0][1] = 9;
    go<41>(s);
}

void big_total(bt_seq_state_t& s) {
    s.scores[0][0] = 12;
    s.scores[0][1] = 3;
    go<42>(s);
}

void result_draw(bt_seq_state_t& s) {
    s.scores[0][0] = 3;
    s.scores[0][1] = 3;
    go<50>(s);
}

void verdict_lost(bt_seq_state_t& s) {
    s.result_index = 1;
    go<46>(s);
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
    {2.0f, go<33>},
    {3.7f, go<32>},
    {4.0f, go<44>},
    {5.4f, go<33>},
    {5.5f, go<45>},
    {7.1f, go<32>},
    {7.6f, go<47>},
    {8.8f, go<33>},
    {8.8f, go<46>},
    {10.5f, go<33>},
    {11.8f, verdict_lost},
    {12.0f, go<41>},
    {13.0f, go<43>},
    {14.1f, walk_over},
    {14.2f, go<32>},
    {14.5f, go<51>},
    {15.0f, go<47>},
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
    {26.3f, outs_again},
    {26.8f, go<58>},
    {28.0f, go<35>},
    {28.2f, status_late},
    {30.5f, go<36>},
    {33.5f, go<37>},
    {36.5f, go<38>},
    {37.0f, big_total},
    {39.5f, go<39>},
    {40.8f, go<40>},
    {41.2f, go<48>},
    {42.0f, go<31>},
    {42.2f, go<49>},
    // The results come on a cleared screen.
    {44.4f, go<1>},
    {44.6f, go<50>},
    {46.4f, result_draw},
    {48.2f, go<1>},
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
