// The pad interface the game was written for, carried out with the console's
// pad and multitap libraries: pad 0 is the first controller port, pads 1 to 3
// the slots of a multitap in the second, read only while pad 0 is valid.
// The sticks are analog; the triggers are the L1 and R1 pressures, which is
// why an analog pad without pressure-sensitive buttons is refused.
#pragma once
#include "core/pad/pad_status.h"
#include "platform/types.h"

// The pad interface's buttons a console button word presses in a language.
// Japanese pads confirm with circle, so there circle is the game's A and
// cross its B; everywhere else cross is A and circle B.
constexpr s32 PAD_SWAP_LANGUAGE = 5;
u16 pad_game_buttons(u16 console_buttons, s32 language);

void PADInit();
// Fills one status per pad; err tells which are valid.
void PADRead(pad_status out[PAD_COUNT]);
// port 1 (the default) or port 0.
bool PADIsMultitapPresent(s32 port = 1);
s32 pad_has_multitap();
s32 pad_port0_multitap();

// Motor commands: 1 on (small motor on, large motor at speed 100); 0 or 2 off;
// anything else is ignored.
enum : u32 { PAD_MOTOR_STOP = 0, PAD_MOTOR_RUMBLE = 1, PAD_MOTOR_STOP_HARD = 2 };
void PADControlMotor(s32 pad, u32 command);
void PADSetAllMotors(const u32 commands[PAD_COUNT]);
void PadEmuStartMotor(s32 pad);
void PADStopMotor(s32 pad);
void PadEmuStopMotor(s32 pad);
