// The console's pad and multitap libraries as the game calls them. A port is
// 0 or 1; a slot is the multitap slot (0 without a multitap). The first port
// has no multitap; the second has one, holding pads 1 to 3 in slots 0 to 2.
// Controllers are fed by the host source (pad_host.h) once per logic tick,
// which also writes each open port's reply into its buffer, as the I/O
// processor's pad service does between two reads.
#pragma once
#include "platform/host/pad_source.h"
#include "platform/types.h"

// pad_lib_get_state
enum {
    PAD_LIB_STATE_DISCONNECTED = 0,
    PAD_LIB_STATE_SEARCHING = 2,
    PAD_LIB_STATE_STABLE = 6,
};

// pad_lib_request_state
enum {
    PAD_LIB_REQ_COMPLETE = 0,
    PAD_LIB_REQ_FAILED = 1,
    PAD_LIB_REQ_BUSY = 2,
};

// Controller identifiers (pad_lib_current_id) and the mode nibble of a reply.
enum {
    PAD_LIB_ID_DIGITAL = 4,
    PAD_LIB_ID_ANALOG = 7, // analog sticks and actuators
};

constexpr int PAD_LIB_BUFFER_SIZE = 256; // reply buffer handed to pad_lib_port_open
constexpr int PAD_LIB_BUFFER_ALIGN = 64;
constexpr int PAD_LIB_READ_SIZE = 32; // room pad_lib_read needs
constexpr int PAD_LIB_ACTUATORS = 6;  // bytes of an actuator command or alignment

// Resets every port (closes them) and every controller to its plugged-in state.
int pad_lib_init();
// 1 when the port opened. buffer: PAD_LIB_BUFFER_SIZE bytes, 64-byte aligned;
// the library writes the controller's latest reply there.
int pad_lib_port_open(int port, int slot, u8* buffer);
int pad_lib_get_state(int port, int slot);

// Identifiers: the current one (0 while unknown), the extended one (0 when the
// controller has none), and how many modes the controller can be switched
// between (0 when it has only the one it is in).
int pad_lib_current_id(int port, int slot);
int pad_lib_extended_id(int port, int slot);
int pad_lib_mode_count(int port, int slot);

// Requests: each returns 1 when accepted; its outcome then shows in
// pad_lib_request_state (busy for a while, then complete or failed).
int pad_lib_set_main_mode(int port, int slot, int analog, int lock);
int pad_lib_set_actuator_align(int port, int slot, const u8 align[PAD_LIB_ACTUATORS]);
int pad_lib_enter_pressure_mode(int port, int slot);
int pad_lib_request_state(int port, int slot);

int pad_lib_actuator_count(int port, int slot);
int pad_lib_pressure_supported(int port, int slot);
// Sends actuator bytes laid out by the alignment: the small motor's byte (0 off,
// 1 on) and the large motor's speed (0-255). 1 when sent.
int pad_lib_set_actuators(int port, int slot, const u8 data[PAD_LIB_ACTUATORS]);

// Copies the latest reply into data and returns its length (0 when there is
// none). Reply: byte 0 is 0 when valid; byte 1 the mode nibble and the length
// in half-words; bytes 2-3 the button word, 0 = held; bytes 4-7 right x, right
// y, left x, left y (analog); bytes 8-19 the pressures (pressure mode).
int pad_lib_read(int port, int slot, u8 data[PAD_LIB_READ_SIZE]);

// The multitap library.
int mtap_lib_init();
int mtap_lib_port_open(int port);
// 1 when a multitap is on the port, 0 when none, -1 when the port is not open.
int mtap_lib_connection(int port);

// --- the I/O-processor side, driven by the host source ---

// Takes the controllers' state for this tick: plugging, unplugging, pending
// requests, and the reply written into each open port's buffer.
void pad_lib_update(const pad_source_state pads[PAD_SOURCE_PADS]);
// The motors as last commanded, per pad (0..3): small on/off, large speed.
struct pad_lib_motors {
    bool small_on;
    u8 large_speed;
};
pad_lib_motors pad_lib_motor_state(int pad);
