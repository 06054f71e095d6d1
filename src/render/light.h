// Lights and light groups.
#pragma once
#include "platform/types.h"

void light_init();
