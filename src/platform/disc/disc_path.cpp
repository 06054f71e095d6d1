/*
 * Turns a path into a list of names in one pass from left to right. The device is checked and cut
 * first; each piece then loses its version before it is tested for empty, "." or "..", and what
 * remains is pushed, or takes back the name before it. The disc itself is not consulted.
 */
#include "platform/disc/disc_path.h"

static char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool disc_name_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Digits must run from the last semicolon to the end: "A.IRX;1" becomes "A.IRX", while "A;" and
// "A;1b" stay whole.
static void drop_version(std::string& element) {
    size_t semi = element.rfind(';');
    if (semi == std::string::npos || semi + 1 == element.size()) return;
    for (size_t i = semi + 1; i < element.size(); ++i) {
        if (element[i] < '0' || element[i] > '9') return;
    }
    element.resize(semi);
}

bool disc_path_split(std::string_view path, std::vector<std::string>* elements, std::string* why) {
    elements->clear();
    const std::string original = disc_path_shown(path);
    size_t colon = path.find(':');
    if (colon != std::string_view::npos) {
        if (!disc_name_equal(path.substr(0, colon), "cdrom0")) {
            *why = "'" + original + "' names a device other than the disc";
            return false;
        }
        path.remove_prefix(colon + 1);
    }
    size_t i = 0;
    // i equals the size for an empty path or after a trailing separator; that piece is empty and
    // skipped, and end + 1 then ends the loop.
    while (i <= path.size()) {
        size_t end = path.find_first_of("\\/", i);
        if (end == std::string_view::npos) end = path.size();
        std::string element(path.substr(i, end - i));
        i = end + 1;
        drop_version(element);
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (elements->empty()) {
                *why = "'" + original + "' climbs above the disc's top directory";
                return false;
            }
            elements->pop_back();
            continue;
        }
        elements->push_back(std::move(element));
    }
    return true;
}

std::string disc_path_shown(std::string_view path) {
    std::string shown(path);
    for (char& c : shown)
        if (c == '\\') c = '/';
    return shown;
}
