/*
 * Turns the text of a pack list into a FilePack record by driving a script parser with two keyword
 * callbacks. Init must come first, because it binds the callbacks and registers them with the
 * separators; Load then hands over the text and Parse dispatches its words. The #FileNum callback
 * allocates the name array that the #define callback fills, so the count has to lead the list.
 * When the words run out, the names are checked as a whole. The record being built is held in
 * pack_, which also blocks a further Load until ClearRecord.
 */
#include "core/disc/CFilePackScpMgr.h"

#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char FILE_NAME[] = "CFilePackScpMgr.cpp";

// A whole token of decimal digits (with an optional sign) within [low, high];
// anything else is no number at all, never a silent 0.
bool read_number(const char* token, s32 low, s32 high, s32* out) {
    if (!token || !*token) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    long value = std::strtol(token, &end, 10);
    // With limits 1 to 65535, "12x" fails because end rests on 'x', "-" because nothing converts
    // and end stays on the sign, and "0" on the range. On failure *out is left untouched.
    if (errno != 0 || *end != 0 || value < low || value > high) return false;
    *out = static_cast<s32>(value);
    return true;
}

} // namespace

CFilePackScpMgr::CFilePackScpMgr() = default;

void CFilePackScpMgr::Init(CScpParser* parser) {
    UTIL_REQUIRE(parser != nullptr, FILE_NAME, 35);
    parser_ = parser;
    on_file_num_.Bind(this, &CFilePackScpMgr::OnFileNum);
    on_define_.Bind(this, &CFilePackScpMgr::OnDefine);
    Setup();
}

// NUL splits words because a list is read in whole sectors, padded with
// zeros.
void CFilePackScpMgr::Setup() {
    UTIL_REQUIRE(parser_->ScpResetSeparators(), FILE_NAME, 44);
    UTIL_REQUIRE(parser_->ScpAddSeparator('\0'), FILE_NAME, 47);
    UTIL_REQUIRE(parser_->ScpAddSeparator('('), FILE_NAME, 50);
    UTIL_REQUIRE(parser_->ScpAddSeparator(')'), FILE_NAME, 53);
    UTIL_REQUIRE(parser_->ScpAddSeparator('*'), FILE_NAME, 56);
    UTIL_REQUIRE(parser_->ScpResetKeywords(), FILE_NAME, 60);
    UTIL_REQUIRE(parser_->ScpAddKeyword("#FileNum", &on_file_num_), FILE_NAME, 63);
    UTIL_REQUIRE(parser_->ScpAddKeyword("#define", &on_define_), FILE_NAME, 66);
}

FilePack* CFilePackScpMgr::Load(const char* text, u32 length, const char* origin) {
    UTIL_REQUIRE(parser_ != nullptr && text != nullptr && length >= 2, FILE_NAME, 80);
    // A held record is refused, not overwritten, which is why read_pack_list calls ClearRecord
    // just before each Load.
    if (pack_) return nullptr;
    std::snprintf(origin_, sizeof origin_, "%s",
                  origin ? disc_path_shown(origin).c_str() : "pack list");
    parser_->ScpSetText(text, length, origin_);
    Parse();
    return pack_;
}

void CFilePackScpMgr::Parse() {
    const char* token = parser_->ScpNextToken(0);
    if (!token || std::strcmp(token, "#FileNum") != 0) {
        UtilFatalReason(FILE_NAME, 101, "%s: a pack list starts with #FileNum, not '%s'", origin_,
                        token ? token : "");
    }
    // Cleared memory matters: OnFileNum takes a non-null names pointer as the sign of an earlier
    // #FileNum.
    void* block = UtilAlloc(sizeof(FilePack) | UTIL_ALLOC_CLEAR);
    UTIL_REQUIRE(block != nullptr, FILE_NAME, 104);
    pack_ = static_cast<FilePack*>(UtilUserPtr(block));
    // The loop starts with the word already read, so #FileNum itself is dispatched first. The
    // callbacks take their own arguments through Argument, which leaves the next statement's
    // keyword for the loop.
    for (; token; token = parser_->ScpNextToken(0))
        parser_->ScpDispatchKeyword(token, nullptr);
    CheckNames();
}

const char* CFilePackScpMgr::Argument() {
    return parser_->ScpNextToken(1);
}

