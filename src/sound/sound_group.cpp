/*
 * Loads sound groups from disc and removes them again in last-in, first-out order.
 * sound_group_load turns a table row into file paths, loads the effect-server pair, the script and
 * the samples, pushes one bank, then marks the row's slot and adds the group to the stack. The two
 * pop functions share pop_top and differ only in the depth they accept, so the resident groups
 * must be loaded first to sit at the bottom. sound_group_reset clears the records and pops no
 * bank.
 */
#include "sound/sound_group.h"

#include "core/disc/MusyXEmuFile.h"
#include "core/os/os.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "sound/MusyXEmuSe.h"
#include "sound/emx_client.h"
#include "sound/sound.h"

#include <cstdio>

// Slots are not unique to rows: several rows share slot 0, and of those only row 1 is accepted for
// loading.
const sound_group_entry sound_group_table[SOUND_GROUPS] = {
    {"GRPse04", 3, 0, 0, "allse"},
    {"GRPse01", 0, 0, 0, "allse"},
    {"GRPse02", 1, 0, 0, "allse"},
    {"GRPse03", 2, 0, 0, "allse"},
    {"GRPnar", 7, 0, 0, "allse"},
    {"GRPboy", 4, 0, 0, "allse"},
    {"GRPgirl", 6, 0, 0, "allse"},
    {"GRPvevi", 5, 0, 0, "allse"},
    {"GRPgoli", 8, 0, 0, "allse"},
    {"GRPbil_set", 5, 0, 1, "bil"},
    {"GRPbow_set", 6, 0, 2, "bowl"},
    {"GRPfight_set", 10, 0, 3, "fight"},
    {"GRPgolf_set", 7, 0, 4, "golf"},
    {"GRPrace_set", 8, 0, 5, "race"},
    {"GRPtarget_set", 9, 0, 6, "target"},
    {"GRPcomn_set", 2, 0, 7, "comn"},
    {"GRPending", 4, 0, 8, "ending"},
    {"GRPfutsal_set", 11, 0, 9, "futsal"},
    {"GRPboat_set", 12, 0, 10, "boat"},
    {"GRPdog_set", 13, 0, 11, "dog"},
    {"GRPgun_set", 14, 0, 12, "gun"},
    {"GRPcomn2_set", 3, 0, 13, "comn2"},
    {"GRPs1a_set", 15, 0, 14, "s1a"},
    {"GRPsel_set", 1, 0, 15, "sel"},
    {"GRPstream", 0xFFFF, 0xFFFF, 0, "allse"},
    {"GRPend", 0xFFFE, 0xFFFF, 0, "allse"},
    {"GRPappse0", 100, 0, 16, "appse0"},
};

sound_group_slot sound_group_slots[SOUND_GROUP_SLOTS];
sound_group_stack_t sound_group_stack = {{-1, -1, -1, -1, -1, -1, -1, -1}, 0};

namespace {

const char FILE_NAME[] = "sound";

// The ending's group is taken too, so that its load and pop balance.
constexpr s32 accepted[] = {1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 26};
constexpr s32 resident[] = {1, 15, 21, 26};

const char* const language_suffix[] = {"", "_g", "_f", "_s", "_i"};

bool on_stack(s32 group) {
    for (s32 i = 0; i < sound_group_stack.depth; ++i)
        if (sound_group_stack.ids[i] == group) return true;
    return false;
}

// Needs a depth of at least 1, which both callers test. emxPopGroup and mxePopBank take no
// argument, so the stack must mirror the order of the loads.
void pop_top() {
    sound_group_stack_t& st = sound_group_stack;
    --st.depth;
    const s32 group = st.ids[st.depth];
    emxPopGroup();
    mxePopBank();
    sound_group_slot& slot = sound_group_slots[sound_group_table[group].slot];
    slot.loaded = 0;
    slot.samples = nullptr;
    slot.samples_size = 0;
    st.ids[st.depth] = -1;
}

} // namespace

bool sound_group_accepted(s32 group) {
    for (s32 g : accepted)
        if (g == group) return true;
    return false;
}

bool sound_group_resident(s32 group) {
    for (s32 g : resident)
        if (g == group) return true;
    return false;
}

