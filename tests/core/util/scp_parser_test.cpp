/*
 * Exercises the script parser: splitting text into tokens, registering separators and keywords in
 * pools of fixed size, and passing keywords to callbacks. Init comes first and takes its memory
 * from the given allocator; ScpSetText must then supply a script before tokens are read. Ordinary
 * refusals such as duplicates or a full pool return 0, while misuse and broken scripts end the
 * program, which the tests observe in a child process.
 */
#include "core/util/ScpParser.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Heap memory that counts what is live and can run dry after a given number
// of allocations.
struct test_allocator final : UtilAllocator {
    int live = 0;
    int budget = 1000;
    void* Allocate(u32 size) override {
        if (budget-- <= 0) return nullptr;
        ++live;
        return std::malloc(size);
    }
    void Release(void* p) override {
        --live;
        std::free(p);
    }
};

// Records each argument it is called with. Setting result to 0 turns it into a handler that
// reports failure.
struct accept_all : UtilCallback {
    std::vector<void*> args;
    s32 result = 1;
    s32 Invoke(void* arg) override {
        args.push_back(arg);
        return result;
    }
};

// The allocator is declared before the parser, so it is destroyed after it and is still there when
// the parser releases its memory.
struct ScpParserTest : testing::Test {
    test_allocator alloc;
    CScpParser parser;
    std::string text;
    void Read(const std::string& t) {
        text = t;
        // Passing the size explicitly lets a script contain zero bytes.
        parser.ScpSetText(text.data(), u32(text.size()));
    }
    // Reads one token per flag ('0' next token, '1' same line); null shows as "-".
    std::vector<std::string> Tokens(const char* flags) {
        std::vector<std::string> out;
        for (const char* f = flags; *f; ++f) {
            const char* t = parser.ScpNextToken(*f == '1');
            out.push_back(t ? t : "-");
        }
        return out;
    }
};

TEST_F(ScpParserTest, Tokenizes) {
    parser.Init(&alloc, 32, 4, 4);
    // These four fill the separator pool. Registering the zero byte is what makes padding inside a
    // script split tokens.
    for (char c : {'\0', '(', ')', '*'})
        EXPECT_EQ(parser.ScpAddSeparator(c), 1);
    struct tokenize_case {
        std::string text;
        const char* flags;
        std::vector<std::string> tokens;
    };
    // A '1' flag gives null at the end of the line and stays there until a '0' moves on. In the
    // first case the fifth read meets the comment and gives null, then the sixth gives "next". A
    // single slash merely separates, while two slashes drop the rest of the line. Separators are
    // not returned as tokens.
    for (const tokenize_case& c : {
             tokenize_case{"#define A 3 x.bin // note\nnext",
                           "1111100",
                           {"#define", "A", "3", "x.bin", "-", "next", "-"}},
             tokenize_case{"a/b", "000", {"a", "b", "-"}},
             tokenize_case{"a//b\nc", "000", {"a", "c", "-"}},
             tokenize_case{"key\r\n  arg", "0101", {"key", "-", "arg", "-"}},
             tokenize_case{"k // c\nv", "010", {"k", "-", "v"}},
             tokenize_case{"#FileNum(12)*x", "0111", {"#FileNum", "12", "x", "-"}},
             tokenize_case{std::string("pad\0\0\0tail", 10), "00", {"pad", "tail"}},
             tokenize_case{"\t/ lone", "00", {"lone", "-"}},
         }) {
        Read(c.text);
        EXPECT_EQ(Tokens(c.flags), c.tokens) << c.text;
    }
    text = "abcdef";
    // Reading must stop after three characters although the text goes on.
    parser.ScpSetText(text.data(), 3);
    EXPECT_EQ(Tokens("00"), (std::vector<std::string>{"abc", "-"}));
}

