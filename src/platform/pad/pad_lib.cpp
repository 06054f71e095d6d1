// A pad behaves like the console's analog controllers: it starts in digital
// mode when plugged in, switches to analog when asked, takes an actuator
// alignment and (on pressure-sensitive pads) pressure mode, and answers each
// request after a short busy spell, as the real pad service does.
#include "platform/pad/pad_lib.h"

#include "platform/pad/pad_host.h"

#include <cstdint>
#include <cstring>

namespace {

// A controller holds at most one of these at a time. REQ_NONE is zero, so a value-initialised
// pad_unit has nothing pending.
enum request_kind : u8 { REQ_NONE, REQ_MAIN_MODE, REQ_ALIGN, REQ_PRESSURE };

// Updates a request stays busy before it completes.
constexpr u8 REQUEST_BUSY_UPDATES = 2;

// The pending fields and busy describe a request under way; while plugged in, analog, pressure and
// align change only when it completes. Pressure is never set without analog.
struct pad_unit {
    pad_source_state src;
    bool plugged;
    bool analog;
    bool pressure;
    bool aligned;
    u8 align[PAD_LIB_ACTUATORS];
    request_kind pending;
    u8 pending_analog;
    u8 pending_align[PAD_LIB_ACTUATORS];
    u8 busy;
    u8 req_state;
    pad_lib_motors motors;
};

struct pad_port {
    bool open;
    u8* buffer;
    // Zero until an update has written a reply, and again once the controller is gone;
    // pad_lib_read then reports nothing.
    int frame_len;
};

constexpr int PORTS = 2;
constexpr int SLOTS = 4;

pad_unit units[PAD_SOURCE_PADS];
pad_port ports[PORTS][SLOTS];
bool mtap_open[PORTS];

// Pad 0 is the first port; pads 1 to 3 are multitap slots 0 to 2 of the second.
int unit_index(int port, int slot) {
    if (port == 0 && slot == 0) return 0;
    if (port == 1 && slot >= 0 && slot < 3) return 1 + slot;
    return -1;
}

bool port_valid(int port, int slot) {
    return port >= 0 && port < PORTS && slot >= 0 && slot < SLOTS;
}

// The controller at an open port, or null when nothing answers there.
pad_unit* live_unit(int port, int slot) {
    if (!port_valid(port, slot) || !ports[port][slot].open) return nullptr;
    int n = unit_index(port, slot);
    if (n < 0 || !units[n].plugged) return nullptr;
    return &units[n];
}

// Calls the host only on a change, so repeating the same command costs no further rumble calls.
void set_motors(int pad, pad_lib_motors m) {
    pad_unit& u = units[pad];
    if (u.motors.small_on == m.small_on && u.motors.large_speed == m.large_speed) return;
    u.motors = m;
    pad_host_rumble(pad, m.small_on, m.large_speed);
}

void unplug(int pad) {
    // Must come before the wipe: set_motors compares with the old values, and after clearing them
    // it would see no change and leave the motors running.
    set_motors(pad, {false, 0});
    pad_unit& u = units[pad];
    u = pad_unit{};
}

void plug(int pad, const pad_source_state& src) {
    // Starting from a cleared unit keeps the previous controller's mode, alignment and pending
    // request from carrying over.
    unplug(pad);
    units[pad].plugged = true;
    units[pad].src = src;
}

// Claims the single request slot, or refuses while it is taken. Callers store their arguments only
// after a true answer, so a refused call cannot alter the request under way.
bool request(pad_unit* u, request_kind kind) {
    if (u == nullptr || u->pending != REQ_NONE) return false;
    u->pending = kind;
    u->busy = REQUEST_BUSY_UPDATES;
    return true;
}

void complete_request(pad_unit& u) {
    switch (u.pending) {
    case REQ_MAIN_MODE:
        // Only a real change of mode drops pressure mode; asking for analog while already analog
        // keeps it.
        if (u.analog != (u.pending_analog != 0)) u.pressure = false;
        u.analog = u.pending_analog != 0;
        break;
    case REQ_ALIGN:
        std::memcpy(u.align, u.pending_align, sizeof u.align);
        u.aligned = true;
        break;
    case REQ_PRESSURE:
        u.pressure = true;
        break;
    case REQ_NONE:
        break;
    }
    u.pending = REQ_NONE;
    u.req_state = PAD_LIB_REQ_COMPLETE;
}

int write_reply(const pad_unit& u, u8* out) {
    const pad_source_state& s = u.src;
    int mode = u.analog ? PAD_LIB_ID_ANALOG : PAD_LIB_ID_DIGITAL;
    // With the mode nibble this makes byte 1 0x41 for digital, 0x73 for analog and 0x79 with
    // pressures.
    int data_len = !u.analog ? 2 : u.pressure ? 18 : 6;
    // Clears the longest reply's 20 bytes, so sticks or pressures from a longer reply do not
    // linger behind a shorter one.
    std::memset(out, 0, 2 + 18);
    out[0] = 0;
    out[1] = static_cast<u8>(mode << 4 | data_len / 2);
    // Inverted, high byte first: buttons 0x0001 becomes 0xFFFE, sent as 0xFF then 0xFE.
    u16 pressed_low = static_cast<u16>(~s.buttons);
    out[2] = static_cast<u8>(pressed_low >> 8);
    out[3] = static_cast<u8>(pressed_low);
    if (u.analog) std::memcpy(out + 4, s.stick, PAD_STICK_COUNT);
    if (u.pressure) std::memcpy(out + 8, s.pressure, PAD_PRESS_COUNT);
    return 2 + data_len;
}

} // namespace

