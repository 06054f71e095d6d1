// The flying "1UP", the continue prompt and the falling "GAME OVER" letters.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "render/font_sys.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_quad.h"
#include "screens/screen_result.h"
#include "world/ball_record.h"

#include <algorithm>

// Three prompts are built here from sprites that each carry their own step function: the 1UP, the
// continue offer and the GAME OVER letters. The creators fill in the owner words, and the steps
// give them different meanings: a duration for the 1UP and the letters, a sound latch for the
// continue title, the choice for YES and NO, a speed for the player's tag under GAME OVER. The
// offer's sprites read the shared mode cursor and decided flag at every step, so they follow the
// choice without being told.
void (*screen_sound_direct_hook)(u32 word, s32 reverb, s32 chorus) = nullptr;
s32 (*screen_continues_left_hook)() = nullptr;
bool (*screen_unlock_message_hook)() = nullptr;

const char* const banner_continue_text[6] = {"CONTINUE?",   "WEITER?",
                                             "CONTINUER ?", game_text<"¿SEGUIR?">,
                                             "CONTINUA?",   game_text<"コンティニュー？">};

namespace {

// Each row set is centred on 320 and the starts grow from left to right, so the letters hop in as
// a wave. The row with a null letter stops the loop in screen_game_over.
const game_over_letter english[] = {{57, 0, "G"},   {129, 4, "A"},  {201, 8, "M"},
                                    {273, 12, "E"}, {367, 16, "O"}, {439, 20, "V"},
                                    {511, 24, "E"}, {583, 28, "R"}, {0, 0, nullptr}};
const game_over_letter french[] = {{34, 0, "P"},   {77, 2, "A"},   {120, 4, "R"},  {163, 6, "T"},
                                   {206, 8, "I"},  {249, 10, "E"}, {305, 12, "T"}, {348, 14, "E"},
                                   {391, 16, "R"}, {434, 18, "M"}, {477, 20, "I"}, {520, 22, "N"},
                                   {563, 24, game_text<"É">}, {606, 26, "E"}, {0, 0, nullptr}};
const game_over_letter spanish[] = {{77, 0, "F"},   {120, 2, "I"},  {163, 4, "N"},
                                    {234, 7, "D"},  {277, 9, "E"},  {320, 11, "L"},
                                    {391, 14, "J"}, {434, 16, "U"}, {477, 18, "E"},
                                    {520, 20, "G"}, {563, 22, "O"}, {0, 0, nullptr}};
const game_over_letter italian[] = {{98, 0, "F"},   {141, 2, "I"},  {184, 4, "N"},
                                    {227, 6, "E"},  {283, 9, "P"},  {326, 11, "A"},
                                    {369, 13, "R"}, {412, 15, "T"}, {455, 17, "I"},
                                    {498, 19, "T"}, {541, 21, "A"}, {0, 0, nullptr}};
const game_over_letter japanese[] = {{104, 0, game_text<"ゲ">},  {176, 4, game_text<"ー">},
                                     {248, 8, game_text<"ム">},  {320, 12, game_text<"オ">},
                                     {392, 16, game_text<"ー">}, {464, 20, game_text<"バ">},
                                     {536, 24, game_text<"ー">}, {0, 0, nullptr}};

constexpr u8 one_up_colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}, {255, 255, 0}};

// The fallback keeps the result positive, since the letter steps divide by it.
s32 rate() {
    return tick_rate > 0 ? tick_rate : 50;
}

// Closes a tenth of the gap to 1 at each call: 0, 0.1, 0.19, 0.271. It nears full alpha without
// passing it.
f32 grow_alpha(f32 a) {
    return a + 0.1f * (1.0f - a);
}

