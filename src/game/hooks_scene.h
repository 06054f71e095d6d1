#pragma once

// The cut-scene side's draw entry and the author services of the attract mode.
void hooks_scene_install();