int pad_lib_init() {
    // Also stops running motors. Connected controllers come back at the next pad_lib_update, in
    // digital mode.
    for (int n = 0; n < PAD_SOURCE_PADS; ++n)
        unplug(n);
    std::memset(ports, 0, sizeof ports);
    return 1;
}

int pad_lib_port_open(int port, int slot, u8* buffer) {
    // An open port refuses a second open, so its buffer stays the same until pad_lib_init closes
    // it.
    if (!port_valid(port, slot) || ports[port][slot].open || buffer == nullptr) return 0;
    if (reinterpret_cast<uintptr_t>(buffer) % PAD_LIB_BUFFER_ALIGN != 0) return 0;
    ports[port][slot] = {true, buffer, 0};
    std::memset(buffer, 0xFF, PAD_LIB_BUFFER_SIZE);
    return 1;
}

int pad_lib_get_state(int port, int slot) {
    return live_unit(port, slot) ? PAD_LIB_STATE_STABLE : PAD_LIB_STATE_DISCONNECTED;
}

int pad_lib_current_id(int port, int slot) {
    const pad_unit* u = live_unit(port, slot);
    if (u == nullptr) return 0;
    return u->analog ? PAD_LIB_ID_ANALOG : PAD_LIB_ID_DIGITAL;
}

int pad_lib_extended_id(int, int) {
    return 0;
}

int pad_lib_mode_count(int port, int slot) {
    const pad_unit* u = live_unit(port, slot);
    return u != nullptr && u->src.model != PAD_MODEL_DIGITAL ? 2 : 0;
}

int pad_lib_set_main_mode(int port, int slot, int analog, int /*lock*/) {
    pad_unit* u = live_unit(port, slot);
    if (u == nullptr || u->src.model == PAD_MODEL_DIGITAL) return 0;
    if (!request(u, REQ_MAIN_MODE)) return 0;
    u->pending_analog = static_cast<u8>(analog != 0);
    return 1;
}

int pad_lib_set_actuator_align(int port, int slot, const u8 align[PAD_LIB_ACTUATORS]) {
    pad_unit* u = live_unit(port, slot);
    // The switch to analog must have completed, not just been accepted, before an alignment can be
    // requested.
    if (u == nullptr || !u->analog) return 0;
    if (!request(u, REQ_ALIGN)) return 0;
    std::memcpy(u->pending_align, align, PAD_LIB_ACTUATORS);
    return 1;
}

