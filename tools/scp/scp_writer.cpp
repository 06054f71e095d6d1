/*
 * Turns a sorted list of names into a pack's "#FileNum" and "#define" script. scp_build checks the
 * names and builds the text in a local string, so the caller's text changes only on success;
 * scp_write_file puts that text on disk. An entry's index is its position in names, so the
 * caller's order must already be the pack's.
 */
#include "scp/scp_writer.h"

#include "common/file_out.h"

// Blanks, "/" (comments and separators) and the separators the pack reader
// registers would split a name into several tokens.
static bool name_char_ok(char c) {
    // Bytes from 0x80 up fail whether char is signed (negative, below ' ') or unsigned (above
    // 0x7f).
    return c > ' ' && c < 0x7f && c != '/' && c != '(' && c != ')' && c != '*';
}

// The reader skips the symbol; it is there for people reading the list.
static std::string symbol_for(const std::string& name) {
    // "scndat_SCENE1A.bin" becomes "SCNDAT_SCENE1A_BIN". Two names may share a symbol, as "a.b"
    // and "a_b" do.
    std::string s;
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            s += static_cast<char>(c - 32);
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            s += c;
        else
            s += '_';
    }
    if (s.size() > SCP_NAME_MAX) s.resize(SCP_NAME_MAX);
    return s;
}

bool scp_build(const std::string& origin, const std::vector<std::string>& names, std::string* text,
               std::string* why) {
    if (names.empty() || names.size() > SCP_FILES_MAX) {
        *why = origin + ": a pack holds 1 to " + std::to_string(SCP_FILES_MAX) + " files, not " +
               std::to_string(names.size());
        return false;
    }
    std::string out = "#FileNum " + std::to_string(names.size()) + "\n";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty() || name.size() > SCP_NAME_MAX) {
            *why = origin + ": file " + std::to_string(i) + " '" + name + "' needs 1 to " +
                   std::to_string(SCP_NAME_MAX) + " characters";
            return false;
        }
        for (char c : name) {
            if (!name_char_ok(c)) {
                *why = origin + ": file " + std::to_string(i) + " '" + name +
                       "' holds a blank or one of / ( ) *";
                return false;
            }
        }
        // Comparing neighbours is enough: if each name is strictly greater than the one before,
        // the whole list is sorted and free of repeats.
        if (i > 0 && !(names[i - 1] < name)) {
            *why = origin + ": file " + std::to_string(i) + " '" + name + "' " +
                   (names[i - 1] == name ? "is listed twice"
                                         : "comes before '" + names[i - 1] + "' in byte order");
            return false;
        }
        out += "#define " + symbol_for(name) + " " + std::to_string(i) + " " + name + "\n";
    }
    // The limit works out at 54 sectors, 110592 bytes. Even the shortest line takes 14 bytes, so
    // this stops a list long before SCP_FILES_MAX does.
    if (out.size() > SCP_LIST_MAX_BYTES) {
        *why = origin + ": the list takes " + std::to_string(out.size()) + " bytes, more than " +
               std::to_string(SCP_LIST_MAX_BYTES);
        return false;
    }
    *text = std::move(out);
    return true;
}

bool scp_write_file(const std::string& path, const std::vector<std::string>& names,
                    std::string* why) {
    std::string text;
    // A refused list leaves the file at path untouched.
    return scp_build(path, names, &text, why) && file_out_write(path, text, why);
}
