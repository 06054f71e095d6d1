// The continue offer's picture: the floor as it was left behind the words,
// and in a one-player game, where the prompt's own YES and NO fade away,
// the choice drawn here as the prompt draws it elsewhere. Under it, the
// seconds left to answer before the offer becomes the game over.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "modules/maingame/maingame.h"
#include "render/sprite.h"
#include "render/sprite_text.h"
#include "render/text.h"
#include "render/world_draw.h"
#include "screens/banner.h"

#include <cmath>

namespace {

// The seconds left: the prompt's yellow in its big font, under the choice.
constexpr f32 CLOCK_X = 320.0f;
constexpr f32 CLOCK_Y = 380.0f;

// A sprite drawn once without taking a slot of the pool: the prompt's
// pictures keep their look without owing the pool a slot or a step.
void draw_alone(sprite* s) {
    sprite_text_reset();
    sprite_draw_one(s);
}

} // namespace

s32 maingame_continue_ticks() {
    return MAINGAME_CONTINUE_TIME * tick_rate / 60;
}

void maingame_continue_draw() {
    draw_game();
    // The words fade in as the prompt's do: a tenth of the way every tick.
    const s32 total = maingame_continue_ticks();
    const s32 elapsed = mode.timer < total ? total - mode.timer : 0;
    const f32 alpha = 1.0f - std::pow(0.9f, f32(elapsed));
    if (screen_continue_items_hidden()) {
        for (s32 yes = 1; yes >= 0; --yes) {
            sprite item;
            sprite_init_slot(&item, -1);
            screen_continue_item_dress(&item, yes);
            screen_continue_item_offer_look(&item);
            item.alpha = alpha;
            draw_alone(&item);
        }
    }
    const s32 rate = tick_rate > 0 ? tick_rate : 50;
    const s32 seconds = mode.timer > 0 ? (mode.timer + rate - 1) / rate : 0;
    sprite clock;
    sprite_init_slot(&clock, -1);
    clock.x = CLOCK_X;
    clock.y = CLOCK_Y;
    clock.font = FONT_ASC_72x64;
    clock.align = 4;
    clock.r = 255;
    clock.g = 200;
    clock.b = 0;
    clock.alpha = alpha;
    sprite_printf(&clock, "%d", seconds);
    draw_alone(&clock);
}
