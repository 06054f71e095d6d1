#include "game/hooks_frontend.h"

#include "frontend/demo.h"
#include "frontend/mini_mode.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/name_entry.h"
#include "frontend/records.h"
#include "frontend/score_rank.h"
#include "frontend/sel_mode.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "render/world_draw.h"
#include "render/bitmap.h"
#include "screens/banner.h"
#include "screens/ranking_board.h"
#include "screens/title_sprites.h"
#include "save/memcard.h"
#include "save/memcard_screen.h"
#include "save/sysdata.h"
#include "scene/ending.h"
#include "scene/ending_holds.h"
#include "stage/course.h"

void hooks_frontend_install() {
    world_draw_parts.sel_draw = sel_draw_hook;
    world_draw_parts.mini_draw = mini_mode_draw;
    world_draw_parts.name_entry_draw = name_entry_scene_draw;
    world_draw_parts.adv_demo_end_test = demo_movie_end;
    world_draw_parts.ranking_draw = score_rank_draw;
    demo_hooks_install();
    // The legal line steps aside for the open ranking board.
    title_board_width_hook = ranking_board_width;
    // A course starts with the extra apes the player has earned.
    course_extra_apes_hook = otakara_extra_apes;
    story_stage_seen_hook = course_mark_stage_seen;
    // The continue offer holds its YES and NO while the unlock news shows.
    screen_unlock_message_hook = [] { return otakara_msg_active() != 0; };
    ranking_board_sources = {ranking_get, score_rank_block_get};
    // The viewer plays every course to its end, past the holds, as the main
    // game does; at the end it starts the sequence again.
    mini_ending_hooks.init = [] {
        ending_holds_reset();
        ending_init();
    };
    mini_ending_hooks.main = [] {
        if (!ending_main()) return s32(0);
        ending_holds_move();
        return s32(1);
    };
    mini_ending_hooks.draw = ending_draw;
    bitmap_pass_clients.memcard_draw = memcard_draw;
    sysdata_regions[0] = {settings_save_copy, settings_load_copy};
    sysdata_regions[1] = {otakara_save_copy, otakara_load_copy};
    sysdata_regions[2] = {story_progress_save, story_progress_load};
    sysdata_regions[3] = {[] { played_floors_to_save(sysdata); },
                          [] { played_floors_from_save(sysdata); }};
    sysdata_regions[4] = {[] { seen_stages_to_save(sysdata); },
                          [] { seen_stages_from_save(sysdata); }};
    sysdata_regions[5] = {ranking_save, ranking_load};
}
