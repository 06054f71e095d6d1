/*
 * Cuts a caller's text into words and runs the handler registered for a keyword. Init must come
 * first, as it allocates the token buffer and the two pools; ScpSetText then sets the range that
 * ScpNextToken walks with a cursor. Each word is copied into the one token buffer, so it lasts
 * only until the next word is read. The used lists of the pools are the registered keywords and
 * separators, searched from the front.
 */
#include "core/util/ScpParser.h"

#include "core/util/util_report.h"

#include <cstring>

namespace {

const char FILE_NAME[] = "Utility.cpp";

bool splits_always(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/';
}

} // namespace

CScpParser::CScpParser() = default;

// The pools go back before alloc_ is cleared, since FreePool releases through it. Without an Init
// no pool is set up and token_ is null, so alloc_ is not touched.
CScpParser::~CScpParser() {
    FreePool(keywords_, keyword_storage_);
    FreePool(separators_, separator_storage_);
    if (token_) alloc_->Release(token_);
    token_ = nullptr;
    token_length_ = token_capacity_ = 0;
    cursor_ = end_ = nullptr;
    alloc_ = nullptr;
}

template <class T>
void CScpParser::BuildPool(UtilPool<T>& pool, T*& storage, u32 count, int nodes_line) {
    u64 node_bytes = u64(count) * sizeof(UtilNode<T>);
    u64 storage_bytes = u64(count) * sizeof(T);
    // The product is taken in 64 bits so that a large count cannot wrap below the limit.
    UTIL_REQUIRE(node_bytes <= 0x7fffffff, FILE_NAME, nodes_line);
    void* nodes = alloc_->Allocate(u32(node_bytes));
    UTIL_REQUIRE(nodes != nullptr, FILE_NAME, nodes_line);
    storage = static_cast<T*>(alloc_->Allocate(u32(storage_bytes)));
    UTIL_REQUIRE(storage != nullptr, FILE_NAME, nodes_line + 5);
    pool.Setup(static_cast<UtilNode<T>*>(nodes), storage, count);
}

template <class T> void CScpParser::FreePool(UtilPool<T>& pool, T*& storage) {
    if (!pool.IsSetUp()) return;
    // Teardown still walks the nodes and then forgets their address, so the pointer is saved
    // before it and the memory released after it.
    UtilNode<T>* nodes = pool.Nodes();
    pool.Teardown();
    alloc_->Release(nodes);
    alloc_->Release(storage);
    storage = nullptr;
}

void CScpParser::Init(UtilAllocator* alloc, u32 token_capacity, u32 keywords, u32 separators) {
    // A non-null token_ marks a parser already initialised, so a second Init is fatal. Two bytes
    // hold one character and its terminator.
    UTIL_REQUIRE(token_ == nullptr && token_capacity >= 2, FILE_NAME, 223);
    alloc_ = alloc ? alloc : UtilSystemAllocator();
    token_ = static_cast<char*>(alloc_->Allocate(token_capacity));
    UTIL_REQUIRE(token_ != nullptr, FILE_NAME, 228);
    token_[0] = 0;
    token_length_ = 0;
    token_capacity_ = token_capacity;
    if (keywords) BuildPool(keywords_, keyword_storage_, keywords, 236);
    if (separators) BuildPool(separators_, separator_storage_, separators, 258);
}

void CScpParser::ScpSetText(const char* text, u32 length, const char* origin) {
    UTIL_REQUIRE(text != nullptr, "Utility.h", 2230);
    UTIL_REQUIRE(length >= 1, "Utility.h", 2239);
    text_ = text;
    token_start_ = text;
    cursor_ = text;
    // The end comes from the length, so the text needs no terminating zero.
    end_ = text + length;
    origin_ = origin;
}

u32 CScpParser::ScpTokenLine() const {
    u32 line = 1;
    for (const char* p = text_; p && p < token_start_; ++p)
        line += *p == '\n';
    return line;
}

bool CScpParser::IsSeparator(char c) {
    if (!separators_.IsSetUp()) return false;
    for (UtilNode<ScpSeparator>* n = separators_.Used().Head(); n; n = n->next)
        if (n->data->c == c) return true;
    return false;
}

s32 CScpParser::ScpAddSeparator(char c) {
    // Refusals come before Take, so a repeated character uses up no node.
    if (!separators_.IsSetUp() || splits_always(c) || IsSeparator(c)) return 0;
    UtilNode<ScpSeparator>* node = separators_.Take();
    if (!node) return 0;
    node->data->c = c;
    return 1;
}

