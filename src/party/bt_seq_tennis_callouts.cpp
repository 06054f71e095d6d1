// Tennis call-outs and cards: a banner passing through (4), banners that
// burst apart (5-9) or gather from the corners (10, 11), the match card
// (16-18), the side call-outs (19-22), a fixed mark (23), a title with echo
// lines (26) and a title with two words that opens and folds away (27, 28).
#include "core/os/language.h"
#include "party/bt_seq_steps.h"
#include "party/bt_seq_tennis.h"
#include "render/bitmap.h"

namespace {

// 800 at t = 160, 440 at t = 80 and 320, the middle, at t = 0.
f32 in_from_right(s32 t) {
    return 320.0f + 0.01875f * f32(t * t);
}

// --- Step 4: a banner passing through ---------------------------------------------

void step_pass_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc_front(1)) return;
    bt_seq_show(s, bt_seq_slot(s, 0), 51);
    // Waits off the right edge until the first frame places it.
    bt_seq_set_pos(bt_seq_slot(s, 0), 1320.0f, 240.0f);
    s.current_timer = 160;
}

bool step_pass_frame(bt_seq_state_t& s) {
    // Lengths of phases 1 to 3; phase 0 uses the 160 set by the start.
    static const s32 lengths[] = {80, 80, 160};
    const s32 t = s.current_timer;
    sprite* b = bt_seq_slot(s, 0);
    switch (s.current_phase) {
    case 0:
        bt_seq_set_pos_sq(b, in_from_right(t), 240.0f);
        break;
    case 1:
        bt_seq_flash_up(b, t);
        break;
    case 2:
        bt_seq_flash_down(b, t);
        break;
    default: {
        // Mirrors the way in: slow at first, then faster, from 320 to -160 at t = 0.
        const f32 r = f32(160 - t);
        bt_seq_set_pos_sq(b, 320.0f - 0.01875f * r * r, 240.0f);
        if (t == 0) {
            bt_seq_slots_free(0, 1);
            return false;
        }
    }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 3);
}

// --- Steps 5-11: four copies of a banner ------------------------------------------

f32 corner_h(s32 k) {
    return k < 2 ? -1.0f : 1.0f;
}

// Together with corner_h, index 0 is upper left, 1 lower left, 2 upper right and 3 lower right.
f32 corner_v(s32 k) {
    return k == 0 || k == 2 ? -1.0f : 1.0f;
}

// Common start of steps 5-11. If the slots cannot be had, it returns before the timer is set.
void four_copies(bt_seq_state_t& s, s32 picture, f32 depth) {
    if (!bt_seq_alloc_front(4)) return;
    for (s32 k = 0; k < 4; ++k) {
        bt_seq_show(s, bt_seq_slot(s, k), picture);
        bt_seq_set_pos(bt_seq_slot(s, k), 1320.0f, 240.0f);
        bt_seq_set_depth(bt_seq_slot(s, k), depth);
    }
    s.current_timer = 160;
}

void step_burst_start(bt_seq_state_t& s) {
    static const s32 pictures[5] = {50, 49, 31, 30, 48};
    // The index holds because install binds this start to steps 5-9 alone.
    four_copies(s, pictures[s.current_step - 5], 1.1f);
}

bool step_burst_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 160};
    const s32 t = s.current_timer;
    for (s32 k = 0; k < 4; ++k) {
        sprite* sp = bt_seq_slot(s, k);
        if (s.current_phase == 0) {
            // The four copies move as one and lie exactly on each other, so they look like a
            // single banner until phase 2 pulls them apart. Phase 1 has no branch here: the banner
            // stands still for 80 units.
            bt_seq_set_pos_sq(sp, in_from_right(t), 240.0f);
        } else if (s.current_phase == 2) {
            // d grows from 0 to 1024, which carries each copy 320 sideways and 300 up or down;
            // halfway, at t = 80, it is 256 and the copies are 80 and 75 away.
            const f32 d = f32((160 - t) * (160 - t)) / 25.0f;
            bt_seq_set_pos_sq(sp, 320.0f + 0.3125f * d * corner_h(k), 240.0f + 0.29296875f * d * corner_v(k));
            // Fades from 1 at t = 160 to 0.2 at t = 0.
            bt_seq_set_alpha(sp, 0.2f + 3.1249998e-5f * f32(t * t));
        }
    }
    if (t > 0) return true;
    if (s.current_phase == 2) {
        bt_seq_slots_free(0, 4);
        return false;
    }
    return bt_seq_next_phase(s, lengths, 2);
}

