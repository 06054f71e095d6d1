// Drawing the captured picture.
#pragma once
#include "platform/types.h"

void capture_draw();
