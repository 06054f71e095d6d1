// A record of the named steps of boot and of the frame, for tests that check
// their order. Off, it costs one test of a null pointer per step.
#pragma once

typedef void (*call_trace_fn)(const char* step);
extern call_trace_fn call_trace_hook;

inline void call_trace(const char* step) {
    if (call_trace_hook) call_trace_hook(step);
}
