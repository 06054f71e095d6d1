// Each pad block walks through detection: find out what is plugged in, switch
// a digital-mode pad to analog, set up an analog pad's motors and pressure
// mode, then read it every tick. Unplugging or a mode change starts over.
#include "core/pad/pad_emu.h"

#include "core/os/os.h"
#include "platform/pad/pad_lib.h"

#include <cstring>

namespace {

enum : u32 {
    PHASE_DETECT = 0x000,
    PHASE_READ = 0x100,
    PHASE_TO_ANALOG = 0x200,
    PHASE_ANALOG_SETUP = 0x400,
};

// Failed requests in a row (over all ports) before a port starts over.
constexpr u32 RETRY_LIMIT = 600;

struct pad_emu_status {
    u32 port;
    u32 slot;
    u32 mode;          // reply mode nibble: 7 analog, 4 digital
    u32 pressure_mode; // set once pressure mode is on
    u32 detect;        // phase in bits 8-15, step in bits 0-7
    u16 buttons;       // console button word, 1 = held
    s8 stick[4];       // left x, left y, right x, right y
    u8 pressure_l1;
    u8 pressure_r1;
    u8 actuator[PAD_LIB_ACTUATORS];
    alignas(PAD_LIB_BUFFER_ALIGN) u8 reply[PAD_LIB_BUFFER_SIZE];
    u8 no_pressure_mode;
};

struct pad_emu_port_entry {
    u8 port;
    u8 slot;
    u8 actuator[PAD_LIB_ACTUATORS];
};

// Where each pad sits: the first port, then multitap slots 0-2 of the second.
constexpr u8 PAD_PORT[PAD_COUNT][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
// Actuator 0 is the small motor, actuator 1 the large one.
constexpr u8 ACTUATOR_ALIGN[PAD_LIB_ACTUATORS] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};

pad_emu_status pad_emu_blocks[PAD_COUNT];
pad_emu_port_entry pad_emu_port_map[PAD_COUNT];
u32 pad_emu_type[PAD_COUNT];
u32 pad_emu_retries;

void clear_input(pad_emu_status& b) {
    b.buttons = 0;
    std::memset(b.stick, 0, sizeof b.stick);
    b.pressure_l1 = b.pressure_r1 = 0;
}

void go(pad_emu_status& b, u32 phase, u32 step = 0) {
    b.detect = phase | step;
}

// A failed or refused request steps back; too many in a row start over.
void retry(pad_emu_status& b, u32 back_to) {
    if (++pad_emu_retries >= RETRY_LIMIT) {
        pad_emu_retries = 0;
        go(b, PHASE_DETECT);
        return;
    }
    go(b, b.detect & 0xFF00, back_to);
}

void accepted(pad_emu_status& b) {
    pad_emu_retries = 0;
    ++b.detect;
}

// Waits on the last request: true once it is complete; a failed one steps
// back to back_to.
bool request_done(pad_emu_status& b, u32 back_to) {
    switch (pad_lib_request_state(b.port, b.slot)) {
    case PAD_LIB_REQ_COMPLETE:
        return true;
    case PAD_LIB_REQ_FAILED:
        retry(b, back_to);
        return false;
    default:
        return false;
    }
}

// Centre dead zone of 32 either way, then scaled to -110..110.
s8 stick_convert(u8 raw) {
    int d = raw - 128;
    if (d > 32) return static_cast<s8>(110 * (d - 32) / 95);
    if (d < -32) return static_cast<s8>(110 * (d + 32) / 96);
    return 0;
}

// Returns nonzero while the pad is there and being read.
s32 read_pad(pad_emu_status& b, s32 state) {
    if (state != PAD_LIB_STATE_STABLE && state != PAD_LIB_STATE_SEARCHING) return state;
    u8 data[PAD_LIB_READ_SIZE];
    if (pad_lib_read(b.port, b.slot, data) <= 0 || data[0] != 0) return state;
    b.buttons = static_cast<u16>(~(data[2] << 8 | data[3]));
    b.mode = data[1] >> 4;
    if (b.mode == PAD_LIB_ID_ANALOG) {
        b.stick[0] = stick_convert(data[6]);
        b.stick[1] = stick_convert(data[7]);
        b.stick[2] = stick_convert(data[4]);
        b.stick[3] = stick_convert(data[5]);
        b.pressure_l1 = data[16];
        b.pressure_r1 = data[17];
    }
    if (b.mode != pad_emu_type[b.port + b.slot]) {
        go(b, PHASE_DETECT);
        return 0;
    }
    return state;
}

void detect_controller(pad_emu_status& b, s32 state) {
    if (state != PAD_LIB_STATE_STABLE && state != PAD_LIB_STATE_SEARCHING) return;
    s32 id = pad_lib_current_id(b.port, b.slot);
    if (id == 0) return;
    s32 ext = pad_lib_extended_id(b.port, b.slot);
    if (ext > 0) id = ext;
    pad_emu_type[b.port + b.slot] = static_cast<u32>(id);
    if (id == PAD_LIB_ID_ANALOG)
        go(b, PHASE_ANALOG_SETUP);
    else if (id == PAD_LIB_ID_DIGITAL)
        go(b, PHASE_TO_ANALOG);
    else
        go(b, PHASE_READ);
}

void switch_to_analog(pad_emu_status& b) {
    switch (b.detect & 0xFF) {
    case 0:
        if (pad_lib_mode_count(b.port, b.slot) == 0)
            go(b, PHASE_READ);
        else
            ++b.detect;
        break;
    case 1:
        if (pad_lib_set_main_mode(b.port, b.slot, 1, 3)) accepted(b);
        break;
    case 2:
        if (request_done(b, 1)) go(b, PHASE_DETECT);
        break;
    }
}

void set_up_analog(pad_emu_status& b) {
    switch (b.detect & 0xFF) {
    case 0:
        if (pad_lib_actuator_count(b.port, b.slot) == 0) {
            go(b, PHASE_READ);
            break;
        }
        if (pad_lib_set_actuator_align(b.port, b.slot, ACTUATOR_ALIGN)) accepted(b);
        break;
    case 1:
        if (request_done(b, 0)) ++b.detect;
        break;
    case 2:
        if (!pad_lib_pressure_supported(b.port, b.slot)) {
            b.pressure_mode = 0;
            b.no_pressure_mode = 1;
            go(b, PHASE_READ);
            OSReport("There is a controller without pressure-sensitive buttons");
            break;
        }
        b.no_pressure_mode = 0;
        ++b.detect;
        break;
    case 3:
        if (pad_lib_enter_pressure_mode(b.port, b.slot))
            accepted(b);
        else
            retry(b, 2);
        break;
    case 4:
        if (request_done(b, 3)) {
            b.pressure_mode = 1;
            ++b.detect;
        }
        break;
    case 5:
        go(b, PHASE_READ);
        break;
    }
}

// One tick of detection and reading for one block. Nonzero while a pad is
// there and being read; a pad still being set up reads as absent.
s32 pad_emu_detect(pad_emu_status& b) {
    s32 state = pad_lib_get_state(b.port, b.slot);
    if (state == PAD_LIB_STATE_DISCONNECTED) {
        clear_input(b);
        // Whatever is plugged in next is judged afresh.
        b.no_pressure_mode = 0;
        go(b, PHASE_DETECT);
        return 0;
    }
    switch (b.detect & 0xFF00) {
    case PHASE_DETECT:
        detect_controller(b, state);
        break;
    case PHASE_TO_ANALOG:
        switch_to_analog(b);
        break;
    case PHASE_ANALOG_SETUP:
        set_up_analog(b);
        break;
    case PHASE_READ:
        return read_pad(b, state);
    }
    return 0;
}

bool pad_valid(s32 n) {
    pad_emu_status& b = pad_emu_blocks[n];
    if (pad_emu_detect(b) == 0 || b.no_pressure_mode) return false;
    pad_emu_port_entry& e = pad_emu_port_map[n];
    e.port = static_cast<u8>(b.port);
    e.slot = static_cast<u8>(b.slot);
    std::memcpy(e.actuator, b.actuator, sizeof e.actuator);
    return true;
}

} // namespace

