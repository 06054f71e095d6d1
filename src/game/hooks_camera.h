// What the goal, replay and scripted cameras read from the subsystems above
// them.
#pragma once

void hooks_camera_install();
