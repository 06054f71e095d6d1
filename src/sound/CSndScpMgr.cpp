/*
 * Turns the text of a sound bank script into a heap table that maps a run of sound ids to where
 * each sound lives. Load checks the raw bytes, then Parse hands each keyword to the shared parser,
 * which calls back into OnUnit or OnMxm; these pull their own arguments through Number and fill
 * the table held in table_. Init must come before Load, and Setup again whenever another script
 * manager has used the parser since. One table is held at a time, so it has to be released or
 * replaced before the next Load.
 */
#include "sound/CSndScpMgr.h"

#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char FILE_NAME[] = "CSndScpMgr.cpp";

// The request for zeroed memory travels in the size word itself, so a size must leave that bit
// free. OnUnit and OnMxm rely on the zeroing: a null entries pointer means that no unit has been
// read yet.
void* heap0_alloc(u32 size) {
    return UtilSystemAllocator()->Allocate(size | UTIL_ALLOC_CLEAR);
}

void heap0_free(void* p) {
    UtilSystemAllocator()->Release(p);
}

} // namespace

// The handlers are bound to this very object and Setup gives the parser their addresses, so the
// reader must stay in place for as long as the parser may call them.
CSndScpMgr::CSndScpMgr() {
    on_unit_.Bind(this, &CSndScpMgr::OnUnit);
    on_mxm_.Bind(this, &CSndScpMgr::OnMxm);
}

void CSndScpMgr::Init(CScpParser* parser) {
    UTIL_REQUIRE(parser != nullptr, FILE_NAME, 40);
    parser_ = parser;
    Setup();
}

// NUL splits words because a script is read in whole sectors, padded with
// zeros.
void CSndScpMgr::Setup() {
    UTIL_REQUIRE(parser_ != nullptr, FILE_NAME, 48);
    UTIL_REQUIRE(parser_->ScpResetSeparators(), FILE_NAME, 50);
    UTIL_REQUIRE(parser_->ScpAddSeparator('\0'), FILE_NAME, 52);
    UTIL_REQUIRE(parser_->ScpResetKeywords(), FILE_NAME, 54);
    UTIL_REQUIRE(parser_->ScpAddKeyword("unit", &on_unit_), FILE_NAME, 56);
    UTIL_REQUIRE(parser_->ScpAddKeyword("mxm", &on_mxm_), FILE_NAME, 58);
}

mxm_unit* CSndScpMgr::Load(const char* text, u32 length, const char* origin) {
    UTIL_REQUIRE(text != nullptr && parser_ != nullptr, FILE_NAME, 70);
    const std::string shown = origin ? disc_path_shown(origin) : "sound bank script";
    if (length < 2) {
        UtilFatalReason(FILE_NAME, 70,
                        length == 0 ? "%s is empty" : "%s: one byte is no sound bank script",
                        shown.c_str());
    }
    // The held table is left untouched, and so is origin_. The table returned below also stays
    // held here, so a caller that frees it by other means must also clear it with SetTable.
    if (table_) return nullptr;
    std::snprintf(origin_, sizeof origin_, "%s", shown.c_str());
    parser_->ScpSetText(text, length, origin_);
    // A script is lines of text, padded with zeros to its sector. Zeros
    // written over a stretch of it, or a cut inside a line, can leave a
    // script that still parses ("unit 500 1000" read as "unit 500 1" or
    // "unit 500 10"), whose sounds would be missing or play other samples
    // without a word.
    u32 end = length;
    // Leaves end just past the last byte that is not zero: "unit 2 10" and its line feed in a
    // 2048-byte read give 10. Text of zeros alone gives 0, skips both damage checks and is refused
    // by Parse, which finds no unit.
    while (end > 0 && text[end - 1] == '\0')
        --end;
    if (const void* zero = std::memchr(text, 0, end)) {
        UtilFatalReason(FILE_NAME, 180, "%s: a zero byte at %u inside its text (damaged)", origin_,
                        u32(static_cast<const char*>(zero) - text));
    }
    Parse();
    // Checked after Parse, so a cut that also breaks a statement is reported with its line number
    // first.
    if (end > 0 && text[end - 1] != '\n') {
        UtilFatalReason(FILE_NAME, 181, "%s: its last line has no line feed (cut short)", origin_);
    }
    return table_;
}

