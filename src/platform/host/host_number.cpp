#include "platform/host/host_number.h"

std::string host_number_read(const std::string& text, u64 min, u64 max, u64* value) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    const size_t digits_from = !text.empty() && (text[0] == '-' || text[0] == '+');
    bool number = text.size() > digits_from;
    // A value past max is out of range however long it is; it is still read
    // to its end, so that "99999999999999999999x" is told it is no number.
    bool fits = text.empty() || text[0] != '-';
    u64 n = 0;
    for (size_t i = digits_from; i < text.size() && number; ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') number = false;
        else if (fits && (n > (~u64(0) - 9) / 10 || (n = n * 10 + u64(ch - '0')) > max))
            fits = false;
    }
    if (!number) {
        const bool hex = text.size() > digits_from + 1 && text[digits_from] == '0' &&
                         (text[digits_from + 1] == 'x' || text[digits_from + 1] == 'X');
        if (hex) return text + " is hexadecimal: give a decimal number from " + range;
        return text + " is not a whole number: give one from " + range;
    }
    if (!fits || n < min) return "Value " + text + " not in range " + range;
    if (value) *value = n;
    return std::string();
}
