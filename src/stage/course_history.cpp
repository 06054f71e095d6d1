// The course history: per player the last three floors with the branches
// their rules offered, for the screens and the debug overlay.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/sprite.h"
#include "render/text.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/player_turns.h"
#include "stage/stage_load.h"

#include <algorithm>

// Keeps, for each of four players, the current floor and the two before it, with the floors each
// one's rules could lead to. course_history_push shifts the records and reads the branches ahead
// of course_cur; the script interpreter later fills in chosen when the player moves on.
// course_shown_stage picks a stage from these records, and clear_sprite_draw prints the current
// player's. Floor 0 marks an empty record throughout.
course_history_record course_history[4][3];

namespace {

s32 player_slot(s32 p) {
    return std::clamp(p, 0, 3);
}

// The branch of one THEN of the current floor.
course_branch branch_of(const course_cmd* then_cmd) {
    // An end action has no target; stage -1 makes the overlay print CLEAR.
    if (then_cmd->sub != COURSE_THEN_ADVANCE) return {-1, -1};
    s32 n = then_cmd->value;
    s32 stage = -1;
    s32 seen = 0;
    for (const course_cmd* c = then_cmd + 1; c->opcode != COURSE_END; ++c) {
        // Counts floor commands after the THEN: on floor 2 of course_script_7, ADVANCE(3) gives
        // floor 5, stage 335. If the script ends first, the stage stays -1.
        if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR && ++seen == n) {
            stage = c->value;
            break;
        }
    }
    return {info.floor + n, stage};
}

} // namespace

void course_history_clear() {
    for (auto& player : course_history) {
        for (course_history_record& r : player) {
            r.floor = 0;
            r.stage = -1;
            for (course_branch& b : r.branches)
                b = {0, -1};
            r.branch_count = -1;
            r.chosen = -1;
        }
    }
}

s32 course_shown_stage() {
    s32 cur = player_slot(mode.current_player);
    // In challenge the stage shown is the next active player's: the branch they took, or the floor
    // they are on if none is chosen. With no other player to turn to, it is the current player's
    // first branch.
    s32 other = mode.game_kind == GAME_KIND_CHALLENGE ? player_slot(next_active_player()) : cur;
    if (other == cur) return course_history[cur][0].branches[0].stage;
    const course_history_record& r = course_history[other][0];
    if (r.chosen >= 0 && r.chosen < 3) return r.branches[r.chosen].stage;
    return r.stage;
}

void course_history_push() {
    course_history_record* h = course_history[player_slot(mode.current_player)];
    // Starting the same floor again keeps its record, so a retry does not push the older floors
    // out.
    if (info.floor == h[0].floor) return;
    // The oldest slot is filled first, or h[0] would be copied over h[1] before h[1] was saved.
    if (h[1].floor != 0) h[2] = h[1];
    if (h[0].floor != 0) h[1] = h[0];
    course_history_record& r = h[0];
    r = {};
    r.floor = info.floor;
    r.stage = stage_id;
    for (course_branch& b : r.branches)
        b = {0, -1};
    s32 count = 0;
    if (course_cur) {
        for (const course_cmd* c = course_cur; c->opcode != COURSE_END; ++c) {
            // The next floor command ends this floor's rules. Each THEN before it is one branch,
            // so 332 in course_script_7 gives three.
            if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR) break;
            if (c->opcode != COURSE_THEN) continue;
            if (count < 3) r.branches[count] = branch_of(c);
            ++count;
        }
    }
    r.branch_count = s16(std::min(count, 3));
    r.chosen = -1;
    info.shown_stage_id = s16(course_shown_stage());
}

// The debug overlay of the course history.
void clear_sprite_draw(sprite* s) {
    if (!(dip_switch & DIP_DISP)) return;
    const course_history_record* h = course_history[player_slot(mode.current_player)];
    f32 y = s->y;
    text_reset();
    text_set_font(s->font);
    text_set_scale(s->scale_x, s->scale_y);
    // Drawn oldest first, with the current floor last and in green.
    for (s32 i = 2; i >= 0; --i) {
        const course_history_record& r = h[i];
        if (r.floor == 0) continue;
        text_set_pos(s->x, y);
        text_set_color(i == 0 ? 0x00FF00 : 0xFFFFFF);
        text_printf("%d(%03d)", r.floor, r.stage);
        y += 16.0f * s->scale_y;
        // Past floors list just their first branch, though the glyph still depends on their full
        // branch_count.
        s32 shown = i == 0 ? r.branch_count : std::min<s32>(r.branch_count, 1);
        for (s32 k = 0; k < shown && k < 3; ++k) {
            const course_branch& b = r.branches[k];
            char glyph = r.branch_count == 1       ? 0x16
                         : k == 0                  ? 0x13
                         : k == r.branch_count - 1 ? 0x1A
                                                   : 0x11;
            // A branch leading to the floor now in info.floor is green for 45 of every 60 frames.
            bool blink = b.floor == info.floor && (frame_counter % 60) < 45;
            text_set_pos(s->x + 16.0f, y);
            text_set_color(blink ? 0x00FF00 : 0xFFFFFF);
            if (b.stage == -1)
                text_printf("%c>CLEAR", glyph);
            else
                text_printf("%c>%d(%03d)", glyph, b.floor, b.stage);
            y += 16.0f * s->scale_y;
        }
    }
}