u16 pad_game_buttons(u16 con, s32 language) {
    struct bit_pair {
        u16 from;
        u16 to;
    };
    static constexpr bit_pair MAP[] = {
        {PAD_LIB_LEFT, PAD_BTN_LEFT},  {PAD_LIB_RIGHT, PAD_BTN_RIGHT},
        {PAD_LIB_DOWN, PAD_BTN_DOWN},  {PAD_LIB_UP, PAD_BTN_UP},
        {PAD_LIB_R2, PAD_BTN_Z},       {PAD_LIB_R1, PAD_BTN_R},
        {PAD_LIB_L1, PAD_BTN_L},       {PAD_LIB_SQUARE, PAD_BTN_X},
        {PAD_LIB_TRIANGLE, PAD_BTN_Y}, {PAD_LIB_START, PAD_BTN_START},
    };
    u16 out = 0;
    for (const bit_pair& p : MAP)
        if (con & p.from) out |= p.to;
    const bool swap = language == PAD_SWAP_LANGUAGE;
    if (con & PAD_LIB_CROSS) out |= swap ? PAD_BTN_B : PAD_BTN_A;
    if (con & PAD_LIB_CIRCLE) out |= swap ? PAD_BTN_A : PAD_BTN_B;
    return out;
}

namespace {

u16 map_buttons(u16 con) {
    return pad_game_buttons(con, OSGetLanguage());
}

void motor(s32 pad, bool on) {
    if (pad < 0 || pad >= PAD_COUNT) return;
    pad_emu_status& b = pad_emu_blocks[pad];
    b.actuator[0] = on ? 1 : 0;
    b.actuator[1] = on ? 100 : 0;
    const pad_emu_port_entry& e = pad_emu_port_map[pad];
    pad_lib_set_actuators(e.port, e.slot, b.actuator);
}

} // namespace

