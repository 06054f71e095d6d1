#include "platform/pad/pad_script.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <string_view>

namespace {

struct button_name {
    const char* name;
    u16 bit;
    int pressure; // index into the pressure bytes, -1 for buttons without one
};

constexpr button_name BUTTONS[] = {
    {"up", PAD_LIB_UP, PAD_PRESS_UP},
    {"down", PAD_LIB_DOWN, PAD_PRESS_DOWN},
    {"left", PAD_LIB_LEFT, PAD_PRESS_LEFT},
    {"right", PAD_LIB_RIGHT, PAD_PRESS_RIGHT},
    {"cross", PAD_LIB_CROSS, PAD_PRESS_CROSS},
    {"circle", PAD_LIB_CIRCLE, PAD_PRESS_CIRCLE},
    {"square", PAD_LIB_SQUARE, PAD_PRESS_SQUARE},
    {"triangle", PAD_LIB_TRIANGLE, PAD_PRESS_TRIANGLE},
    {"l1", PAD_LIB_L1, PAD_PRESS_L1},
    {"r1", PAD_LIB_R1, PAD_PRESS_R1},
    {"l2", PAD_LIB_L2, PAD_PRESS_L2},
    {"r2", PAD_LIB_R2, PAD_PRESS_R2},
    {"l3", PAD_LIB_L3, -1},
    {"r3", PAD_LIB_R3, -1},
    {"start", PAD_LIB_START, -1},
    {"select", PAD_LIB_SELECT, -1},
};

struct stick_name {
    const char* name;
    int index;
};

constexpr stick_name STICKS[] = {
    {"lx", PAD_STICK_LX}, {"ly", PAD_STICK_LY}, {"rx", PAD_STICK_RX}, {"ry", PAD_STICK_RY}};

struct model_name {
    const char* name;
    u8 model;
};

constexpr model_name MODELS[] = {{"pressure", PAD_MODEL_PRESSURE},
                                 {"analog", PAD_MODEL_ANALOG},
                                 {"digital", PAD_MODEL_DIGITAL}};

// A byte of a script word as a message shows it: printable ASCII as it is,
// anything else (a NUL, a byte-order mark, binary) as \xNN, so that the
// message stays one readable line whatever the file holds.
std::string ascii_shown(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const u8 b = u8(c);
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

// A word of the script in a message: escaped as above, and a long one cut.
std::string shown(std::string_view word) {
    return ee_fatal_quoted(word, 200, ascii_shown);
}

bool parse_int(std::string_view s, long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The words of a line other than buttons that it has given (a button's own
// bit in the state says so): a word given twice is most likely a typo, and
// which of the two was meant cannot be told.
struct words_given {
    bool stick[PAD_STICK_COUNT] = {};
    bool model = false;
};

// Applies one word to the state; returns an empty string or what was wrong.
std::string apply_word(std::string_view word, pad_source_state& st, words_given& given) {
    size_t eq = word.find('=');
    std::string_view key = word.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
    bool has_value = eq != std::string_view::npos;
    long n = 0;

    for (const button_name& b : BUTTONS) {
        if (key != b.name) continue;
        if (st.buttons & b.bit) return "button '" + std::string(key) + "' given twice";
        if (has_value && b.pressure < 0) return "button '" + std::string(key) + "' has no pressure";
        if (has_value && (!parse_int(value, n) || n < 1 || n > 255))
            return "pressure of '" + std::string(key) + "' must be 1 to 255";
        st.buttons |= b.bit;
        if (b.pressure >= 0) st.pressure[b.pressure] = static_cast<u8>(has_value ? n : 255);
        return "";
    }
    for (const stick_name& s : STICKS) {
        if (key != s.name) continue;
        if (given.stick[s.index]) return "stick '" + std::string(key) + "' given twice";
        if (!has_value || !parse_int(value, n) || n < -128 || n > 127)
            return "stick '" + std::string(key) + "' needs a value from -128 to 127";
        given.stick[s.index] = true;
        st.stick[s.index] = static_cast<u8>(n + 128);
        return "";
    }
    if (key == "model") {
        if (given.model) return "'model' given twice";
        given.model = true;
        for (const model_name& m : MODELS) {
            if (value != m.name) continue;
            st.model = m.model;
            return "";
        }
        return "unknown model '" + shown(value) + "' (pressure, analog or digital)";
    }
    return "unknown word '" + shown(word) + "'";
}

} // namespace

void (*pad_script_card_hook)(u8 card) = nullptr;

namespace {

// One line of a script (without its line feed) into out; false with error
// when it does not parse.
bool parse_line(std::string_view line, int line_no, const std::string& name, u32& last_tick,
                pad_script& out, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = name + " line " + std::to_string(line_no) + ": " + what;
        return false;
    };
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    for (size_t i = 0; i < line.size();) {
        size_t start = line.find_first_not_of(" \t\r", i);
        if (start == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        i = end;
    }
    if (words.empty()) return true;
    if (words.size() < 2) return fail("expected a tick and a pad");

    long tick = 0;
    bool relative = words[0][0] == '+';
    if (!parse_int(relative ? words[0].substr(1) : words[0], tick) || tick < 0 ||
        tick > 0xFFFFFFFFL)
        return fail("bad tick '" + shown(words[0]) + "'");
    if (relative) tick += last_tick;
    if (tick < last_tick) return fail("tick " + std::to_string(tick) + " goes back");
    if (tick > 0xFFFFFFFFL) return fail("tick out of range");

    if (words[1] == "card") {
        if (words.size() != 3 || (words[2] != "out" && words[2] != "in" && words[2] != "blank"))
            return fail("a card line is '<tick> card out', '<tick> card in' or '<tick> card blank'");
        last_tick = static_cast<u32>(tick);
        out.lines.push_back({last_tick, 0, pad_source_state{},
                             words[2] == "in"      ? PAD_SCRIPT_CARD_IN
                             : words[2] == "blank" ? PAD_SCRIPT_CARD_BLANK
                                                   : PAD_SCRIPT_CARD_OUT});
        return true;
    }
    long pad = 0;
    if (!parse_int(words[1], pad) || pad < 0 || pad >= PAD_SOURCE_PADS)
        return fail("pad must be 0 to 3, not '" + shown(words[1]) + "'");

    pad_source_state st = pad_source_idle();
    if (words.size() == 3 && words[2] == "unplug") {
        st.connected = false;
    } else {
        words_given given;
        for (size_t w = 2; w < words.size(); ++w) {
            if (words[w] == "unplug") return fail("'unplug' stands alone on its line");
            std::string what = apply_word(words[w], st, given);
            if (!what.empty()) return fail(what);
        }
    }
    last_tick = static_cast<u32>(tick);
    out.lines.push_back({last_tick, static_cast<u8>(pad), st, PAD_SCRIPT_CARD_NONE});
    return true;
}

// The lines of a script as they come in, whole lines parsed at once, so that
// a file that is no script stops at its first line rather than at its end.
struct line_feeder {
    line_feeder(const std::string& n, pad_script& o, std::string& e) : name(n), out(o), error(e) {}
    const std::string& name;
    pad_script& out;
    std::string& error;
    std::string pending; // a line whose line feed has not come yet
    int line_no = 0;
    u32 last_tick = 0;

    bool feed(std::string_view bytes) {
        for (size_t feed_at; (feed_at = bytes.find('\n')) != std::string_view::npos;) {
            pending.append(bytes.substr(0, feed_at));
            bytes.remove_prefix(feed_at + 1);
            if (!parse_line(pending, ++line_no, name, last_tick, out, error)) return false;
            pending.clear();
        }
        pending.append(bytes);
        return true;
    }
    bool finish() {
        return pending.empty() || parse_line(pending, ++line_no, name, last_tick, out, error);
    }
};

} // namespace

bool pad_script_parse(const std::string& text, const std::string& name, pad_script& out,
                      std::string& error) {
    out.name = name;
    out.lines.clear();
    line_feeder lines(name, out, error);
    return lines.feed(text) && lines.finish();
}

namespace {

// Anonymous pipes (a shell's "|" or "<(...)", opened again through /dev/fd)
// live on this file system; a named pipe lives where its name does.
constexpr long PIPE_FILE_SYSTEM = 0x50495045;

// Whether fd is a named pipe: no writer may have come to it yet, and its
// read answering "end" may only mean that none has.
bool named_pipe(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
    struct statfs fs;
    return ::fstatfs(fd, &fs) != 0 || long(fs.f_type) != PIPE_FILE_SYSTEM;
}

} // namespace

bool pad_script_load(const char* path, pad_script& out, std::string& error, bool (*stop)()) {
    out.name = path;
    out.lines.clear();
    // Never waiting in the open: a named pipe nobody writes would hold it for
    // ever, deaf to everything.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string(path) + ": cannot open the input script: " + std::strerror(errno);
        return false;
    }
    // Read as a stream (a pipe may stand for the file, handy for a script made
    // on the fly), each line parsed as soon as it is whole, up to a size no
    // script comes near: a change of one pad at every tick of three hours'
    // play is some 6 MB. A device that never ends (/dev/zero) stops there
    // rather than filling the memory.
    const std::string name = path;
    line_feeder lines(name, out, error);
    std::vector<char> chunk(64 * 1024);
    u64 total = 0;
    bool ok = true;
    // A writer was there once the pipe has given bytes or said "nothing yet";
    // an anonymous pipe had one from its making. Until then a named pipe's
    // "end" means no writer has opened it so far: the load waits for one.
    bool writer_seen = !named_pipe(fd);
    int waits = 0; // tenths of a second waited with nothing read yet
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        const bool waiting = (got < 0 && errno == EAGAIN) || (got == 0 && !writer_seen);
        if (waiting) {
            writer_seen = writer_seen || got < 0;
            pollfd p = {fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            // A writer that came and went while the load waited leaves a hang-up.
            if (ready > 0 && (p.revents & POLLHUP)) writer_seen = true;
            if (stop && stop()) {
                error.clear();
                ok = false;
                break;
            }
            if (ready == 0 && total == 0 && ++waits == 10)
                std::fprintf(stderr,
                             "kovir: waiting for the input script %s: nothing has come through "
                             "it yet (%s)\n",
                             ee_printable(path).c_str(),
                             writer_seen ? "its writer has sent nothing"
                                         : "a named pipe that no program has opened to write");
            continue;
        }
        if (got < 0) {
            error = std::string(path) + ": cannot read the input script: " + std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0) {
            ok = lines.finish();
            break;
        }
        writer_seen = true;
        total += u64(got);
        if (total > PAD_SCRIPT_MAX_BYTES) {
            error = std::string(path) + ": longer than " + std::to_string(PAD_SCRIPT_MAX_BYTES) +
                    " bytes: no input script is that long";
            ok = false;
            break;
        }
        if (!lines.feed(std::string_view(chunk.data(), size_t(got)))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

void pad_script_start(pad_script_player& player, const pad_script* script) {
    player.script = script;
    player.next = 0;
    player.last_tick = 0;
    for (pad_source_state& p : player.pads)
        p = pad_source_state{};
}

void pad_script_advance(pad_script_player& player, u32 tick) {
    if (tick < player.last_tick) pad_script_start(player, player.script);
    player.last_tick = tick;
    if (player.script == nullptr) return;
    const std::vector<pad_script_line>& lines = player.script->lines;
    while (player.next < lines.size() && lines[player.next].tick <= tick) {
        const pad_script_line& l = lines[player.next++];
        if (l.card != PAD_SCRIPT_CARD_NONE) {
            if (pad_script_card_hook) pad_script_card_hook(l.card);
            continue;
        }
        player.pads[l.pad] = l.state;
    }
}
