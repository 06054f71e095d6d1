// The screens' hooks: the minimap's draw and scale, the debug cursor's draw
// and the pause menu's how-to screen.
#pragma once

void hooks_screens_install();
