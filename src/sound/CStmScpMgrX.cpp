/*
 * Builds, for each of two stream packs, a table of one loop flag per file. stream_scripts_load
 * reads each script into the same buffer, binds the reader to the matching pack and calls Load,
 * which dispatches keywords through the parser to OnFileNum, which makes the table, and OnStm,
 * which fills it in pack order. The reader keeps its place in next_index_ and its table in flags_
 * between callbacks. For each script ClearTable and BindPack must come before Load.
 */
#include "sound/CStmScpMgrX.h"

#include "core/disc/MusyXEmuFile.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/stop/ee_fatal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char FILE_NAME[] = "CStmScpMgrX.cpp";

// Accepts a whole decimal token that fits 32 bits and leaves out untouched otherwise. The explicit
// limits matter where long is 64 bits wide, since strtol then takes larger values without an
// error.
bool read_number(const char* token, s32* out) {
    if (!token || !*token) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(token, &end, 10);
    if (errno != 0 || *end != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    *out = s32(value);
    return true;
}

} // namespace

CStmScpMgrX::CStmScpMgrX() {
    on_file_num_.Bind(this, &CStmScpMgrX::OnFileNum);
    on_stm_.Bind(this, &CStmScpMgrX::OnStm);
}

void CStmScpMgrX::Init(CScpParser* parser) {
    UTIL_REQUIRE(parser != nullptr, FILE_NAME, __LINE__);
    parser_ = parser;
    Setup();
}

// NUL splits words: a script is read in whole sectors, padded with zeros.
void CStmScpMgrX::Setup() {
    // The parser is reset before anything is added, so no separator or keyword left by an earlier
    // user of it applies to stream scripts.
    UTIL_REQUIRE(parser_->ScpResetSeparators(), FILE_NAME, __LINE__);
    UTIL_REQUIRE(parser_->ScpAddSeparator('\0'), FILE_NAME, __LINE__);
    UTIL_REQUIRE(parser_->ScpResetKeywords(), FILE_NAME, __LINE__);
    UTIL_REQUIRE(parser_->ScpAddKeyword("#FileNum", &on_file_num_), FILE_NAME, __LINE__);
    UTIL_REQUIRE(parser_->ScpAddKeyword("#Stm", &on_stm_), FILE_NAME, __LINE__);
}

// BindPack must have run, since the handlers check every line against the pack. The table returned
// belongs to the caller; the reader still points to it until ClearTable, and until then a further
// Load returns null.
u8* CStmScpMgrX::Load(const char* text, u32 length) {
    UTIL_REQUIRE(parser_ != nullptr && text != nullptr && length >= 2, FILE_NAME, __LINE__);
    if (flags_) return nullptr;
    next_index_ = 0;
    parser_->ScpSetText(text, length, origin_);
    const char* token = parser_->ScpNextToken(0);
    if (!token || std::strcmp(token, "#FileNum") != 0) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s: a stream script starts with #FileNum, not '%s'",
                        origin_, token ? token : "");
    }
    // Starts with the #FileNum token already fetched, so the table exists before any #Stm line is
    // handled.
    for (; token; token = parser_->ScpNextToken(0)) {
        if (!parser_->ScpDispatchKeyword(token, nullptr)) {
            UtilFatalReason("CStmScpMgrX.h", 44, "%s: line %u: '%s' is no keyword", origin_,
                            parser_->ScpTokenLine(), token);
        }
    }
    // The files after the last #Stm line play once. A script that stops
    // short of its #FileNum has most likely lost its end: said, and played.
    if (flags_ && next_index_ < pack_->count) {
        // Drops one closing backslash from the pack's name for the message. With 10 files and 7
        // #Stm lines, next_index_ is 7: names[7] is the first file without a line, and flags 7 to
        // 9 keep the zero they were allocated with.
        const size_t n = strnlen(pack_->name, sizeof pack_->name);
        const int folder = int(n > 0 && pack_->name[n - 1] == '\\' ? n - 1 : n);
        ee_warning(
            "%s: %d #Stm lines for the %d files of %.*s; %s and the files after it play once",
            origin_, next_index_, pack_->count, folder, pack_->name, pack_->names[next_index_]);
    }
    return flags_;
}

// Never hands back null, so the handlers use the token without a check of their own.
const char* CStmScpMgrX::Argument(const char* statement) {
    const char* token = parser_->ScpNextToken(1);
    if (!token) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s: line %u: %s lacks an argument", origin_,
                        parser_->ScpTokenLine(), statement);
    }
    return token;
}

s32 CStmScpMgrX::OnFileNum(void*) {
    if (flags_) UtilFatalReason(FILE_NAME, __LINE__, "%s: a second #FileNum", origin_);
    UTIL_REQUIRE(pack_ != nullptr, FILE_NAME, __LINE__);
    const char* token = Argument("#FileNum");
    // The count must equal the pack's, because the table is sized from the script's number while
    // OnStm bounds its index by the pack's count.
    if (!read_number(token, &number_) || number_ < 1 || number_ != pack_->count) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "%s: #FileNum %s, but the pack %s holds %d files as %s names them", origin_,
                        token, pack_->name, pack_->count, list_);
    }
    void* block = UtilAlloc(u32(number_) | UTIL_ALLOC_CLEAR);
    UTIL_REQUIRE(block != nullptr, FILE_NAME, __LINE__);
    // UtilUserPtr turns the block into the address used for the bytes. From here a non-null flags_
    // also records that #FileNum has been seen.
    flags_ = static_cast<u8*>(UtilUserPtr(block));
    return 1;
}

