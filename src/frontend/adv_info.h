// The controls-description screen of the attract mode (SMD_ADV_INFO_INIT and SMD_ADV_INFO_MAIN).
#pragma once

void adv_info_init();
void adv_info_main();
