// The replay cameras read the play position the replay player keeps. The
// replay's length and head, the line-up, the attract demo's camera and the
// selection module's preview bytes are wired here as those parts arrive;
// until then the cameras read them as empty.
#include "game/hooks_camera.h"

#include "ball/camera_modes.h"
#include "save/recplay.h"

void hooks_camera_install() {
    camera_replay_hooks.position = [] { return replay_playback.position; };
}
