#include "platform/pad/pad_script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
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

// A word of the script as a message shows it: bytes that are not printable
// ASCII (a NUL, a byte-order mark, binary) as \xNN, so that the message stays
// one readable line whatever the file holds.
std::string shown(std::string_view word) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : word) {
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

bool parse_int(std::string_view s, long& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Applies one word to the state; returns an empty string or what was wrong.
std::string apply_word(std::string_view word, pad_source_state& st) {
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
        if (!has_value || !parse_int(value, n) || n < -128 || n > 127)
            return "stick '" + std::string(key) + "' needs a value from -128 to 127";
        st.stick[s.index] = static_cast<u8>(n + 128);
        return "";
    }
    if (key == "model") {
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

void (*pad_script_card_hook)(bool in) = nullptr;

bool pad_script_parse(const std::string& text, const std::string& name, pad_script& out,
                      std::string& error) {
    out.name = name;
    out.lines.clear();
    std::istringstream in(text);
    std::string raw;
    u32 last_tick = 0;
    for (int line_no = 1; std::getline(in, raw); ++line_no) {
        auto fail = [&](const std::string& what) {
            error = name + " line " + std::to_string(line_no) + ": " + what;
            return false;
        };
        std::string_view line(raw);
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
        if (words.empty()) continue;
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
            if (words.size() != 3 || (words[2] != "out" && words[2] != "in"))
                return fail("a card line is '<tick> card out' or '<tick> card in'");
            last_tick = static_cast<u32>(tick);
            out.lines.push_back({last_tick, 0, pad_source_state{},
                                 words[2] == "in" ? PAD_SCRIPT_CARD_IN : PAD_SCRIPT_CARD_OUT});
            continue;
        }
        long pad = 0;
        if (!parse_int(words[1], pad) || pad < 0 || pad >= PAD_SOURCE_PADS)
            return fail("pad must be 0 to 3, not '" + shown(words[1]) + "'");

        pad_source_state st = pad_source_idle();
        if (words.size() == 3 && words[2] == "unplug") {
            st.connected = false;
        } else {
            for (size_t w = 2; w < words.size(); ++w) {
                if (words[w] == "unplug") return fail("'unplug' stands alone on its line");
                std::string what = apply_word(words[w], st);
                if (!what.empty()) return fail(what);
            }
        }
        last_tick = static_cast<u32>(tick);
        out.lines.push_back({last_tick, static_cast<u8>(pad), st, PAD_SCRIPT_CARD_NONE});
    }
    return true;
}

bool pad_script_load(const char* path, pad_script& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string(path) + ": cannot open the input script: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = std::string(path) + ": cannot read the input script";
        return false;
    }
    return pad_script_parse(text.str(), path, out, error);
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
            if (pad_script_card_hook) pad_script_card_hook(l.card == PAD_SCRIPT_CARD_IN);
            continue;
        }
        player.pads[l.pad] = l.state;
    }
}
