// Standard output as the program writes its lines (the traces, the closing
// line): every write is watched, so that output lost to a full disk, a file
// size limit or a failing device is told rather than cut off without a word.
// A reader that has gone (a pipe closed at its other end, EPIPE) is no
// failure: the lines nobody reads any more are let go and the run goes on.
#pragma once

// From now on stdout writes through the watch, line by line as before it.
void host_stdout_watch();
// The errno of the first write to standard output that failed, other than
// EPIPE; 0 while none has.
int host_stdout_error();