TEST_F(ScpParserTest, SeparatorsAndKeywordsRegisterOnce) {
    parser.Init(&alloc, 8, 2, 2);
    // Blanks, line ends and the slash already separate tokens, so adding them is refused and takes
    // no room in the pool of two.
    for (char c : {' ', '\t', '\n', '\r', '/'})
        EXPECT_EQ(parser.ScpAddSeparator(c), 0);
    EXPECT_EQ(parser.ScpAddSeparator(','), 1);
    EXPECT_EQ(parser.ScpAddSeparator(','), 0);
    EXPECT_EQ(parser.ScpAddSeparator(';'), 1);
    EXPECT_EQ(parser.ScpAddSeparator(':'), 0); // full
    EXPECT_EQ(parser.ScpResetSeparators(), 1);
    EXPECT_EQ(parser.ScpAddSeparator(':'), 1);

    accept_all handler;
    EXPECT_EQ(parser.ScpAddKeyword("#define", &handler), 1);
    EXPECT_EQ(parser.ScpAddKeyword("#define", &handler), 0);
    // 49 characters is the longest keyword accepted.
    EXPECT_EQ(parser.ScpAddKeyword(std::string(49, 'k').c_str(), &handler), 1);
    EXPECT_EQ(parser.ScpAddKeyword("#FileNum", &handler), 0); // full

    int arg = 0;
    EXPECT_EQ(parser.ScpDispatchKeyword("#define", &arg), 1);
    EXPECT_EQ(parser.ScpDispatchKeyword("#FileNum", &arg), 0);
    // Fifty letters must not match the registered keyword of 49, so a matching beginning is not
    // enough.
    EXPECT_EQ(parser.ScpDispatchKeyword(std::string(50, 'k').c_str(), &arg), 0);
    EXPECT_EQ(handler.args, (std::vector<void*>{&arg}));
    EXPECT_EQ(parser.ScpResetKeywords(), 1);
    EXPECT_EQ(parser.ScpDispatchKeyword("#define", &arg), 0);
}

TEST_F(ScpParserTest, WithoutPoolsRegistrationIsRefused) {
    parser.Init(&alloc, 8, 0, 0);
    accept_all handler;
    EXPECT_EQ(parser.ScpAddSeparator(','), 0);
    EXPECT_EQ(parser.ScpAddKeyword("k", &handler), 0);
    EXPECT_EQ(parser.ScpResetSeparators(), 0);
    EXPECT_EQ(parser.ScpResetKeywords(), 0);
    // Adding and resetting merely return 0 without a pool, but dispatching ends the program.
    EXPECT_EXIT(parser.ScpDispatchKeyword("k", nullptr), testing::ExitedWithCode(1),
                "File:Utility.cpp, Line:507");
}

TEST_F(ScpParserTest, ReleasesEverythingItTook) {
    {
        // The inner scope makes the destructor run before the last check, when all five
        // allocations must have been returned.
        CScpParser p;
        p.Init(&alloc, 20, 10, 10);
        EXPECT_EQ(alloc.live, 5);
    }
    EXPECT_EQ(alloc.live, 0);
}

TEST_F(ScpParserTest, BrokenScriptsAndMisuseStop) {
    // The token buffer holds four bytes including the terminator: "abc" fits, "abcd" does not. The
    // last two numbers are the keyword and separator pool sizes.
    parser.Init(&alloc, 4, 2, 0);
    Read("abc abcd");
    EXPECT_STREQ(parser.ScpNextToken(0), "abc");
    EXPECT_EXIT(parser.ScpNextToken(0), testing::ExitedWithCode(1), "File:Utility.cpp, Line:482");

    accept_all refuses;
    refuses.result = 0;
    parser.ScpAddKeyword("#FileNum", &refuses);
    // A registered handler that returns 0 ends the program, unlike an unknown keyword, which gives
    // 0.
    EXPECT_EXIT(parser.ScpDispatchKeyword("#FileNum", nullptr), testing::ExitedWithCode(1),
                "File:Utility.cpp, Line:521");
    EXPECT_EXIT(parser.ScpAddKeyword(std::string(50, 'k').c_str(), &refuses),
                testing::ExitedWithCode(1), "File:Utility.cpp, Line:309");
    EXPECT_EXIT(parser.ScpAddKeyword("k", nullptr), testing::ExitedWithCode(1),
                "File:Utility.cpp, Line:308");
    EXPECT_EXIT(parser.ScpSetText("x", 0), testing::ExitedWithCode(1), "File:Utility.h, Line:2239");
    EXPECT_EXIT(parser.ScpSetText(nullptr, 1), testing::ExitedWithCode(1),
                "File:Utility.h, Line:2230");

    // Init alone is not enough: asking for a token before any text is set must stop.
    CScpParser unread;
    unread.Init(&alloc, 4, 0, 0);
    EXPECT_EXIT(unread.ScpNextToken(0), testing::ExitedWithCode(1), "File:Utility.cpp, Line:421");
}

TEST_F(ScpParserTest, InitFailuresStop) {
    EXPECT_EXIT(parser.Init(&alloc, 1, 0, 0), testing::ExitedWithCode(1),
                "File:Utility.cpp, Line:223");
    // The third allocation returns null, and Init must stop there instead of going on with a
    // missing pool.
    alloc.budget = 2; // token buffer and keyword nodes, no keyword storage
    EXPECT_EXIT(parser.Init(&alloc, 8, 4, 0), testing::ExitedWithCode(1),
                "File:Utility.cpp, Line:2[2-7][0-9]");
}

} // namespace
