// The drawing layer fills in the capture; until then the request byte is only
// kept.
#include "render/capture.h"

u8 screen_capture_request;
