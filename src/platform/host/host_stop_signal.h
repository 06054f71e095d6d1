// The signals that ask the program to stop (SIGTERM, SIGINT, SIGHUP). A run
// they stop ends as a closed window ends it, at the game thread's next frame:
// the shots due, the pacing log and the WAV's header are written, and the
// exit code is 128 + the signal. The handler only notes the signal. Signals
// within a few seconds of the first are taken as part of it (a burst from a
// process manager); one after that, while the run is still closing (stuck),
// ends the program at once, by that signal.
#pragma once

// Catches the three signals (those ignored from the start, as under nohup,
// stay ignored). Before any part of SDL starts: SDL leaves a signal that has
// a handler alone, so that a window's run ends the same way.
void host_stop_signals_catch();
// The signal that asked the program to stop, or 0 while none has.
int host_stop_signal();
