// Every number of the command line is read one way: decimal, leading zeros
// read as decimal, no other base; what is refused says why.
#include "platform/host/host_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table drives host_number_read: a row gives the bounds and the text, and the loop checks both
// what is returned and what is stored. The full wording of a refusal is compared, so rewording a
// message means changing rows here. Malformed text is told apart from a number out of range even
// when it is long: 99999999999999999999x is refused as not a whole number, not as too large.
TEST(HostNumber, EveryOptionReadsDecimalAlone) {
    const struct {
        // Goes only into the trace below; host_number_read is given the bounds, not the option's
        // name.
        const char* option; // whose range the row uses
        u64 min, max;
        const char* text;
        // Refused rows hold 0 here, which is not compared.
        u64 value;         // when read
        const char* wrong; // the refusal, or nullptr when read
    } rows[] = {
        {"--frames", 0, 0xffffffffu, "010", 10, nullptr},
        {"--frames", 0, 0xffffffffu, "08", 8, nullptr},
        {"--frames", 0, 0xffffffffu, "0", 0, nullptr},
        {"--frames", 0, 0xffffffffu, "+7", 7, nullptr},
        {"--frames", 0, 0xffffffffu, "4294967295", 4294967295u, nullptr},
        {"--frames", 0, 0xffffffffu, "0004294967295", 4294967295u, nullptr},
        {"--frames", 0, 0xffffffffu, "4294967296", 0,
         "Value 4294967296 not in range 0 to 4294967295"},
        {"--frames", 0, 0xffffffffu, "1.5", 0,
         "1.5 is not a whole number: give one from 0 to 4294967295"},
        {"--stage", 0, 999, "010", 10, nullptr},
        {"--stage", 0, 999, "0999", 999, nullptr},
        {"--stage", 0, 999, "0x10", 0, "0x10 is hexadecimal: give a decimal number from 0 to 999"},
        {"--stage", 0, 999, "0X1f", 0, "0X1f is hexadecimal: give a decimal number from 0 to 999"},
        {"--stage", 0, 999, "1e2", 0, "1e2 is not a whole number: give one from 0 to 999"},
        {"--stage", 0, 999, "0b1", 0, "0b1 is not a whole number: give one from 0 to 999"},
        {"--stage", 0, 999, " 5", 0, " 5 is not a whole number: give one from 0 to 999"},
        {"--stage", 0, 999, "5 ", 0, "5  is not a whole number: give one from 0 to 999"},
        {"--stage", 0, 999, "1000", 0, "Value 1000 not in range 0 to 999"},
        {"--seed", 0, 0xffffffffu, "-5", 0, "Value -5 not in range 0 to 4294967295"},
        {"--seed", 0, 0xffffffffu, "-0", 0, "Value -0 not in range 0 to 4294967295"},
        {"--seed", 0, 0xffffffffu, "+", 0, "+ is not a whole number: give one from 0 to 4294967295"},
        {"--seed", 0, 0xffffffffu, "", 0, " is not a whole number: give one from 0 to 4294967295"},
        // Past every width a number has, still out of range, never wrapped.
        {"--seed", 0, 0xffffffffu, "99999999999999999999999", 0,
         "Value 99999999999999999999999 not in range 0 to 4294967295"},
        {"--seed", 0, 0xffffffffu, "18446744073709551626", 0,
         "Value 18446744073709551626 not in range 0 to 4294967295"},
        {"--seed", 0, 0xffffffffu, "99999999999999999999x", 0,
         "99999999999999999999x is not a whole number: give one from 0 to 4294967295"},
        {"--scale", 1, 8, "08", 8, nullptr},
        {"--scale", 1, 8, "00", 0, "Value 00 not in range 1 to 8"},
        {"--gs-threads", 1, 16, "016", 16, nullptr},
        {"--gs-threads", 1, 16, "0x10", 0,
         "0x10 is hexadecimal: give a decimal number from 1 to 16"},
        {"--shot-frames", 0, 0xffffffffu, "011", 11, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.option) + " '" + row.text + "'");
        // A starting value that no row expects to read, so a success that stored nothing would
        // show, and so would a refusal that stored something. 18446744073709551626 is 2^64 + 10:
        // wrapped to 64 bits it would become an in-range 10.
        u64 value = 12345;
        const std::string wrong = host_number_read(row.text, row.min, row.max, &value);
        // An empty return means the text was read; the row's nullptr is turned into that before
        // comparing.
        EXPECT_EQ(wrong, row.wrong ? row.wrong : "");
        EXPECT_EQ(value, row.wrong ? 12345u : row.value);
    }
}

} // namespace
