// The options' points screen: the play points held and what they buy.
#pragma once

// SMD_OPTION_POINT_INIT.
void option_point_init();
// SMD_OPTION_POINT_MAIN; on leaving it asks for SMD_OPTION_SELECT_INIT.
void option_point_main();
// Called by the module's draw while the sub-mode is a points one.
void option_point_draw();
