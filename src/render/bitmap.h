// Bitmap groups: the 2-D pictures of the screens.
#pragma once

// Releases groups 1 to 25; group 0 stays.
void bitmap_free_all_groups();
void bitmap_init();
void bitmap_draw_all();
