// The captured screen: the request for a capture at the end of the frame,
// and the draw of the captured picture over the whole screen.
#pragma once
#include "platform/types.h"

struct texture_object;

struct capture_request_record {
    u8 pending;
    void* buffer;
    s16 x, y;          // rounded down to even numbers
    s16 width, height; // rounded up to even numbers
    u32 flag;
};
extern capture_request_record capture_req;

void capture_request(void* buffer, s32 x, s32 y, s32 width, s32 height, u32 flag);
void capture_draw();
// A texture drawn over the whole view with colour register 0 set to colour
// (its alpha the blend's): the frame's captured picture laid back.
void capture_draw_full_view(texture_object* tex, u32 colour);
// The state for such a picture, in the view's own pixels (an orthographic
// view of the whole frame buffer), with tex bound and colour register 0 set;
// add blends it onto what is there rather than over it.
void capture_view_begin(texture_object* tex, u32 colour, bool add);
