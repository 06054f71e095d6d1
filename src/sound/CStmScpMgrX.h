// Reads a stream pack's stream script: the loop flag of every file of the
// pack, in the pack's own order,
//     #FileNum <count>
//     #Stm <flag> <name>      (one line per file, from the first)
// checked against the pack's file list: the count must be the pack's, each
// name the pack's file at that place, each flag 0 (plays once) or 1 (loops).
// Files after the last line keep flag 0. A script that breaks any of this
// stops the program naming the script.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "core/util/ScpParser.h"
#include "core/util/UtilList.h"
#include "platform/disc/disc_path.h"

#include <cstdio>

class CStmScpMgrX;

// A keyword handler of the stream-script reader: runs the reader's member
// bound to it. Going away leaves it unbound, so a call through a stale
// pointer stops with the report rather than running a dead reader.
class StmScpHandler final : public UtilMemberCallback<CStmScpMgrX> {
  public:
    ~StmScpHandler() override { StmScpHandlerDelete(); }
    s32 Invoke(void* arg) override { return StmScpHandlerInvoke(arg); }
    s32 StmScpHandlerInvoke(void* arg) { return UtilMemberCallback::Invoke(arg); }
    void StmScpHandlerDelete() { Unbind(); }
};

class CStmScpMgrX {
  public:
    CStmScpMgrX();
    CStmScpMgrX(const CStmScpMgrX&) = delete;
    CStmScpMgrX& operator=(const CStmScpMgrX&) = delete;

    void Init(CScpParser* parser);
    void Setup();
    // The pack the next script is checked against, the script's name and
    // the pack's list's (the other file a mismatch may lie in) for messages.
    void BindPack(const FilePack* pack, const char* origin, const char* list = "its list") {
        pack_ = pack;
        std::snprintf(origin_, sizeof origin_, "%s", disc_path_shown(origin).c_str());
        std::snprintf(list_, sizeof list_, "%s", disc_path_shown(list).c_str());
    }
    // Forgets the table of the last script, which its caller keeps.
    void ClearTable() { flags_ = nullptr; }
    // The pack's flag table (from the system heap), one byte per file; null
    // while the last table is still held.
    u8* Load(const char* text, u32 length);

  private:
    s32 OnFileNum(void* arg);
    s32 OnStm(void* arg);
    const char* Argument(const char* statement);

    StmScpHandler on_file_num_;
    StmScpHandler on_stm_;
    CScpParser* parser_ = nullptr;
    u8* flags_ = nullptr;
    s32 next_index_ = 0;
    s32 number_ = 0;
    const FilePack* pack_ = nullptr;
    // As messages show them.
    char origin_[96] = "stream script";
    char list_[96] = "its list";
};

// The boot's reading of both stream scripts ("KOVIR\data\sndstm\stmx.scp"
// and "KOVIR\data\sndstmse\stmsex.scp") into DVDEmuStreamTable, through
// buffer of size bytes. A missing pack or script stops the program.
void stream_scripts_load(void* buffer, s32 size);