int pad_lib_enter_pressure_mode(int port, int slot) {
    pad_unit* u = live_unit(port, slot);
    if (u == nullptr || !u->analog || u->src.model != PAD_MODEL_PRESSURE) return 0;
    return request(u, REQ_PRESSURE) ? 1 : 0;
}

int pad_lib_request_state(int port, int slot) {
    const pad_unit* u = live_unit(port, slot);
    if (u == nullptr) return PAD_LIB_REQ_FAILED;
    // Checked first because req_state still holds the earlier outcome while a request waits.
    if (u->pending != REQ_NONE) return PAD_LIB_REQ_BUSY;
    return u->req_state;
}

int pad_lib_actuator_count(int port, int slot) {
    const pad_unit* u = live_unit(port, slot);
    return u != nullptr && u->analog ? 2 : 0;
}

int pad_lib_pressure_supported(int port, int slot) {
    const pad_unit* u = live_unit(port, slot);
    return u != nullptr && u->src.model == PAD_MODEL_PRESSURE ? 1 : 0;
}

int pad_lib_set_actuators(int port, int slot, const u8 data[PAD_LIB_ACTUATORS]) {
    pad_unit* u = live_unit(port, slot);
    // Without a completed alignment the zeroed align would send every byte to the small motor.
    if (u == nullptr || !u->aligned) return 0;
    // Motors the alignment does not name stay off. With align 0, 1 and the rest 0xFF, data 1, 200
    // turns the small motor on and runs the large one at 200.
    pad_lib_motors m{};
    for (int i = 0; i < PAD_LIB_ACTUATORS; ++i) {
        if (u->align[i] == 0) m.small_on = (data[i] & 1) != 0;
        if (u->align[i] == 1) m.large_speed = data[i];
    }
    set_motors(unit_index(port, slot), m);
    return 1;
}

int pad_lib_read(int port, int slot, u8 data[PAD_LIB_READ_SIZE]) {
    if (live_unit(port, slot) == nullptr) return 0;
    const pad_port& p = ports[port][slot];
    if (p.frame_len == 0) return 0;
    // Copies the full 32 bytes whatever the reply's length, so data needs that room.
    std::memcpy(data, p.buffer, PAD_LIB_READ_SIZE);
    return p.frame_len;
}

int mtap_lib_init() {
    mtap_open[0] = mtap_open[1] = false;
    return 1;
}

int mtap_lib_port_open(int port) {
    if (port < 0 || port >= PORTS) return 0;
    mtap_open[port] = true;
    return 1;
}

int mtap_lib_connection(int port) {
    if (port < 0 || port >= PORTS || !mtap_open[port]) return -1;
    return port == 1 ? 1 : 0;
}

void pad_lib_update(const pad_source_state pads[PAD_SOURCE_PADS]) {
    for (int n = 0; n < PAD_SOURCE_PADS; ++n) {
        pad_unit& u = units[n];
        const pad_source_state& src = pads[n];
        if (!src.connected) {
            if (u.plugged) unplug(n);
            continue;
        }
        // A changed model counts as a new controller even if no disconnected tick came between.
        if (!u.plugged || u.src.model != src.model) plug(n, src);
        u.src = src;
        // A busy count of 2 drops to 1 on the first update after the request and completes on the
        // second.
        if (u.pending != REQ_NONE && --u.busy == 0) complete_request(u);
    }
    // Runs after every controller is updated, so a request completed this tick already shows in
    // the reply.
    for (int port = 0; port < PORTS; ++port) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            pad_port& p = ports[port][slot];
            if (!p.open) continue;
            const pad_unit* u = live_unit(port, slot);
            p.frame_len = u != nullptr ? write_reply(*u, p.buffer) : 0;
        }
    }
}

pad_lib_motors pad_lib_motor_state(int pad) {
    if (pad < 0 || pad >= PAD_SOURCE_PADS) return {};
    return units[pad].motors;
}