void step_gather_start(bt_seq_state_t& s) {
    four_copies(s, s.current_step == 10 ? 73 : 60, 0.2f);
}

bool step_gather_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 160};
    const s32 t = s.current_timer;
    for (s32 k = 0; k < 4; ++k) {
        sprite* sp = bt_seq_slot(s, k);
        switch (s.current_phase) {
        case 0: {
            // The burst played backwards: d falls from 1 to 0, so the copies start 320 and 300
            // away from the middle and meet there, while alpha rises from 0.2 to 1. Once they
            // coincide, flashing the four alike reads as one banner.
            const f32 d = f32(t * t) / 25600.0f;
            bt_seq_set_pos_sq(sp, 320.0f + 320.0f * d * corner_h(k), 240.0f + 300.0f * d * corner_v(k));
            bt_seq_set_alpha(sp, 0.2f + 3.1249998e-5f * f32((160 - t) * (160 - t)));
            break;
        }
        case 1:
            bt_seq_flash_up(sp, t);
            break;
        case 2:
            bt_seq_flash_down(sp, t);
            break;
        // Phase 3 leaves the joined banner standing for its 160 units before the slots are freed.
        default:
            break;
        }
    }
    if (t > 0) return true;
    if (s.current_phase == 3) {
        bt_seq_slots_free(0, 4);
        return false;
    }
    return bt_seq_next_phase(s, lengths, 3);
}

// --- Steps 16-18: the match card --------------------------------------------------

s32 card_sprites(const bt_seq_state_t& s, s32 step) {
    // A title plus a plate and a name for each player shown; step 18 adds a second title picture.
    // That makes at most 6, which just fills the front slots 0-5.
    return (s.players == 4 ? 5 : 3) + (step == 18 ? 1 : 0);
}

// First slot of the plate and name pairs: step 18's second title picture takes slot 1, pushing
// them to 2.
s32 card_pairs_from(s32 step) {
    return step == 18 ? 2 : 1;
}

void step_card_start(bt_seq_state_t& s) {
    const s32 step = s.current_step;
    // Clears the side call-out, which lives outside the front slots and would otherwise stay
    // beside the card.
    bt_seq_slots_free(134, 2);
    const s32 n = card_sprites(s, step);
    if (!bt_seq_alloc_front(n)) return;
    bt_seq_show(s, bt_seq_slot(s, 0), step == 16 ? 4 : 12);
    bt_seq_set_pos(bt_seq_slot(s, 0), 320.0f, -256.0f);
    if (step == 18) {
        bt_seq_show(s, bt_seq_slot(s, 1), 6);
        bt_seq_set_pos(bt_seq_slot(s, 1), 320.0f, -256.0f);
    }
    static const s32 names[5] = {5, 26, 8, 13, 24};
    const s32 pairs = s.players == 4 ? 2 : 1;
    for (s32 k = 0; k < pairs; ++k) {
        // side_flag picks the first pair, players 0 and 1; otherwise players 2 and 3. With two
        // players this comes to player 0 or 2.
        const s32 q = s.side_flag ? k : k + 2;
        sprite* plate = bt_seq_slot(s, card_pairs_from(step) + 2 * k);
        sprite* name = bt_seq_slot(s, card_pairs_from(step) + 2 * k + 1);
        bt_seq_show(s, plate, bt_seq_tennis_plate(s, q));
        // Plate and name get the same position, here and in the frame step; the different
        // alignments place them on either side of that point.
        bt_seq_set_align(plate, 7);
        const s32 c = s.characters[q];
        bt_seq_show(s, name, c >= 0 && c <= 4 ? names[c] : -1);
        bt_seq_set_align(name, 1);
        bt_seq_set_pos(plate, 320.0f, -256.0f);
        bt_seq_set_pos(name, 320.0f, -256.0f);
    }
    s.current_timer = 120;
}

