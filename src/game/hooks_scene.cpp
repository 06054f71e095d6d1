/*
 * Points the world draw and the attract mode at the scene code through shared tables.
 */
#include "game/hooks_scene.h"

#include "frontend/adv_mode.h"
#include "render/world_draw.h"
#include "scene/author.h"
#include "scene/ending.h"

void hooks_scene_install() {
    world_draw_parts.author_draw = author_draw;
    world_draw_parts.game_ending_draw = ending_draw;
    // Filled by position, so the order must follow the fields of adv_author.
    adv_author = {author_state_clear,    author_set_scene,       author_set_next_mode,
                  author_set_start_hook, author_set_frame_hook,  author_set_end_hook,
                  author_set_draw_hook,  author_get_step,        author_get_step_count,
                  author_get_scene_frame, author_get_scene_length, author_end};
}
