// What makes a save on the card damaged, told on standard error when the
// player is asked whether to write over it: each wrong file by its path and
// why (missing, cut short, failing its check, or a file the card folder holds
// but the card could not take), so that "may be damaged" is never the only
// word about a save the player is about to lose or a load refuses.
#include "core/util/crc16.h"
#include "save/memcard.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const mc_dir_entry* listed(const mc_state* s, const char* name) {
    for (s32 i = 0; i < s->entry_count && i < MC_LIST_MAX; ++i)
        if (std::strncmp(s->entries[i].name, name, sizeof s->entries[i].name) == 0)
            return &s->entries[i];
    return nullptr;
}

// One file of the save: "" when nothing is wrong with it.
std::string file_why(const mc_state* s, const char* name, u32 absent, u32 wrong, u32 want,
                     const u8* v) {
    const std::string in_dir = std::string(s->job->dir) + "/" + name;
    const std::string path = mc_lib_card_dir(0) + "/" + in_dir;
    if (s->file_flags & absent) {
        const std::string hidden = mc_lib_hidden_why(0, in_dir);
        return hidden.empty() ? path + " is missing" : hidden;
    }
    if (!(s->file_flags & wrong)) return std::string();
    const mc_dir_entry* e = listed(s, name);
    if (e && want && e->size != want)
        return path + " is " + std::to_string(e->size) + " bytes, not " + std::to_string(want);
    if (wrong != MC_FILE_BAD_DATA) return path + " is not as the game writes it";
    // The data file has its size: the read-back check found it wrong.
    const mc_job* j = s->job;
    if (!v) return path + " cannot be read back";
    const u16 stored = u16(v[0] | v[1] << 8);
    const u16 computed = crc16(s32(j->card_size) - 2, v + 2);
    if (stored != computed) {
        char crcs[64];
        std::snprintf(crcs, sizeof crcs, " fails its check (CRC %04X stored, %04X computed)",
                      stored, computed);
        return path + crcs;
    }
    if (v[3] != j->row->version)
        return path + " is of version " + std::to_string(v[3]) + ", not " +
               std::to_string(j->row->version);
    return path + " cannot be read back";
}

} // namespace

void mc_tell_damage(const mc_state* s, const u8* read) {
    const mc_job* j = s->job;
    if (!j || j->kind == MC_KIND_REPLAY) return;
    const mc_expected_sizes want = mc_expected(j->kind);
    std::string why;
    for (const std::string& one :
         {file_why(s, j->dir, MC_FILE_NO_DATA, MC_FILE_BAD_DATA, want.data, read),
          file_why(s, j->row->icon, MC_FILE_NO_ICON, MC_FILE_BAD_ICON, want.icon, read),
          file_why(s, "icon.sys", MC_FILE_NO_ICON_SYS, MC_FILE_BAD_ICON_SYS, ICON_SYS_SIZE, read)})
        if (!one.empty()) why += (why.empty() ? "" : "; ") + one;
    if (why.empty()) why = "its files are not as the game writes them";
    std::fprintf(
        stderr, "kovir: %s\n",
        ee_printable("the save in " + mc_lib_card_dir(0) + "/" + j->dir + " may be damaged: " + why)
            .c_str());
}