void one_up_main(u8* status, sprite* s) {
    const s32 e = banner_elapsed(s);
    // The timer starts 30 above the duration, so e runs from -30 and meets 0 once, when the wait
    // is over.
    if (e == 0 && screen_sound_direct_hook) screen_sound_direct_hook(0xA00E, 100, 100);
    if (e < 0) {
        s->alpha = 0.0f;
    } else if (e < 30) {
        s->alpha = 0.03333f * f32(e);
        // The quarter-turn offset makes this a cosine: x goes from 640 at e = 0 to about 337 at e
        // = 29. The way out mirrors it, from about 303 to the left edge.
        s->x = 320.0f + 320.0f * ang_sin(u16(e * 546 + 16384));
    } else if (s->owner_counter < 30) {
        s->alpha = 0.03333f * f32(s->owner_counter);
        s->x = 320.0f - 320.0f * ang_sin(u16(s->owner_counter * 546 + 16384));
    } else {
        s->alpha = 1.0f;
        s->x = 320.0f;
    }
    // The guard also keeps the colour index from going negative during the wait. Each colour holds
    // for two ticks, eight for the cycle.
    if (e >= 0) {
        const u8* c = one_up_colours[(e / 2) % 4];
        s->r = c[0];
        s->g = c[1];
        s->b = c[2];
    }
    if (--s->owner_counter < 1) *status = 0;
}

// --- the continue prompt ---

void continue_title_main(u8*, sprite* s) {
    // The first owner word is a latch, so the sound is asked for on the first step alone.
    if (s->owner.words[0] == 0) {
        banner_sound(71);
        s->owner.words[0] = 1;
    }
    s->alpha = grow_alpha(s->alpha);
}

void continue_count_main(u8*, sprite* s) {
    const s32 left = screen_continues_left_hook ? screen_continues_left_hook() : 5;
    // The text is printed afresh at every step, so a change in the hook's count shows at once.
    sprite_printf(s, screen_continues_text[banner_language()], left);
    s->alpha = grow_alpha(s->alpha);
}

// The player's tag of an offer in turns: under the word, above the choice.
constexpr f32 CONTINUE_TAG_X = 320.0f;
constexpr f32 CONTINUE_TAG_Y = 165.0f;

// It makes way once the choice is taken and the chosen word glides up.
void continue_tag_main(u8*, sprite* s) {
    // A fifth of the alpha goes at each step; the sprite stays alive, fading towards 0.
    if (mode.flag & SCREEN_MODE_DECIDED)
        s->alpha -= 0.2f * s->alpha;
    else
        s->alpha = grow_alpha(s->alpha);
}

// Sets the full colour from the owner word. It has to run before continue_item_half at every step,
// because the halving is done in place and would otherwise build up to black.
void continue_item_colour(sprite* s) {
    const bool yes = s->owner.words[0] == 1;
    s->r = yes ? 140 : 255;
    s->g = yes ? 255 : 160;
    s->b = yes ? 255 : 190;
}

void continue_item_half(sprite* s) {
    s->r /= 2;
    s->g /= 2;
    s->b /= 2;
    // Clears the pulse left over from when this item was under the cursor.
    s->add_r = s->add_g = s->add_b = 0;
}

void continue_item_main(u8*, sprite* s) {
    continue_item_colour(s);
    const bool chosen = s->owner.words[0] == mode.cursor;
    // Tested before the hidden case, so words that had faded out for the choice come back once it
    // is taken.
    if (mode.flag & SCREEN_MODE_DECIDED) {
        s->alpha = grow_alpha(s->alpha);
        if (chosen) {
            // A tenth of the remaining way per step: YES goes from x 160 to 176, then 190.4.
            s->x += 0.1f * (320.0f - s->x);
            s->y += 0.1f * (200.0f - s->y);
            static const u8 pulse[8] = {0, 79, 143, 207, 207, 143, 79, 0};
            s->add_r = s->add_g = s->add_b = pulse[frame_counter & 7];
        } else {
            // The counter serves as a falling speed here, not a timer. From 0 it adds 0, 1, 2, 3,
            // 4, which is 10 units after five steps.
            s->y += f32(s->owner_counter);
            ++s->owner_counter;
            continue_item_half(s);
        }
        return;
    }
    if (screen_continue_items_hidden()) {
        s->alpha -= 0.1f * s->alpha;
        return;
    }
    s->alpha = grow_alpha(s->alpha);
    screen_continue_item_offer_look(s);
}

// --- GAME OVER ---

