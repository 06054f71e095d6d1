// The ball drawing and line-up parts of the world draw.
#pragma once

void hooks_ball_install();