s32 CScpParser::ScpResetSeparators() {
    if (!separators_.IsSetUp()) return 0;
    separators_.Clear();
    return 1;
}

s32 CScpParser::ScpResetKeywords() {
    if (!keywords_.IsSetUp()) return 0;
    keywords_.Clear();
    return 1;
}

namespace {

ScpKeyword* find_keyword(UtilPool<ScpKeyword>& pool, const char* name) {
    for (UtilNode<ScpKeyword>* n = pool.Used().Head(); n; n = n->next)
        if (std::strcmp(n->data->name, name) == 0) return n->data;
    return nullptr;
}

} // namespace

s32 CScpParser::ScpAddKeyword(const char* name, UtilCallback* handler) {
    UTIL_REQUIRE(name != nullptr && handler != nullptr, FILE_NAME, 308);
    // The bound stops the scan at 50, enough to tell a name that is too long. The longest, 49
    // characters, takes 50 bytes with its terminator.
    size_t length = strnlen(name, SCP_KEYWORD_NAME_MAX + 1);
    UTIL_REQUIRE(length <= SCP_KEYWORD_NAME_MAX, FILE_NAME, 309);
    if (!keywords_.IsSetUp() || find_keyword(keywords_, name)) return 0;
    UtilNode<ScpKeyword>* node = keywords_.Take();
    if (!node) return 0;
    std::memcpy(node->data->name, name, length + 1);
    // The handler is borrowed: it must stay valid while the keyword is registered, and the parser
    // does not delete it.
    node->data->handler = handler;
    return 1;
}

s32 CScpParser::ScpDispatchKeyword(const char* token, void* arg) {
    UTIL_REQUIRE(token != nullptr && keywords_.IsSetUp(), FILE_NAME, 507);
    if (strnlen(token, SCP_KEYWORD_NAME_MAX + 1) > SCP_KEYWORD_NAME_MAX) return 0;
    ScpKeyword* keyword = find_keyword(keywords_, token);
    if (!keyword) return 0;
    // A statement its handler refuses is a broken script.
    UTIL_REQUIRE(keyword->handler->Invoke(arg) != 0, FILE_NAME, 521);
    return 1;
}

// Moves the cursor to the start of the next token. False at the end of the
// text and, with same_line, at a line end or a comment.
bool CScpParser::SkipToToken(bool same_line) {
    while (cursor_ < end_) {
        char c = *cursor_;
        if (c == ' ' || c == '\t' || IsSeparator(c)) {
            ++cursor_;
        } else if (c == '\n' || c == '\r') {
            // The cursor stays on the line end, so further same-line calls also answer false until
            // a call without same_line moves past it.
            if (same_line) return false;
            ++cursor_;
        } else if (c == '/' && cursor_ + 1 < end_ && cursor_[1] == '/') {
            if (same_line) return false;
            // Stops on the '\n' itself, which the outer loop then skips as a line end.
            while (cursor_ < end_ && *cursor_ != '\n')
                ++cursor_;
        } else {
            return true;
        }
    }
    return false;
}

// For "pack foo // x" followed by a line "next", calls with 0, 1, 1, 0 give "pack", "foo", null
// and "next".
char* CScpParser::ScpNextToken(s32 same_line) {
    UTIL_REQUIRE(cursor_ != nullptr && end_ != nullptr && token_ != nullptr, FILE_NAME, 421);
    for (;;) {
        if (!SkipToToken(same_line != 0)) return nullptr;
        // A lone "/" only splits tokens.
        if (*cursor_ == '/') {
            ++cursor_;
            continue;
        }
        token_start_ = cursor_;
        u32 length = 0;
        while (cursor_ < end_ && !splits_always(*cursor_) && !IsSeparator(*cursor_)) {
            // Keeps one byte for the terminator: with a capacity of 8, seven characters fit and an
            // eighth is fatal.
            if (length + 1 >= token_capacity_) {
                if (origin_)
                    UtilFatalReason(FILE_NAME, 482, "%s: a word longer than %u characters", origin_,
                                    token_capacity_ - 1);
                UtilFatal(FILE_NAME, 482);
            }
            token_[length++] = *cursor_++;
        }
        token_[length] = 0;
        token_length_ = length;
        return token_;
    }
}
