// The tokenizer and keyword dispatcher behind the ".scp" text scripts (file
// packs, sound banks, stream scripts). Tokens are split by spaces, tabs, line
// ends, "/" and the registered separators; "//" starts a comment that runs to
// the end of the line. A manager registers its keywords with handlers, then
// reads each statement: the keyword with ScpNextToken(0), its arguments with
// ScpNextToken(1) so that a missing argument shows as null instead of taking
// the next line's first word.
#pragma once
#include "core/util/UtilList.h"
#include "core/util/Utility.h"
#include "platform/types.h"

constexpr u32 SCP_KEYWORD_NAME_SIZE = 52;
constexpr u32 SCP_KEYWORD_NAME_MAX = 49;

struct ScpKeyword {
    char name[SCP_KEYWORD_NAME_SIZE];
    UtilCallback* handler;
};

struct ScpSeparator {
    char c;
};

class CScpParser {
  public:
    CScpParser();
    virtual ~CScpParser();
    CScpParser(const CScpParser&) = delete;
    CScpParser& operator=(const CScpParser&) = delete;

    // Token buffer of token_capacity bytes (at least 2: tokens are shorter);
    // room for that many keywords and separators (0: none). Memory comes from
    // alloc, or from the system heap when alloc is null.
    void Init(UtilAllocator* alloc, u32 token_capacity, u32 keywords, u32 separators);

    // The text to read next; it must outlive the reading. origin (may be
    // null) names the script in the report of a word too long to read.
    void ScpSetText(const char* text, u32 length, const char* origin = nullptr);

    // 1 when registered; 0 without a separator pool, when full, for a
    // character that already splits tokens, or when already registered.
    s32 ScpAddSeparator(char c);
    // 1 when registered; 0 without a keyword pool, when full or when known.
    s32 ScpAddKeyword(const char* name, UtilCallback* handler);
    // Empty the lists: 1, or 0 when the list does not exist.
    s32 ScpResetSeparators();
    s32 ScpResetKeywords();

    // The next token in the parser's buffer, or null at the end of the text
    // (or, with same_line, at the end of the line).
    char* ScpNextToken(s32 same_line);
    // The line (from 1) of the text on which the last token began, for
    // messages.
    u32 ScpTokenLine() const;

    // 0 when token is no keyword; else runs its handler with arg, which
    // must accept the statement, and answers 1.
    s32 ScpDispatchKeyword(const char* token, void* arg);

  private:
    template <class T> void BuildPool(UtilPool<T>& pool, T*& storage, u32 count, int nodes_line);
    template <class T> void FreePool(UtilPool<T>& pool, T*& storage);
    bool IsSeparator(char c);
    bool SkipToToken(bool same_line);

    UtilAllocator* alloc_ = nullptr;
    const char* text_ = nullptr;
    const char* token_start_ = nullptr;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    const char* origin_ = nullptr;
    char* token_ = nullptr;
    u32 token_length_ = 0;
    u32 token_capacity_ = 0;
    UtilPool<ScpKeyword> keywords_;
    ScpKeyword* keyword_storage_ = nullptr;
    UtilPool<ScpSeparator> separators_;
    ScpSeparator* separator_storage_ = nullptr;
};