bool step_card_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 640};
    const s32 t = s.current_timer;
    const s32 step = s.current_step;
    const s32 n = card_sprites(s, step);
    switch (s.current_phase) {
    case 0: {
        // e shrinks from 128 to 0. The title comes from the upper right and the names from the
        // lower left: in step 16 the title moves from (448, -64) to (320, 64).
        const f32 e = 0.008888889f * f32(t * t);
        if (step == 18) {
            bt_seq_set_pos(bt_seq_slot(s, 0), 288.0f + e, 60.0f - e);
            bt_seq_set_pos(bt_seq_slot(s, 1), 416.0f + e, 120.0f - e);
        } else {
            bt_seq_set_pos(bt_seq_slot(s, 0), 320.0f + e, 64.0f - e);
        }
        // Japanese sets the point where plate and name meet 40 further right.
        const f32 x = (language_index == BT_LANG_JA ? 264.0f : 224.0f) - e;
        const s32 from = card_pairs_from(step);
        if (s.players == 4) {
            for (s32 k = 0; k < 2; ++k) {
                // Two lines, 26 above and 26 below the single line's 400.
                const f32 y = (k == 0 ? 374.0f : 426.0f) + e;
                bt_seq_set_pos(bt_seq_slot(s, from + 2 * k), x, y);
                bt_seq_set_pos(bt_seq_slot(s, from + 2 * k + 1), x, y);
            }
        } else {
            bt_seq_set_pos(bt_seq_slot(s, from), x, 400.0f + e);
            bt_seq_set_pos(bt_seq_slot(s, from + 1), x, 400.0f + e);
        }
        break;
    }
    case 1:
        for (s32 i = 0; i < n; ++i)
            bt_seq_flash_up(bt_seq_slot(s, i), t);
        break;
    default: {
        // The flash goes down in the first 80 units and the card then holds.
        const f32 q = t >= 560 ? f32(t - 560) / 80.0f : 0.0f;
        for (s32 i = 0; i < n; ++i)
            bt_seq_flash(bt_seq_slot(s, i), q);
        // The slots are not freed, so the card stays on show after the step ends, until the next
        // call to bt_seq_alloc_front clears them.
        if (t == 0) return false;
    }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 2);
}

// --- Steps 19-22: the side call-out -----------------------------------------------

void step_side_start(bt_seq_state_t& s) {
    // Slots 134 and 135 lie apart from the front slots, so a side call-out does not disturb a
    // banner or card there.
    if (!bt_seq_alloc(134, 2)) return;
    static const s32 pictures[4] = {96, 98, 97, 95};
    sprite* back = bt_seq_slot(s, 134);
    sprite* word = bt_seq_slot(s, 135);
    bt_seq_show(s, back, 59);
    bt_seq_set_depth(back, 0.4f);
    bt_seq_set_pos(back, -256.0f, 410.0f);
    bt_seq_show(s, word, pictures[s.current_step - 19]);
    bt_seq_set_depth(word, 0.3f);
    // The height of the word on its backing depends on the language: 410 for French, 428 for
    // Spanish and Italian, 394 for the rest.
    const f32 y = language_index == BT_LANG_FR ? 410.0f
                  : language_index == BT_LANG_ES || language_index == BT_LANG_IT ? 428.0f
                                                                           : 394.0f;
    bt_seq_set_pos(word, -256.0f, y);
    // A fixed squeeze centre near the side the call-out belongs to. The frame step therefore
    // writes x directly and leaves this centre alone.
    const s32 centre = s.side_flag ? 96 : 544;
    bt_seq_set_squeeze(back, centre);
    bt_seq_set_squeeze(word, centre);
    s.current_timer = 80;
}