s32 CFilePackScpMgr::OnFileNum(void*) {
    if (pack_->names) UtilFatalReason(FILE_NAME, 133, "%s: a second #FileNum", origin_);
    const char* token = Argument();
    if (!token) UtilFatalReason(FILE_NAME, 136, "%s: #FileNum without a file count", origin_);
    s32 count = 0;
    if (!read_number(token, 1, DVD_PACK_FILES_MAX, &count)) {
        UtilFatalReason(FILE_NAME, 139, "%s: file count '%s' is not a number from 1 to %d", origin_,
                        token, DVD_PACK_FILES_MAX);
    }
    // Cleared so that an empty first byte marks an index without a name; OnDefine and CheckNames
    // both test for it. The largest count asks for 65535 * 32 = 2097120 bytes.
    void* block = UtilAlloc((static_cast<u32>(count) * DVD_NAME_SIZE) | UTIL_ALLOC_CLEAR);
    UTIL_REQUIRE(block != nullptr, FILE_NAME, 142);
    pack_->names = static_cast<char(*)[DVD_NAME_SIZE]>(UtilUserPtr(block));
    pack_->count = count;
    return 1;
}

s32 CFilePackScpMgr::OnDefine(void*) {
    char symbol[DVD_NAME_SIZE] = {};
    // The symbol serves the messages alone and is not stored in the record; a long one is cut to
    // 31 characters.
    if (const char* token = Argument()) std::snprintf(symbol, sizeof symbol, "%s", token);
    const char* token = Argument();
    if (!token) {
        UtilFatalReason(FILE_NAME, 159, "%s: #define %s without a file index", origin_, symbol);
    }
    s32 index = 0;
    if (!read_number(token, 0, pack_->count - 1, &index)) {
        UtilFatalReason(FILE_NAME, 162, "%s: #define %s: index '%s' is not a number from 0 to %d",
                        origin_, symbol, token, pack_->count - 1);
    }
    const char* name = Argument();
    if (!name) {
        UtilFatalReason(FILE_NAME, 165, "%s: #define %s %d without a file name", origin_, symbol,
                        index);
    }
    if (std::strlen(name) >= DVD_NAME_SIZE) {
        UtilFatalReason(FILE_NAME, 166,
                        "%s: #define %s %d: the name '%s' is longer than %u characters", origin_,
                        symbol, index, name, DVD_NAME_SIZE - 1);
    }
    // Paths split at a backslash and drop elements that start with a dot, so
    // such a name could never be opened: refused here rather than when the
    // game asks for the file.
    if (std::strpbrk(name, "\\/") || name[0] == '.') {
        UtilFatalReason(FILE_NAME, 167,
                        "%s: line %u: #define %s %d: no path can reach the name '%s' (it holds a "
                        "'\\' or '/', or starts with '.')",
                        origin_, parser_->ScpTokenLine(), symbol, index, name);
    }
    char* slot = pack_->names[index];
    if (slot[0]) {
        UtilFatalReason(FILE_NAME, 168, "%s: index %d is defined twice ('%s' and '%s')", origin_,
                        index, slot, name);
    }
    // The length check above leaves at most 31 characters, so the terminator still fits the
    // 32-byte slot.
    std::memcpy(slot, name, std::strlen(name) + 1);
    return 1;
}

// Names are found by binary search: an unnamed index or a name out of byte
// order would leave files that no path can reach.
void CFilePackScpMgr::CheckNames() {
    // Runs after the whole list because #define lines may give the indices in any order. Comparing
    // neighbours is enough to prove the full order, and >= also refuses equal names. Byte order
    // puts "B.tpl" before "a.tpl".
    for (s32 i = 0; i < pack_->count; ++i) {
        const char* name = pack_->names[i];
        if (!name[0]) UtilFatalReason(FILE_NAME, 120, "%s: index %d has no #define", origin_, i);
        if (i > 0 && std::strcmp(pack_->names[i - 1], name) >= 0) {
            UtilFatalReason(FILE_NAME, 121,
                            "%s: names out of order: '%s' (index %d) does not come after '%s' "
                            "(index %d) in byte order",
                            origin_, name, i, pack_->names[i - 1], i - 1);
        }
    }
}
