/*
 * Builds the default lens, then lets an installed hook overwrite its fields.
 */
#include "render/view_lens.h"

void (*view_lens_hook)(view_lens* out);

view_lens view_lens_current() {
    // tan(30 degrees)
    view_lens lens{0.57735026f, 1.7320508f, 4.0f / 3.0f, 0.0f, 0.0f};
    if (view_lens_hook) view_lens_hook(&lens);
    return lens;
}