void game_over_letter_main(u8* status, sprite* s) {
    const s32 R = rate();
    const s32 e = banner_elapsed(s);
    const s32 start = s->owner.words[1];
    s32& spin = s->owner.words[2];
    const s32 half = std::max(R / 2, 1);
    if (e < R) {
        const s32 t = std::clamp(e - start, 0, half);
        s->alpha = 0.03333f * f32(t);
        if (e > start && e < start + half)
            s->y = 240.0f - 200.0f * ang_sin(u16(32768 * (e - start) / half));
        else if (e > start + half)
            s->y = 240.0f;
    } else if (f32(e) < 1.3334f * f32(R)) {
    } else if (f32(e) < 2.5f * f32(R)) {
        s->alpha = 1.0f;
        s->angle = s16(s->angle + spin);
        // A damped spring about -4096, a sixteenth of a turn. From angle 0 and spin -256, the
        // first step gives angle -256 and spin -3686, the second angle -3942; it then overshoots
        // and settles.
        spin += -4096 - s->angle;
        spin = s32(f32(spin) * 0.9f);
    } else if (f32(e) < 3.3334f * f32(R)) {
    } else if (e < 4 * R) {
        s->alpha = 1.0f;
        s->angle = s16(s->angle + spin);
        // The same spring about 0 with stronger damping. It takes over the spin left by the tilt,
        // and the last phase sets the angle to exactly 0.
        spin -= s->angle;
        spin = s32(f32(spin) * 0.85f);
    } else {
        s->alpha = f32(s->owner_counter) / f32(R);
        s->depth = 0.008f;
        s->angle = 0;
    }
    if (--s->owner_counter < 1) {
        // Counterpart of the preload in screen_game_over_letter, which is also made for Japanese
        // alone.
        if (banner_language() == 5) font_cache_release(FONT_ASC_72x64);
        *status = 0;
    }
}

void game_over_label_main(u8* status, sprite* s) {
    const s32 R = rate();
    s32& speed = s->owner.words[0];
    // Thirty steps at speeds -30 to -1 add up to -465, bringing the tag from 785 to 320 with its
    // speed at 0. It rests R ticks, then falls at 0, 2, 4 and so on over the last 30.
    if (s->owner_counter > R + 30) {
        s->x += f32(speed);
        ++speed;
    } else if (s->owner_counter < 31) {
        s->y += f32(speed);
        speed += 2;
    }
    if (--s->owner_counter < 1) *status = 0;
}

} // namespace

const game_over_letter* banner_game_over_letters(s32 lang) {
    switch (lang) {
    case 2:
        return french;
    case 3:
        return spanish;
    case 4:
        return italian;
    case 5:
        return japanese;
    // German has no table of its own and shares the English one, as does any language out of
    // range.
    default:
        return english;
    }
}

bool screen_continue_items_hidden() {
    return mode.game_kind == GAME_KIND_CHALLENGE && mode.player_count == 1 &&
           !(screen_unlock_message_hook && screen_unlock_message_hook());
}

void screen_continue_item_dress(sprite* s, s32 yes) {
    s->x = yes ? 160.0f : 480.0f;
    s->y = 260.0f;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    // Must be set before continue_item_colour, which reads it to choose the colour.
    s->owner.words[0] = yes;
    s->flags |= SPRQ_SQUEEZE;
    s->squeeze_x = s16(s->x);
    continue_item_colour(s);
    sprite_set_text(s,
                    yes ? screen_yes_text[banner_language()] : screen_no_text[banner_language()]);
}

void screen_continue_item_offer_look(sprite* s) {
    continue_item_colour(s);
    if (s->owner.words[0] != mode.cursor) {
        continue_item_half(s);
        return;
    }
    // A triangle wave over 60 frames. Dividing by 59 brings both the first and last frame to 0,
    // and the peak is 58/59, a grey of 250.
    f32 f = 2.0f * f32((frame_counter + 36) % 60) / 59.0f;
    if (f > 1.0f) f = 2.0f - f;
    const u8 g = u8(std::clamp(255.0f * f, 0.0f, 255.0f));
    s->add_r = s->add_g = s->add_b = g;
}

