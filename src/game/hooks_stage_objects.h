// The stage objects' and items' reach outside the stage: filled once by
// game_hooks_install().
#pragma once

void hooks_stage_objects_install();
