// Reads a sound bank's script, a ".scp" text:
//     unit <count> <base>                 (once, first)
//     mxm <index> <a> <b> <flag>          (any number)
// into an mxm_unit: the bank answers for the sound ids base to
// base + count - 1, and entry id - base says where each sound lives. A
// script that breaks any rule stops the program naming the script.
#pragma once
#include "core/util/ScpParser.h"
#include "core/util/UtilList.h"
#include "platform/types.h"

struct mxm_entry {
    s32 a;   // server sound number + 1 (when b is negative)
    s32 b;   // collection sample index + 1; negative: the sound is on the server
    s8 flag; // 1 looping, 0 one-shot
};

struct mxm_unit {
    s32 count; // >= 1
    s32 base;  // first sound id, >= 0
    s32 last;  // base + count - 1
    mxm_entry* entries;
};

// Ids are 16 bits wide: a unit running past this answers for ids nothing can
// ask for.
constexpr s32 MXM_LAST_ID = 65535;

class CSndScpMgr;

// A keyword handler of the sound-bank script reader: runs the reader's
// member bound to it. Going away leaves it unbound, so a call through a
// stale pointer stops with the report rather than running a dead reader.
class SndScpHandler final : public UtilMemberCallback<CSndScpMgr> {
  public:
    ~SndScpHandler() override { SndScpHandlerDelete(); }
    s32 Invoke(void* arg) override { return SndScpHandlerInvoke(arg); }
    s32 SndScpHandlerInvoke(void* arg) { return UtilMemberCallback::Invoke(arg); }
    void SndScpHandlerDelete() { Unbind(); }
};

class CSndScpMgr {
  public:
    CSndScpMgr();
    CSndScpMgr(const CSndScpMgr&) = delete;
    CSndScpMgr& operator=(const CSndScpMgr&) = delete;

    // Takes parser (its pools already built) and registers the keywords.
    void Init(CScpParser* parser);
    // Separators and keywords again: the parser is shared with other script
    // managers, each registering its own before it reads.
    void Setup();
    // The table parsed from text (length bytes; zeros after the text are
    // blanks, and its last line ends with a line feed), or null while a
    // table is still held. origin names the script in messages.
    mxm_unit* Load(const char* text, u32 length, const char* origin = nullptr);
    // Frees the held table (entries and head) and holds none.
    void Release();

    mxm_unit* Table() const { return table_; }
    void SetTable(mxm_unit* table) { table_ = table; }

  private:
    void Parse();
    s32 OnUnit(void* arg);
    s32 OnMxm(void* arg);
    // The statement's next argument as a whole number within [low, high].
    s32 Number(const char* keyword, const char* what, s32 low, s32 high);

    SndScpHandler on_unit_;
    SndScpHandler on_mxm_;
    CScpParser* parser_ = nullptr;
    mxm_unit* table_ = nullptr;
    char origin_[96] = "sound bank script"; // as messages show it
};
