// What a game earns, settled once when it is over (a game over, a course
// cleared, Exit game, the story's end, the run's end in a normal game of a
// player alone): a normal game's score joins the play points, a cleared
// course is recorded (the third opens the Ultimate course), and the games
// played and the extra apes grow. The story's points are counted by its own
// road; here it only counts as a game played.
// Practice and the competition earn nothing: a floor practised again and
// again, or a match between friends, is not a game of the course.
#include "core/mode/mode.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"
#include "world/ball_record.h"

#include <algorithm>

namespace {

// A player's score as the game stands: the ball holds what the floor
// changed; once the ball is gone the carried score is the player's.
s32 score_of_ball(const ball* b, s32 carried) {
    return b->status != 0 ? b->score : carried;
}

} // namespace

bool maingame_ultimate_run() {
    return (mode.flag & MAINGAME_ULTIMATE_RUN) != 0;
}

s32 maingame_game_points() {
    s64 sum = 0;
    if (!maingame_in_turns()) {
        sum = s64(score_of_ball(maingame_ball(), maingame.score)) - maingame.score_paid;
    } else {
        // Every player's score: the one in play on the ball, the others as
        // their turn records keep them.
        const s32 current = mode.current_player & 3;
        for (s32 p = 0; p < mode.player_count && p < 4; ++p)
            sum += p == current ? score_of_ball(maingame_ball(), maingame.score)
                                : maingame.players[p].score;
    }
    return s32(std::clamp<s64>(sum, 0, OTAKARA_POINTS_MAX));
}

void maingame_earned_settle() {
    if (maingame.earned) return;
    const s32 kind = mode.game_kind;
    if (kind != GAME_KIND_CHALLENGE && kind != GAME_KIND_STORY) return;
    maingame.earned = 1;
    if (kind == GAME_KIND_CHALLENGE) {
        maingame.earned_points = maingame_game_points();
        const s32 before = otakara_points();
        otakara->last_points = s32(
            std::min<s64>(s64(otakara->last_points) + maingame.earned_points, OTAKARA_POINTS_MAX));
        otakara_add_points();
        // Counted once: the pause menu's save must not add them again.
        otakara_clear_last_points();
        maingame.earned_points = otakara_points() - before;
        if (maingame.course_cleared && !maingame_ultimate_run()) OtakaraGetIronCourse(mode.course);
    }
    otakara_update_after_game();
}

void maingame_run_end_earned() {
    if (main_mode != MD_GAME || !maingame.started) return;
    // Exit game goes through the game's save only for a player alone; two
    // to four players leave without it.
    if (mode.game_kind != GAME_KIND_CHALLENGE || maingame_in_turns()) return;
    maingame_earned_settle();
}
