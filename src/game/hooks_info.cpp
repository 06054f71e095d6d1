#include "game/hooks_info.h"

#include "ball/ball_effect.h"
#include "ball/camera.h"
#include "render/rend_efc_wormhole.h"
#include "render/world_draw.h"
#include "screens/disp_nml.h"
#include "stage/goal_flare.h"
#include "stage/goal_score.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/wormhole.h"

void hooks_info_install() {
    info_practice_options = disp_nml_practice_options;
    item_score_hook = goal_score_add;
    // A ball carried through a wormhole restarts the wormhole surface's flash;
    // a warp refused (no such wormhole) leaves the warp bit clear and flashes
    // nothing.
    info_services.wormhole_warp_ball = [](s32 player, s32 w) {
        wormhole_warp_flags &= ~1u;
        wormhole_warp_ball(player, w);
        if (wormhole_warp_flags & 1) wormhole_efc_trigger();
    };
    info_services.ball_update_heading = ball_update_heading;
    // The flare of the view being drawn; the background decides whether it
    // shows (lens_flare_on).
    world_draw_parts.flare_halo_draw = [] { flare_draw_halo(camera_current_id); };
    world_draw_parts.flare_draw = [] { flare_draw(camera_current_id); };
}
