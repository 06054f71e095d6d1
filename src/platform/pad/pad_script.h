// Input scripts: what the controllers hold, tick by tick, for headless runs
// and tests. One line per change; '#' starts a comment; blank lines are fine.
//
//   <tick> <pad> [word ...]
//
//   tick   the logic tick (50 a second, 0 the first) from which the line holds;
//          "+N" means N ticks after the previous line. Ticks never go back.
//   pad    0 to 3: 0 the first controller port, 1 to 3 the multitap slots of
//          the second port (read only while pad 0 is plugged in).
//   words  the pad's whole state from that tick on (a line replaces the last):
//          buttons  up down left right cross circle square triangle
//                   l1 r1 l2 r2 l3 r3 start select
//                   "name=N" holds it with pressure N (1-255; plain = 255);
//                   the game's analog triggers are the l1 and r1 pressures
//          sticks   lx=N ly=N rx=N ry=N, offsets from the centre, -128 to 127,
//                   x to the right and y downwards
//          model=pressure|analog|digital  the controller (default
//                   pressure: analog sticks, two motors, pressure-sensitive
//                   buttons; analog has no pressure mode; digital is
//                   buttons only)
//          unplug   no controller (alone on its line)
//   A pad is unplugged until its first line.
//
//   <tick> card out|in|blank
//
//   pulls the memory card out of slot 1, or puts it back, at that tick;
//   blank puts a new card, never formatted, in its place (the card in the
//   slot pulled first), and a later "card out" then "card in" brings the
//   player's own card back.
//
//   # start the game, then roll forward for two seconds
//   0    0
//   100  0 start
//   +2   0
//   +50  0 ly=-128
//   +100 0
#pragma once
#include "platform/host/pad_source.h"
#include "platform/types.h"

#include <string>
#include <vector>

struct pad_script_line {
    u32 tick;
    u8 pad;
    pad_source_state state;
    u8 card; // PAD_SCRIPT_CARD_*: a card line, not a pad's
};

enum : u8 {
    PAD_SCRIPT_CARD_NONE = 0,
    PAD_SCRIPT_CARD_OUT = 1,
    PAD_SCRIPT_CARD_IN = 2,
    PAD_SCRIPT_CARD_BLANK = 3,
};
// Runs a card line as the player passes it (card: PAD_SCRIPT_CARD_*).
extern void (*pad_script_card_hook)(u8 card);

struct pad_script {
    std::string name;
    std::vector<pad_script_line> lines;
};

// False with error = "<name> line <n>: <what>" when a line does not parse.
bool pad_script_parse(const std::string& text, const std::string& name, pad_script& out,
                      std::string& error);
// As above, reading the file as a stream; a file of more than
// PAD_SCRIPT_MAX_BYTES is refused. A pipe (a named one too, whose writer may
// come later) is read as its lines come, never waiting in the open; while it
// waits for them, stop is asked every tenth of a second, and once it answers
// true the load gives up: false with error empty. One line on stderr says
// what the load waits for when a pipe has given nothing for a second.
constexpr unsigned long long PAD_SCRIPT_MAX_BYTES = 16ull << 20;
bool pad_script_load(const char* path, pad_script& out, std::string& error,
                     bool (*stop)() = nullptr);

// Plays a script forward: applies every line up to tick to the four states.
struct pad_script_player {
    const pad_script* script;
    size_t next;
    u32 last_tick;
    pad_source_state pads[PAD_SOURCE_PADS];
};
void pad_script_start(pad_script_player& player, const pad_script* script);
void pad_script_advance(pad_script_player& player, u32 tick);