bool step_side_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 480};
    const s32 t = s.current_timer;
    sprite* back = bt_seq_slot(s, 134);
    sprite* word = bt_seq_slot(s, 135);
    switch (s.current_phase) {
    case 0: {
        // Starts 224 units outside the resting place: from -112 to 112 with side_flag, from 752 to
        // 528 without.
        const f32 d = 0.035f * f32(t * t);
        const f32 x = s.side_flag ? 112.0f - d : 528.0f + d;
        f32 shift = 0.0f;
        // Relies on the order of the BT_LANG values, German to Italian. The 4 cancels the offset
        // below, so those words sit right at x; English ends up 4 left of it, and Japanese in step
        // 22 ends up 4 right.
        if (language_index >= BT_LANG_DE && language_index <= BT_LANG_IT) shift = 4.0f;
        if (language_index == BT_LANG_JA) shift = s.current_step == 22 ? 8.0f : 4.0f;
        if (back) back->x = x;
        if (word) word->x = x - 4.0f + shift;
        break;
    }
    case 1:
        bt_seq_flash_up(back, t);
        bt_seq_flash_up(word, t);
        break;
    case 2:
        bt_seq_flash_down(back, t);
        bt_seq_flash_down(word, t);
        break;
    // Phase 3 holds the finished call-out for 480 units, then gives its slots back.
    default:
        if (t == 0) {
            bt_seq_slots_free(134, 2);
            return false;
        }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 3);
}

// --- Step 23: the fixed mark ------------------------------------------------------

void step_mark_start(bt_seq_state_t& s) {
    // A still picture with no timer and no frame work. It remains in slot 0 until a later front
    // allocation replaces it.
    if (!bt_seq_alloc_front(1)) return;
    bt_seq_show(s, bt_seq_slot(s, 0), 101);
    bt_seq_set_pos(bt_seq_slot(s, 0), 484.0f, 436.0f);
    bt_seq_set_squeeze(bt_seq_slot(s, 0), 544);
}

// --- Step 26: a title with echo lines --------------------------------------------

f32 echo(s32 n) {
    // Wraps n into 1-16, adding 16 so that a negative n would wrap too. The distance then runs
    // from 1.25 at n = 0 to 320 at n = 15, and starts again at n = 16.
    const s32 m = ((n % 16) + 16) % 16 + 1;
    return 1.25f * f32(m * m);
}

void echo_place(bt_seq_state_t& s, f32 near, f32 far) {
    bt_seq_set_pos(bt_seq_slot(s, 1), 320.0f, 240.0f - near);
    bt_seq_set_pos(bt_seq_slot(s, 2), 320.0f, 240.0f + near);
    bt_seq_set_pos(bt_seq_slot(s, 3), 320.0f, 240.0f - far);
    bt_seq_set_pos(bt_seq_slot(s, 4), 320.0f, 240.0f + far);
}

void step_echo_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc_front(5)) return;
    for (s32 i = 0; i < 5; ++i) {
        sprite* sp = bt_seq_slot(s, i);
        bt_seq_show(s, sp, 74);
        bt_seq_set_pos(sp, 320.0f, i == 0 ? 240.0f : -256.0f);
        // The title starts invisible and the four lines stay faint at 0.125 throughout.
        bt_seq_set_alpha(sp, i == 0 ? 0.0f : 0.125f);
    }
    bt_seq_set_depth(bt_seq_slot(s, 0), 0.2f);
    s.current_timer = 160;
}

bool step_echo_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {480, 160};
    const s32 t = s.current_timer;
    // h counts from 32 down to 0, two rounds of the 16-step echo curve.
    const s32 h = t / 5;
    if (s.current_phase == 0) {
        // The integer division makes the title appear in steps: 0, 0.25, 0.5, 0.75 and 1, one for
        // each 8 counts of h.
        bt_seq_set_alpha(bt_seq_slot(s, 0), f32((32 - h) / 8) / 4.0f);
        // As h falls, the lines run in towards the title. The second pair is 8 counts, half a
        // round, away from the first; below h = 8 it is parked at 640, so it does not begin
        // another run. At h = 0, echo(15) gives 320 and the first pair is out of sight too.
        echo_place(s, echo(h + 15), h >= 8 ? echo(h + 23) : 640.0f);
    } else if (s.current_phase == 2) {
        bt_seq_set_alpha(bt_seq_slot(s, 0), f32(h / 8) / 4.0f);
        // Here h is subtracted, so the lines run outwards while the title fades in the same steps.
        // Phase 1, without a branch, holds the title between the two.
        echo_place(s, echo(46 - h), h >= 8 ? echo(54 - h) : 640.0f);
        if (t == 0) {
            bt_seq_slots_free(0, 5);
            return false;
        }
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 2);
}

