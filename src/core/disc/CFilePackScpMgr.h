// Reads a file pack's list of files, a ".scp" script:
//     #FileNum <count>
//     #define <symbol> <index> <name>      (once per index)
// into a pack record. Every index from 0 to count - 1 must be named once,
// names shorter than 32 characters and in ascending byte order (the DVD
// emulation finds them by binary search). A list that breaks any of this
// stops the program naming the list.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "core/util/ScpParser.h"
#include "core/util/UtilList.h"

class CFilePackScpMgr {
  public:
    CFilePackScpMgr();
    CFilePackScpMgr(const CFilePackScpMgr&) = delete;
    CFilePackScpMgr& operator=(const CFilePackScpMgr&) = delete;

    // Takes parser (its pools already built) and registers the list's
    // separators and keywords on it.
    void Init(CScpParser* parser);
    // Forgets the record of the last list, which its caller keeps.
    void ClearRecord() { pack_ = nullptr; }
    // A new pack record (from the system heap) for the list text of length
    // bytes, origin naming it in messages; null while the last record is
    // still held.
    FilePack* Load(const char* text, u32 length, const char* origin);

  private:
    void Setup();
    void Parse();
    void CheckNames();
    s32 OnFileNum(void* arg);
    s32 OnDefine(void* arg);
    // The next word of the statement, or null at its line's end.
    const char* Argument();

    UtilMemberCallback<CFilePackScpMgr> on_file_num_;
    UtilMemberCallback<CFilePackScpMgr> on_define_;
    CScpParser* parser_ = nullptr;
    FilePack* pack_ = nullptr;
    char origin_[96] = {}; // as messages show it
};