void screen_1up(s32 duration) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = SCREEN_ID_1UP;
    s->x = 320;
    s->y = 300;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->alpha = 0.0f;
    // Thirty more than the duration in the owner word, which makes the elapsed time start at -30
    // and gives the wait.
    s->owner_counter = s16(duration + 30);
    s->owner.words[0] = duration;
    s->main = one_up_main;
    sprite_set_text(s, "1UP");
}

void screen_continue() {
    const s32 lang = banner_language();
    if (sprite* s = screen_text_sprite(320, 50, FONT_ASC_72x64, 255, 200, 0)) {
        s->scale_x = lang == 2 ? 0.9f : 1.0f;
        s->flags |= SPRQ_SQUEEZE;
        s->squeeze_x = 320;
        s->main = continue_title_main;
        sprite_set_text(s, banner_continue_text[lang]);
    }
    if (sprite* s = screen_text_sprite(490, 90, FONT_ASC_24x24, 255, 200, 0)) {
        s->depth = 0.1f;
        s->flags |= TEXT_PROPORTIONAL | TEXT_OUTLINE;
        s->outline_alpha = 1.0f;
        s->shadow_colour = 0;
        s->main = continue_count_main;
        // Run once by hand to fill in the text; the step ignores its status pointer, so null will
        // do. It also raises the alpha, hence the reset after it.
        continue_count_main(nullptr, s);
        s->alpha = 0.0f;
    }
    // With players taking turns, whose offer it is: the player's tag,
    // between the word and the choice, fading in with them.
    if (mode.game_kind == GAME_KIND_CHALLENGE && mode.player_count >= 2) {
        if (sprite* s = sprite_alloc()) {
            s->x = CONTINUE_TAG_X;
            s->y = CONTINUE_TAG_Y;
            banner_player_tag(s);
            s->flags |= SPRQ_SQUEEZE;
            s->squeeze_x = 320;
            s->main = continue_tag_main;
            s->alpha = 0.0f;
        }
    }
    for (s32 yes = 1; yes >= 0; --yes) {
        sprite* s = sprite_alloc();
        // A failed allocation skips this word but still tries the other.
        if (!s) continue;
        screen_continue_item_dress(s, yes);
        s->owner_counter = 0;
        s->main = continue_item_main;
        continue_item_main(nullptr, s);
        s->alpha = 0.0f;
    }
}

sprite* screen_game_over_letter(s32 timer, f32 x, f32 y, s32 start, const char* letter) {
    const s32 lang = banner_language();
    if (lang == 5) font_cache_preload(FONT_ASC_72x64, letter);
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->x = x;
    s->y = y;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->r = 255;
    s->g = 0;
    s->b = 32;
    s->depth = 0.008f;
    s->owner_counter = s16(timer);
    s->owner.words[0] = timer;
    s->owner.words[1] = start;
    s->owner.words[2] = -256;
    s->flags = SPRQ_SQUEEZE;
    s->squeeze_x = 320;
    // The narrow tables space letters 43 units apart, which fits a 72-unit cell at 0.6; the others
    // use the full 72.
    const bool narrow = lang == 2 || lang == 3 || lang == 4;
    s->scale_x = narrow ? 0.6f : 1.0f;
    s->scale_y = narrow ? 0.8f : 1.0f;
    s->main = game_over_letter_main;
    sprite_set_text(s, letter);
    return s;
}

void screen_game_over(s32 delay) {
    const s32 R = rate();
    for (const game_over_letter* l = banner_game_over_letters(banner_language()); l->letter; ++l)
        screen_game_over_letter(delay * R / 60, f32(l->x), 240, l->start * R / 60, l->letter);
    if (mode.game_kind != GAME_KIND_CHALLENGE || mode.player_count < 2) return;
    sprite* s = sprite_alloc();
    if (!s) return;
    s->x = 785;
    s->y = 310;
    banner_player_tag(s);
    s->depth = 0.008f;
    // This word is the tag's speed, not a duration, so banner_elapsed has no meaning for this
    // sprite.
    s->owner.words[0] = -30;
    s->owner_counter = s16(R + 60);
    s->flags = SPRQ_SQUEEZE;
    s->squeeze_x = 320;
    s->main = game_over_label_main;
}
