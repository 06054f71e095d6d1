// Stand-ins for the replay cameras: until they are built these modes leave the
// camera where it is.
#include "ball/camera_modes.h"

void camera_mode_replay_far_init(camera*, ball*) {}
void camera_mode_replay_near_init(camera*, ball*) {}
void camera_mode_replay_shot(camera*, ball*) {}
void camera_mode_replay_director(camera*, ball*) {}
void camera_mode_replay_director_shot(camera*, ball*) {}
void camera_mode_replay_travel_init(camera*, ball*) {}
void camera_mode_replay_travel(camera*, ball*) {}
void camera_mode_replay_ride_init(camera*, ball*) {}
void camera_mode_replay_ride(camera*, ball*) {}
