// Stand-ins for the goal cameras: until they are built these modes leave the
// camera where it is.
#include "ball/camera_modes.h"

void camera_mode_goal_drift_init(camera*, ball*) {}
void camera_mode_goal_drift(camera*, ball*) {}
void camera_mode_goal_choice(camera*, ball*) {}
void camera_mode_goal_shot(camera*, ball*) {}
void camera_mode_goal_approach(camera*, ball*) {}
void camera_mode_goal_side(camera*, ball*) {}
void camera_mode_goal_random(camera*, ball*) {}
void camera_mode_goal_follow_init(camera*, ball*) {}
void camera_mode_goal_follow(camera*, ball*) {}
