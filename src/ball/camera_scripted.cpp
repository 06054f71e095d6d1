// Stand-ins for the scripted, fixed and test cameras: until they are built these modes leave the
// camera where it is.
#include "ball/camera_modes.h"

void camera_mode_test(camera*, ball*) {}
void camera_mode_hold(camera*, ball*) {}
void camera_mode_second_start_init(camera*, ball*) {}
void camera_mode_second_start(camera*, ball*) {}
void camera_mode_logo_init(camera*, ball*) {}
void camera_mode_demo_init(camera*, ball*) {}
void camera_mode_demo(camera*, ball*) {}
void camera_mode_ape_script_init(camera*, ball*) {}
void camera_mode_ape_script(camera*, ball*) {}
void camera_mode_circle_init(camera*, ball*) {}
void camera_mode_circle(camera*, ball*) {}
void camera_mode_fixed_far(camera*, ball*) {}
void camera_mode_no_tilt_reset(camera*, ball*) {}
void camera_mode_front_init(camera*, ball*) {}
void camera_mode_front(camera*, ball*) {}
void camera_mode_aim_only(camera*, ball*) {}
void camera_mode_fixed_near(camera*, ball*) {}
void camera_mode_down(camera*, ball*) {}
void camera_mode_lineup_init(camera*, ball*) {}
void camera_mode_lineup(camera*, ball*) {}
void camera_mode_preview_init(camera*, ball*) {}
void camera_mode_preview(camera*, ball*) {}
void camera_mode_author_init(camera*, ball*) {}
void camera_mode_author(camera*, ball*) {}
void camera_mode_fixed_raised(camera*, ball*) {}
