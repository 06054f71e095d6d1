/*
 * Holds the step hook; it starts null, so tracing is off.
 */
#include "game/call_trace.h"

call_trace_fn call_trace_hook;