s32 CStmScpMgrX::OnStm(void*) {
    if (!flags_ || !pack_) UtilFatalReason(FILE_NAME, __LINE__, "%s: #Stm before #FileNum", origin_);
    const char* token = Argument("#Stm");
    // Tested before names and flags_ are indexed: in a pack of 10 files the eleventh #Stm line
    // arrives with next_index_ at 10 and stops here.
    if (next_index_ >= pack_->count) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "%s: line %u: more #Stm lines than the %d files %s names for %s", origin_,
                        parser_->ScpTokenLine(), pack_->count, list_, pack_->name);
    }
    // Only 0 and 1 can start: anything else is refused here rather than when
    // the stream first plays.
    if (!read_number(token, &number_) || (number_ != 0 && number_ != 1)) {
        UtilFatalReason(FILE_NAME, __LINE__, "%s: line %u: loop flag '%s' is neither 0 nor 1",
                        origin_, parser_->ScpTokenLine(), token);
    }
    const char* name = Argument("#Stm");
    const char* expected = pack_->names[next_index_];
    // The comparison is exact, letter case included. Position alone decides which file a flag
    // belongs to, so a skipped or swapped line would shift the flags of the files after it.
    if (std::strlen(name) >= DVD_NAME_SIZE || std::strcmp(name, expected) != 0) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "%s: line %u: '%.40s' where the pack's file %d is '%s' as %s names it "
                        "(files in pack order, none skipped)",
                        origin_, parser_->ScpTokenLine(), name, next_index_, expected, list_);
    }
    // The index moves on only once flag and name have both passed, so it equals the number of
    // lines accepted so far.
    flags_[next_index_++] = u8(number_);
    return 1;
}

namespace {

// These three arrays share the index p with DVDEmuStreamPack and DVDEmuStreamTable, so their order
// must match the order of the packs there.
const char* const stream_script_paths[2] = {"KOVIR\\data\\sndstm\\stmx.scp",
                                            "KOVIR\\data\\sndstmse\\stmsex.scp"};
const char* const stream_pack_names[2] = {"sndstm", "sndstmse"};
const char* const stream_list_paths[2] = {"KOVIR\\data\\sndstm\\sndstm.scp",
                                          "KOVIR\\data\\sndstmse\\sndstmse.scp"};

} // namespace

void stream_scripts_load(void* buffer, s32 size) {
    UTIL_REQUIRE(buffer != nullptr && size > 0, FILE_NAME, __LINE__);
    // Made once per boot, from the system heap as the disc layer's readers.
    CScpParser* parser = UtilNewInSystemHeap<CScpParser>();
    parser->Init(nullptr, 32, 5, 10);
    CStmScpMgrX* stream_script_reader = UtilNewInSystemHeap<CStmScpMgrX>();
    stream_script_reader->Init(parser);
    for (s32 p = 0; p < 2; ++p) {
        const char* path = stream_script_paths[p];
        const std::string shown = disc_path_shown(path);
        const FilePack* pack = DVDEmuStreamPack[p];
        if (!pack) {
            UtilFatalReason(FILE_NAME, __LINE__, "%s: the disc has no pack '%s' for it",
                            shown.c_str(), stream_pack_names[p]);
        }
        s32 need = 0;
        if (mxeGetFileSize(path, &need) < 0) {
            UtilDiscFileFatal("stream script %s cannot be opened: %s", shown.c_str(),
                              disc_last_error().c_str());
        }
        // The spare 64 bytes cover the rounding below, which can skip up to 63 bytes at the start
        // of the buffer. A need of 4096 therefore takes a buffer of at least 4160.
        if (need + 64 > size) {
            UtilFatalReason(FILE_NAME, __LINE__, "stream script %s: %d bytes do not fit %d",
                            shown.c_str(), need - 64, size);
        }
        // Both scripts pass through this buffer, so clearing it keeps the first one's text from
        // trailing behind a shorter second one.
        std::memset(buffer, 0, size_t(size));
        if (!mxeLoadFile(path, buffer, 0)) {
            UtilFatalReason(FILE_NAME, __LINE__, "stream script %s cannot be read: %s",
                            shown.c_str(), disc_last_error().c_str());
        }
        // Rounds up to a multiple of 64: a buffer at 0x1010 gives 0x1040, and one already aligned
        // stays put. The word found there is the text's length, and the text itself begins
        // MXE_FILE_HEAD bytes further on.
        u8* head =
            reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(buffer) + 63) & ~uintptr_t{63});
        const u32 length = *reinterpret_cast<u32*>(head);
        if (length < 2)
            UtilFatalReason(FILE_NAME, __LINE__, "stream script %s is empty", shown.c_str());
        // On the second pass the reader still holds the first pack's table, and Load would return
        // null. Forgetting it loses nothing, as DVDEmuStreamTable[0] already points to it.
        stream_script_reader->ClearTable();
        stream_script_reader->BindPack(pack, path, stream_list_paths[p]);
        u8* table = stream_script_reader->Load(reinterpret_cast<const char*>(head + MXE_FILE_HEAD),
                                               length);
        UTIL_REQUIRE(table != nullptr, FILE_NAME, __LINE__);
        DVDEmuStreamTable[p] = table;
    }
}