// --- Steps 27 and 28: a title and two words ---------------------------------------

// The two words stand at their places when those keep them apart; longer
// words (French "DEMI-FINALE" beside "PARTEZ !") share the line evenly about
// the middle with a gap between them.
constexpr f32 WORDS_GAP = 24.0f;

void words_spread(s32 first, f32* x1, f32* x2) {
    const f32 w1 = f32(bitmap_width(u32(BMP_TENNIS) << 8 | u32(first)));
    const f32 w2 = f32(bitmap_width(u32(BMP_TENNIS) << 8 | 90u));
    // Compares the gap between the first word's right edge and the second's left edge. With widths
    // 240 and 120 at 190 and 390 the gap is 20, so the words move: the line of 384 starts at 128
    // and the centres become 248 and 452.
    if (*x2 - w2 / 2 - (*x1 + w1 / 2) >= WORDS_GAP) return;
    const f32 left = 320.0f - (w1 + WORDS_GAP + w2) / 2;
    *x1 = left + w1 / 2;
    *x2 = left + w1 + WORDS_GAP + w2 / 2;
}

void step_words_start(bt_seq_state_t& s) {
    if (!bt_seq_alloc_front(4)) return;
    const s32 pi = s.picture_index;
    const s32 lang = language_index;
    const bool fr = lang == BT_LANG_FR;
    sprite* title = bt_seq_slot(s, 0);
    bt_seq_show(s, title, 93);
    bt_seq_set_pos(title, 320.0f, 208.0f);
    // Height 0 keeps the title and words unseen until phase 1 opens them.
    bt_seq_set_scale(title, 1.0f, 0.0f);
    bt_seq_set_align(title, 5);
    static const s32 words[4] = {89, 91, 92, 88};
    sprite* first = bt_seq_slot(s, 1);
    bt_seq_show(s, first, pi >= 0 && pi <= 3 ? words[pi] : -1);
    bt_seq_set_align(first, 3);
    bt_seq_set_scale(first, 1.0f, 0.0f);
    f32 x1 = fr ? 190.0f : 208.0f, x2 = fr ? 390.0f : 448.0f, y2 = 212.0f;
    if (pi == 3) {
        // The champion stands alone: the starting word belongs to the rounds.
        x1 = 320.0f;
        x2 = 320.0f;
        // Puts the second word far below the screen instead of leaving its slot empty, so steps 27
        // and 28 can treat it like the others.
        y2 = 999.0f;
    } else {
        // An index outside the table hides the first word, but a valid entry is still needed to
        // measure.
        words_spread(s32(words[pi >= 0 && pi <= 3 ? pi : 0]), &x1, &x2);
    }
    bt_seq_set_pos(first, x1, 212.0f);
    sprite* second = bt_seq_slot(s, 2);
    bt_seq_show(s, second, 90);
    bt_seq_set_align(second, 3);
    bt_seq_set_scale(second, 1.0f, 0.0f);
    bt_seq_set_pos(second, x2, y2);
    sprite* band = bt_seq_slot(s, 3);
    bt_seq_show(s, band, 102);
    bt_seq_set_align(band, 7);
    bt_seq_set_scale(band, 0.0f, 0.5f);
    bt_seq_set_pos(band, 640.0f, 210.0f);
    s.current_timer = 40;
}

