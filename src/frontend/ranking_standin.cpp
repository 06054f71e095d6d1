// Kept until the rankings store lands: the ranking regions of the image stay as loaded.
#include "frontend/ranking.h"

void ranking_load() {}
void ranking_save() {}
