// The viewport and scissor over the whole frame.
#pragma once

void viewport_full_screen();