bool step_words_frame(bt_seq_state_t& s) {
    static const s32 lengths[] = {80, 80, 80};
    const s32 t = s.current_timer;
    sprite* title = bt_seq_slot(s, 0);
    sprite* band = bt_seq_slot(s, 3);
    switch (s.current_phase) {
    case 0:
        // The band grows from its right end at x 640 to a scale of 80.
        if (band) band->scale_x = 2.0f * f32(40 - t);
        break;
    case 1: {
        // g opens from 0 to 1, slowly at first: 0.25 at t = 40. Height and shown share of the
        // picture grow together, so the title and words are uncovered rather than stretched. The
        // title shows its top part first and the words their bottom part, while the band thins to
        // nothing.
        const f32 g = f32((80 - t) * (80 - t)) / 6400.0f;
        if (title) {
            title->scale_y = g;
            title->v_bottom = g;
        }
        for (s32 i = 1; i <= 2; ++i)
            if (sprite* w = bt_seq_slot(s, i)) {
                w->scale_y = g;
                w->v_top = 1.0f - g;
            }
        if (band) band->scale_y = 0.5f * (1.0f - g);
        break;
    }
    case 2:
        // The words brighten to full add colour here and fall back to 0 in phase 3; the title
        // keeps its own colours.
        bt_seq_set_add(bt_seq_slot(s, 1), s32(255.0f * (1.0f - f32(t) / 80.0f)));
        bt_seq_set_add(bt_seq_slot(s, 2), s32(255.0f * (1.0f - f32(t) / 80.0f)));
        break;
    default:
        bt_seq_set_add(bt_seq_slot(s, 1), s32(255.0f * f32(t) / 80.0f));
        bt_seq_set_add(bt_seq_slot(s, 2), s32(255.0f * f32(t) / 80.0f));
        // The sprites stay for step 28, which folds them away and frees them.
        if (t == 0) return false;
    }
    if (t > 0) return true;
    return bt_seq_next_phase(s, lengths, 3);
}

// Works on what step 27 left in the slots. Alignment and y change together, 208 to 184 for the
// title and 212 to 272 for the words, so each is now held by its opposite edge. The shifts are
// relative and must be applied once.
void step_fold_start(bt_seq_state_t& s) {
    if (sprite* title = bt_seq_slot(s, 0)) {
        title->align = 3;
        title->y -= 24.0f;
    }
    for (s32 i = 1; i <= 2; ++i)
        if (sprite* w = bt_seq_slot(s, i)) {
            w->align = 5;
            w->y += 60.0f;
        }
    s.current_timer = 80;
}

bool step_fold_frame(bt_seq_state_t& s) {
    const s32 t = s.current_timer;
    // g closes from 1 to 0. The title loses its top part and the words their bottom part, again
    // cut by the same share as the height so that nothing is squashed.
    const f32 g = f32(t * t) / 6400.0f;
    if (sprite* title = bt_seq_slot(s, 0)) {
        title->v_top = 1.0f - g;
        title->scale_y = g;
    }
    for (s32 i = 1; i <= 2; ++i)
        if (sprite* w = bt_seq_slot(s, i)) {
            w->scale_y = g;
            w->v_bottom = g;
        }
    if (t > 0) return true;
    // Frees the band in slot 3 as well, though it has had no height since step 27's phase 1.
    bt_seq_slots_free(0, 4);
    return false;
}

} // namespace

void bt_seq_tennis_callouts_install() {
    bt_seq_steps_a[4] = {step_pass_start, step_pass_frame};
    // Steps that share functions tell themselves apart by current_step, which selects their
    // pictures; a step added to a range also needs an entry in the matching table.
    for (s32 step = 5; step <= 9; ++step)
        bt_seq_steps_a[step] = {step_burst_start, step_burst_frame};
    bt_seq_steps_a[10] = {step_gather_start, step_gather_frame};
    bt_seq_steps_a[11] = {step_gather_start, step_gather_frame};
    for (s32 step = 16; step <= 18; ++step)
        bt_seq_steps_a[step] = {step_card_start, step_card_frame};
    for (s32 step = 19; step <= 22; ++step)
        bt_seq_steps_a[step] = {step_side_start, step_side_frame};
    bt_seq_steps_a[23] = {step_mark_start, nullptr};
    bt_seq_steps_a[26] = {step_echo_start, step_echo_frame};
    bt_seq_steps_a[27] = {step_words_start, step_words_frame};
    bt_seq_steps_a[28] = {step_fold_start, step_fold_frame};
}
