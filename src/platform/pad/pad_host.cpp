/*
 * Keeps one table of pad states and fills it from whichever input source is active. Each source
 * switch first drops the old source and resets the table, then names the new one once it is ready.
 * The per-tick poll refreshes the table from the script player or the devices and hands it to the
 * pad library, whichever source is set.
 */
#include "platform/pad/pad_host.h"

#include "platform/stop/ee_fatal.h"
#include "platform/host/host_input.h"
#include "platform/host/host_stop_signal.h"
#include "platform/host/host_video.h"
#include "platform/pad/pad_lib.h"
#include "platform/pad/pad_script.h"

#include <cstdio>
#include <string>

namespace {

enum source_kind { SOURCE_NONE, SOURCE_SCRIPT, SOURCE_DEVICES };

source_kind source = SOURCE_NONE;
pad_source_state states[PAD_SOURCE_PADS];
pad_script script;
pad_script_player player;

// Device input is stopped only if it was the source, so calling this twice in a row does no harm.
void leave_source() {
    if (source == SOURCE_DEVICES) host_input_stop();
    source = SOURCE_NONE;
    for (pad_source_state& s : states)
        s = pad_source_state{};
}

void start_script() {
    // The player is given the address of the file-level script, so a new script is loaded only
    // after leave_source.
    pad_script_start(player, &script);
    source = SOURCE_SCRIPT;
}

} // namespace

void pad_host_use_none() {
    leave_source();
}

bool pad_host_use_script(const char* path) {
    leave_source();
    std::string error;
    if (!pad_script_load(path, script, error, [] { return host_stop_signal() != 0; })) {
        // An empty error text is what tells a stop signal from a bad script.
        if (error.empty()) return false; // stopped while it waited
        ee_fatal("input script %s", error.c_str());
    }
    start_script();
    return true;
}

void pad_host_use_script_text(const char* text, const char* name) {
    leave_source();
    std::string error;
    if (!pad_script_parse(text, name, script, error)) ee_fatal("input script %s", error.c_str());
    start_script();
}

bool pad_host_use_devices() {
    leave_source();
    if (!host_input_start()) return false;
    source = SOURCE_DEVICES;
    return true;
}

void pad_host_poll(u32 tick) {
    switch (source) {
    case SOURCE_NONE:
        // The table stays as pad_host_set left it and is still passed on below.
        break;
    case SOURCE_SCRIPT:
        pad_script_advance(player, tick);
        for (int n = 0; n < PAD_SOURCE_PADS; ++n)
            states[n] = player.pads[n];
        break;
    case SOURCE_DEVICES:
        host_input_read(states);
        break;
    }
    pad_lib_update(states);
}

void pad_host_set(int pad, const pad_source_state& state) {
    // Under a script or devices the next poll would overwrite the entry, so the call is ignored.
    if (source != SOURCE_NONE || pad < 0 || pad >= PAD_SOURCE_PADS) return;
    states[pad] = state;
}

const pad_source_state& pad_host_state(int pad) {
    static const pad_source_state nothing{};
    return pad >= 0 && pad < PAD_SOURCE_PADS ? states[pad] : nothing;
}

void (*pad_host_rumble_trace_hook)(int pad, bool small_on, u8 large_speed) = nullptr;

void pad_host_rumble(int pad, bool small_on, u8 large_speed) {
    if (pad_host_rumble_trace_hook) pad_host_rumble_trace_hook(pad, small_on, large_speed);
    if (source == SOURCE_DEVICES) host_input_rumble(pad, small_on, large_speed);
}

bool pad_host_take_focus_lost() {
    return source == SOURCE_DEVICES && host_video_take_focus_lost();
}
