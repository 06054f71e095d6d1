// Stage fog and stage names.
#pragma once
#include "platform/types.h"

void stage_fog_select();
