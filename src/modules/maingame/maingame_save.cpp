// The save at a game's end: what the player earned (records, unlocks, played
// floors) goes to the card as soon as the game is over.
#include "modules/maingame/maingame.h"
#include "modules/shell/end_save.h"

bool maingame_end_save() {
    // A story left (Exit game, a game over) keeps the points its floors won.
    if (!maingame.end_saving) maingame_story_points_keep();
    // Whatever way the game ended, what it earned goes into this save.
    maingame_earned_settle();
    return module_end_save(&maingame.end_saving);
}