// The entries go first, as only the head knows where they are. Does nothing when no table is held.
void CSndScpMgr::Release() {
    if (!table_) return;
    heap0_free(table_->entries);
    heap0_free(table_);
    table_ = nullptr;
}

void CSndScpMgr::Parse() {
    const char* token = parser_->ScpNextToken(0);
    if (!token || std::strcmp(token, "unit") != 0) {
        UtilFatalReason(FILE_NAME, 101, "%s: a sound bank script starts with unit, not '%s'",
                        origin_, token ? token : "");
    }
    UTIL_REQUIRE(table_ == nullptr, FILE_NAME, 104);
    table_ = static_cast<mxm_unit*>(heap0_alloc(sizeof(mxm_unit)));
    UTIL_REQUIRE(table_ != nullptr, FILE_NAME, 106);
    // The first token was only looked at above, so the loop starts by dispatching that same unit.
    // Each handler consumes its own arguments, which leaves the next token to be a keyword.
    for (; token; token = parser_->ScpNextToken(0)) {
        if (!parser_->ScpDispatchKeyword(token, nullptr)) {
            UtilFatalReason("CSndScpMgr.h", 70, "%s: line %u: '%s' is no keyword (unit, mxm)",
                            origin_, parser_->ScpTokenLine(), token);
        }
    }
}

// Each call consumes one token, so handlers must call this in the order the arguments are written.
s32 CSndScpMgr::Number(const char* keyword, const char* what, s32 low, s32 high) {
    const char* token = parser_->ScpNextToken(1);
    if (!token) {
        UtilFatalReason(FILE_NAME, 130, "%s: line %u: %s without its %s", origin_,
                        parser_->ScpTokenLine(), keyword, what);
    }
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise condemn a good number. The test below also refuses trailing characters, as in
    // "12x", and a token without digits.
    errno = 0;
    long value = std::strtol(token, &end, 10);
    if (errno != 0 || *end != 0 || end == token || value < low || value > high) {
        UtilFatalReason(FILE_NAME, 136, "%s: line %u: %s: %s '%s' is not a number from %d to %d",
                        origin_, parser_->ScpTokenLine(), keyword, what, token, low, high);
    }
    return static_cast<s32>(value);
}

s32 CSndScpMgr::OnUnit(void*) {
    if (table_->entries) UtilFatalReason(FILE_NAME, 150, "%s: a second unit", origin_);
    const s32 count = Number("unit", "count", 1, MXM_LAST_ID + 1);
    const s32 base = Number("unit", "base", 0, MXM_LAST_ID);
    // Both values are already bounded, so the sum cannot overflow. "unit 500 1000" covers ids 1000
    // to 1499; "unit 2 65535" would reach 65536 and is refused.
    if (base + count - 1 > MXM_LAST_ID) {
        UtilFatalReason(FILE_NAME, 155, "%s: unit %d %d runs past sound id %d", origin_, count,
                        base, MXM_LAST_ID);
    }
    auto* entries = static_cast<mxm_entry*>(heap0_alloc(u32(count) * sizeof(mxm_entry)));
    UTIL_REQUIRE(entries != nullptr, FILE_NAME, 160);
    table_->count = count;
    table_->base = base;
    table_->last = base + count - 1;
    table_->entries = entries;
    return 1;
}

// A loop flag is 0 or 1: anything else would be taken now and stop an effect
// start later, far from the script that caused it.
s32 CSndScpMgr::OnMxm(void*) {
    if (!table_->entries) UtilFatalReason(FILE_NAME, 170, "%s: mxm before unit", origin_);
    // The index counts from the unit's base and is not a sound id: with base 1000, index 5
    // describes sound 1005. A repeated index overwrites the earlier entry, and an index never
    // named stays all zero.
    const s32 index = Number("mxm", "index", 0, table_->count - 1);
    const s32 a = Number("mxm", "server sound", INT32_MIN, INT32_MAX);
    const s32 b = Number("mxm", "sample", INT32_MIN, INT32_MAX);
    const s32 flag = Number("mxm", "loop flag", 0, 1);
    table_->entries[index] = {a, b, static_cast<s8>(flag)};
    return 1;
}
