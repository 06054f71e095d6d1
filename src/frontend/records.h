// Records, rankings and settings kept across games.
#pragma once
#include "platform/types.h"

void ranking_reset_scores();
void ranking_init();
void story_progress_clear();
void otakara_init();
void settings_init();
void preview_capture();