// Group 9 gives sndvrk\bil_g.acx for language 1 and sndvrk\bil.acx for language 0 or 5; the range
// test also keeps the index inside language_suffix.
void sound_group_collection_path(s32 group, s32 language, char* out, u32 size) {
    const char* suffix = language >= 1 && language <= 4 ? language_suffix[language] : "";
    std::snprintf(out, size, "sndvrk\\%s%s.acx", sound_group_table[group].base,
                  suffix);
}

void sound_group_reset() {
    for (sound_group_slot& slot : sound_group_slots)
        slot = sound_group_slot();
    for (s32& id : sound_group_stack.ids)
        id = -1;
    sound_group_stack.depth = 0;
}

void sound_group_load(s32 group) {
    if (!sound_group_accepted(group)) return;
    const bool is_resident = sound_group_resident(group);
    const sound_group_entry& row = sound_group_table[group];
    sound_group_slot& slot = sound_group_slots[row.slot];
    // Refuses silently when the stack is full or the group is already in, so a repeated load
    // neither writes past ids nor pushes a second bank.
    if (sound_group_stack.depth >= SOUND_GROUP_STACK || slot.loaded || on_stack(group)) return;

    char script_path[96], samples_path[96], hd_path[96], bd_path[96];
    std::snprintf(script_path, sizeof script_path, "sndvrk\\%s.scp", row.base);
    sound_group_collection_path(group, OSGetLanguage(), samples_path, sizeof samples_path);
    std::snprintf(hd_path, sizeof hd_path, "sndhdbd\\%s.hd", row.base);
    std::snprintf(bd_path, sizeof bd_path, "sndhdbd\\%s.bd", row.base);
    UtilPrintf("snd load.....acx = %s\n", samples_path);

    // Both halves must exist for the pair to count. emxLoadGroup is called either way, which
    // matches the emxPopGroup that pop_top makes for each entry.
    const bool pair = mxeFileExists(hd_path, 1) && mxeFileExists(bd_path, 1);
    const s32 server_group = pair ? emxLoadGroup(bd_path, hd_path, 0, 1)
                                  : emxLoadGroup(bd_path, hd_path, 1, 0);

    void* script = mxeLoadFile(script_path, nullptr, 1);
    if (!script)
        UtilFatalReason(FILE_NAME, 1068, "%s cannot be loaded",
                        disc_path_shown(script_path).c_str());

    void* samples = nullptr;
    // A missing collection is not an error: the bank is then pushed with null samples, with no
    // second try under the plain name.
    if (mxeFileExists(samples_path, 1)) {
        if (is_resident) {
            // Resident samples come from UtilAlloc rather than the current heap; the hooks go back
            // straight after this one load, so later loads use the current heap again.
            mxeSetMemHooks(UtilAlloc, UtilFree);
            samples = mxeLoadFile(samples_path, nullptr, 1);
            mxeSetMemHooks(UtilAllocCurHeap, UtilFree);
            if (!samples)
                UtilFatalReason(FILE_NAME, 1114, "%s cannot be loaded",
                                disc_path_shown(samples_path).c_str());
        } else {
            samples = mxeLoadFile(samples_path, nullptr, 1);
            if (!samples)
                UtilFatalReason(FILE_NAME, 1123, "%s cannot be loaded",
                                disc_path_shown(samples_path).c_str());
        }
    }
    mxePushBank(script, row.bank_id, samples, nullptr, nullptr, server_group, script_path,
                samples_path);
    UtilFree(script);
    slot.loaded = 1;
    slot.samples = samples;
    sound_group_stack.ids[sound_group_stack.depth++] = group;
}

void sound_group_pop() {
    const s32 depth = sound_group_stack.depth;
    // Works only at depths 1 to 4, so it removes nothing while a fifth group lies above the
    // residents; sound_group_pop_temp has to take those first.
    if (depth >= 1 && depth <= SOUND_GROUP_RESIDENT) pop_top();
}

void sound_group_pop_temp() {
    if (sound_group_stack.depth > SOUND_GROUP_RESIDENT) pop_top();
}
