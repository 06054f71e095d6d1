// The debug cursor: the MOUSE event.
#pragma once

void mouse_init();
void mouse_main();