void PADInit() {
    std::memset(pad_emu_blocks, 0, sizeof pad_emu_blocks);
    // Each pad's own port from the start, so that a motor command for a pad
    // not yet seen goes to its port (which refuses it), never to pad 0.
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        pad_emu_port_map[n] = {PAD_PORT[n][0], PAD_PORT[n][1], {}};
    }
    std::memset(pad_emu_type, 0, sizeof pad_emu_type);
    pad_emu_retries = 0;
    mtap_lib_init();
    pad_lib_init();
    mtap_lib_port_open(0);
    mtap_lib_port_open(1);
    // A block stays tied to its own port even when the port does not open;
    // it then reads as disconnected rather than as another pad.
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        pad_emu_status& b = pad_emu_blocks[n];
        b.port = PAD_PORT[n][0];
        b.slot = PAD_PORT[n][1];
        pad_lib_port_open(b.port, b.slot, b.reply);
    }
}

void PADRead(pad_status out[PAD_COUNT]) {
    bool valid[PAD_COUNT] = {};
    valid[0] = mtap_lib_connection(0) == 0 && pad_valid(0);
    if (valid[0]) {
        valid[1] = pad_valid(1);
        if (mtap_lib_connection(1) == 1) {
            valid[2] = pad_valid(2);
            valid[3] = pad_valid(3);
        }
    }
    for (s32 n = 0; n < PAD_COUNT; ++n) {
        const pad_emu_status& b = pad_emu_blocks[n];
        pad_status& s = out[n];
        s = pad_status{};
        s.err = b.no_pressure_mode ? PAD_ERR_REFUSED : PAD_ERR_NO_PAD;
        if (!valid[n]) continue;
        s.button = map_buttons(b.buttons);
        s.stick_x = b.stick[0];
        s.stick_y = static_cast<s8>(-b.stick[1]);
        s.substick_x = b.stick[2];
        s.substick_y = static_cast<s8>(-b.stick[3]);
        s.trigger_l = b.pressure_l1;
        s.trigger_r = b.pressure_r1;
        s.err = PAD_ERR_NONE;
    }
}

bool PADIsMultitapPresent(s32 port) {
    return mtap_lib_connection(port) == 1;
}
s32 pad_has_multitap() {
    return PADIsMultitapPresent(1) ? 1 : 0;
}
s32 pad_port0_multitap() {
    return PADIsMultitapPresent(0) ? 1 : 0;
}

void PADControlMotor(s32 pad, u32 command) {
    if (command == PAD_MOTOR_RUMBLE)
        motor(pad, true);
    else if (command == PAD_MOTOR_STOP || command == PAD_MOTOR_STOP_HARD)
        motor(pad, false);
}

void PADSetAllMotors(const u32 commands[PAD_COUNT]) {
    for (s32 n = 0; n < PAD_COUNT; ++n)
        PADControlMotor(n, commands[n]);
}

void PadEmuStartMotor(s32 pad) {
    motor(pad, true);
}
void PADStopMotor(s32 pad) {
    motor(pad, false);
}
void PadEmuStopMotor(s32 pad) {
    motor(pad, false);
}
