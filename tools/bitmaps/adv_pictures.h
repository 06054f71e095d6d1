// The attract group's pictures on the demo disc: the two logos of the logo
// sequence, the left-stick prompt and the title picture in its normal and
// wide forms, drawn by our own code.
#pragma once
#include "platform/types.h"

#include <vector>

// Pictures of group 2 by index.
enum : u32 {
    ADV_PIC_PLATE = 0,
    ADV_PIC_LOGO_PLUS = 1, // 256 x 64: the maker's mark
    ADV_PIC_ICON = 2,
    ADV_PIC_STICK = 3, // 96 x 96: the left stick with its arrows
    ADV_PIC_ARROW = 4,
    ADV_PIC_LOGO = 5,       // 384 x 192: the publisher's plate
    ADV_PIC_TITLE = 6,      // 512 x 256
    ADV_PIC_TITLE_WIDE = 7, // 384 x 256: the same narrowed for the wide screen
    ADV_PIC_COUNT = 8,
};

std::vector<u8> adv_group_tpl();
