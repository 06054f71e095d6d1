// The cut-scene movie step of the frame.
#pragma once
#include "platform/types.h"

void movie_frame_update();
