#pragma once

// Wires the backgrounds into the world draw, the banana pick-up, the menus'
// stage load and the stage objects.
void hooks_background_install();
