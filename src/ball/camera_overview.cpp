// Stand-ins for the overview, fly-in and orbit cameras: until they are built these modes leave the
// camera where it is.
#include "ball/camera_modes.h"

void camera_mode_fly_in_init(camera*, ball*) {}
void camera_mode_fly_in(camera*, ball*) {}
void camera_mode_orbit_init(camera*, ball*) {}
void camera_mode_orbit(camera*, ball*) {}
void camera_mode_fly_in_fixed(camera*, ball*) {}
void camera_mode_overview3_init(camera*, ball*) {}
void camera_mode_overview3(camera*, ball*) {}
void camera_mode_below_init(camera*, ball*) {}
void camera_mode_below(camera*, ball*) {}
void camera_mode_tour_init(camera*, ball*) {}
void camera_mode_tour(camera*, ball*) {}
void camera_mode_close_orbit_init(camera*, ball*) {}
void camera_mode_close_orbit(camera*, ball*) {}
void camera_mode_stage_overview_init(camera*, ball*) {}
void camera_mode_stage_overview(camera*, ball*) {}
