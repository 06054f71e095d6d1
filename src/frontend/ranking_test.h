// The RANKING test screen of the party-game mode (SMD_MINI_RANKING_INIT and SMD_MINI_RANKING_MAIN).
#pragma once

void ranking_test_init();
void ranking_test_main();
