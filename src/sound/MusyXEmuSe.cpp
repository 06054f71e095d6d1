/*
 * Starts, stops and re-levels sound effects by id from a stack of sound banks. A start finds the
 * bank entry for the id, which sends the effect either to the effect server or to a local player
 * reading the bank's sample collection from memory; later calls ask the server first whether a
 * handle is its own. Banks fill the state's array as a stack, while a list ordered by bank id
 * serves the lookup. A push checks the script against its collection before entering the bank, and
 * a pop stops the players still reading the collection before its memory goes back.
 */
#include "sound/MusyXEmuSe.h"

#include "core/disc/MusyXEmuFile.h"
#include "core/mode/mode.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "platform/sound/adx/adx.h"
#include "platform/stop/ee_fatal.h"
#include "sound/MusyXEmu.h"
#include "sound/emx_client.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

u8 sound_target_setting;

namespace {

const char FILE_NAME[] = "MusyXEmu.cpp";

// The collection each effect player was started on, so that a pop stops
// what plays from memory it gives back.
const void* player_collection[MXE_SE_PLAYERS];

u8* align64(void* p) {
    // Rounds up to a multiple of 64: 0x1010 becomes 0x1040, and an address already on a boundary
    // stays.
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

// A buffer of mxeLoadFile: the length word at its first 64-byte boundary,
// the bytes 64 later.
u32 loaded_length(void* buffer) {
    return *reinterpret_cast<u32*>(align64(buffer));
}
u8* loaded_bytes(void* buffer) {
    return align64(buffer) + MXE_FILE_HEAD;
}

// The player's effects volume (the options' setting) scales the level of
// every effect, on both roads: 127 leaves it as asked, 0 silences it.
u8 effect_level(s32 volume) {
    // Only the low byte of the asked volume counts, so 256 comes out as 0. Below a setting of 127
    // the scaling is in whole numbers: 100 asked at a setting of 64 gives 6400 / 127 = 50.
    const u32 asked = u8(volume);
    const MusyXEmuState* s = mxe_state;
    if (!s || s->se_volume >= 127) return u8(asked);
    return u8((asked > 127 ? 127 : asked) * s->se_volume / 127);
}

MusyXEmuBank* bank_of(UtilPoolNode* node) {
    return static_cast<MusyXEmuBank*>(node->data);
}

// The id the banks are asked for: some effects share another's sound, some
// games use their own.
s32 substitute(s32 id) {
    const s32 kind = mode.game_kind;
    const struct {
        s32 kind; // -1 every game
        s32 from;
        s32 to;
    } rows[] = {
        {-1, 395, 3011},
        {-1, 386, 3012},
        {GAME_KIND_RACE, 761, 3013},
        {GAME_KIND_RACE, 762, 3013},
        {GAME_KIND_RACE, 769, 3014},
        {GAME_KIND_RACE, 770, 3014},
        {GAME_KIND_BOWLING, 406, 3006},
        {GAME_KIND_BOWLING, 605, 3007},
        {GAME_KIND_GOLF, 387, 3008},
        {GAME_KIND_GOLF, 388, 3009},
    };
    // The rows are tried in order without leaving early, but no replacement id is itself a source
    // id, so at most one row applies. In a race 761 becomes 3013; in the other games it stays 761.
    for (const auto& r : rows)
        if ((r.kind < 0 || r.kind == kind) && id == r.from) id = r.to;
    return id;
}

// The busy effect player of a collection handle, or null.
MusyXEmuPlayer* player_of(s32 handle) {
    MusyXEmuState* s = mxe_state;
    if (!s || s->se_busy->IsEmpty()) return nullptr;
    // The low half of a handle is the pool index of the busy node; the high half holds the sound
    // id and is not needed here.
    const u32 index = u32(handle) & 0xFFFF;
    if (index >= s->node_pool.Count()) return nullptr;
    UtilPoolNode* node = s->node_pool.Node(index);
    // Once the server pass has collected an ended effect, its node is off this list and the old
    // handle gives null.
    if (!s->se_busy->Contains(node)) return nullptr;
    auto* p = static_cast<MusyXEmuPlayer*>(node->data);
    MXE_REQUIRE(p->busy && !p->stream_kind);
    MXE_REQUIRE(ADXT_GetStat(p->handle) != ADXT_STAT_ERROR);
    return p;
}

bool playing(const MusyXEmuPlayer* p) {
    const s32 stat = ADXT_GetStat(p->handle);
    return stat != ADXT_STAT_STOP && stat != ADXT_STAT_PLAYEND;
}

// Every sample the script names must be in the collection, each a whole ADX
// file, at an id a handle can carry: found now, not when a player meets it.
void check_collection(const mxm_unit* t, void* samples, const char* origin,
                      const char* samples_origin) {
    const u8* acx = samples ? loaded_bytes(samples) : nullptr;
    const u64 size = samples ? loaded_length(samples) : 0;
    for (s32 i = 0; i < t->count; ++i) {
        const mxm_entry& e = t->entries[i];
        // These entries do not play from the collection: mxeStartSe hands the negative ones to the
        // effect server and starts nothing for zero.
        if (e.b <= 0) continue;
        const s32 id = t->base + i;
        if (!acx) {
            UtilFatalReason(FILE_NAME, 860, "%s: sound id %d names sample %d, but the bank has no "
                            "collection", origin, id, e.b - 1);
        }
        // The id goes into the upper 16 bits of the effect's handle, so its limit is checked here
        // at load; mxeStartSe checks it again.
        if (id >= MXE_SE_ID_LIMIT) {
            UtilFatalReason(FILE_NAME, 861, "%s: sound id %d plays from the collection; such ids "
                            "must be below %d", origin, id, MXE_SE_ID_LIMIT);
        }
        // What is wrong lies in the collection: the message names it first.
        acx_entry entry;
        std::string why;
        if (!acx_entry_at(samples_origin, acx, size, u32(e.b - 1), &entry, &why)) {
            UtilFatalReason(FILE_NAME, 862, "%s (sample %d, sound id %d of %s)", why.c_str(),
                            e.b - 1, id, origin);
        }
        adx_header head;
        const std::string sample = std::string(samples_origin) + ": sample " + std::to_string(e.b - 1);
        if (!adx_header_parse(sample, acx + entry.offset, entry.size, entry.size, &head, &why)) {
            UtilFatalReason(FILE_NAME, 863, "%s (sound id %d of %s)", why.c_str(), id, origin);
        }
    }
    // The table is the collection's structure: an entry no sound of this
    // script plays must lie inside it too, so that a damaged table is named
    // when it loads, not when another script's sound meets it.
    const u32 count = acx && size >= ACX_HEAD_BYTES ? adx_get_u32(acx + 4) : 0;
    // Without a collection, or with one shorter than its head, the count is 0 and the table checks
    // are passed over.
    for (u32 i = 0; i < count; ++i) {
        acx_entry entry;
        std::string why;
        if (!acx_entry_at(samples_origin, acx, size, i, &entry, &why)) {
            UtilFatalReason(FILE_NAME, 864, "%s (the collection of %s, sample %u)", why.c_str(),
                            origin, i);
        }
    }
    // A script cut after a whole line still parses; the samples its lost
    // lines played are left without a sound. Said, and played as it stands.
    if (count == 0) return;
    std::vector<bool> played(count, false);
    // The index relies on the first loop having refused samples outside the collection.
    for (s32 i = 0; i < t->count; ++i)
        if (t->entries[i].b > 0) played[u32(t->entries[i].b - 1)] = true;
    u32 first = count, unplayed = 0;
    for (u32 i = 0; i < count; ++i) {
        if (played[i]) continue;
        // A value still equal to count means no unplayed sample was met before this one.
        if (first == count) first = i;
        ++unplayed;
    }
    if (unplayed) {
        ee_warning("%s: %u of the %u samples of %s are played by no sound of it, the first sample "
                   "%u: the script has most likely lost lines",
                   origin, unplayed, count, samples_origin, first);
    }
}

void stop_player(MusyXEmuPlayer* p) {
    // The player is only stopped, not released; mxeUpdateVoices puts it back in the pool when it
    // next sees the stopped status.
    if (playing(p)) ADXT_Stop(p->handle);
}

} // namespace

// On success the id is rewritten as an index into the bank's table and the bank's array slot is
// returned; on failure the id is left alone. A bank with base 100 and 20 entries covers 100 to
// 119, so 105 becomes 5. Should two ranges overlap, the lower bank id wins, as the list is in that
// order.
s32 mxeFindBank(s32* id) {
    MusyXEmuState* s = mxe_state;
    MXE_REQUIRE(s != nullptr && !s->bank_list.IsEmpty());
    for (UtilPoolNode* node = s->bank_list.Head(); node; node = node->next) {
        MusyXEmuBank* bank = bank_of(node);
        const auto* t = static_cast<const mxm_unit*>(bank->table);
        MXE_REQUIRE(t && t->count >= 1 && t->base >= 0 && t->last == t->base + t->count - 1);
        if (*id >= t->base && *id <= t->last) {
            *id -= t->base;
            return s32(bank - s->banks);
        }
    }
    return -1;
}

s32 mxeStartSe(s32 sound_id, s32 volume, s32, s32, void*) {
    s32 id = substitute(sound_id & 0xFFFF);
    if (id == MXE_SE_SILENT_ID) return MXE_SE_NONE;
    // Kept aside because mxeFindBank overwrites id with the table index, while the handle needs
    // the sound id.
    const s32 sound = id;
    const s32 which = mxeFindBank(&id);
    if (which < 0) return MXE_SE_NONE;
    MusyXEmuState* s = mxe_state;
    MusyXEmuBank& bank = s->banks[which];
    const mxm_entry& e = static_cast<const mxm_unit*>(bank.table)->entries[id];
    // The sign picks the road. Both numbers are stored one higher than the index they stand for,
    // so 0 means there is nothing to play.
    const bool server = e.b < 0;
    if ((server ? e.a - 1 : e.b - 1) < 0) return MXE_SE_NONE;
    MXE_REQUIRE(e.flag == 0 || e.flag == 1);
    const u8 level = effect_level(volume);
    if (server) {
        // A bank pushed with a negative group has nothing on the effect server to play from.
        if (bank.group < 0) return MXE_SE_NONE;
        return emxPlaySe(bank.group, e.a - 1, level, e.flag);
    }
    if (!bank.samples) return MXE_SE_NONE;
    s32 handle = -1;
    MusyXEmuPlayer* p = ApplyADXTHandle(s, &handle, 0);
    if (!p) return MXE_SE_NONE;
    MXE_REQUIRE(handle >= 0 && handle < 65536 && sound < MXE_SE_ID_LIMIT);
    // Level and loop flag are set before the start, since the player may still carry those of its
    // last effect.
    ADXT_SetOutVol(p->handle, mxeVolumeToAtt(level));
    ADXT_SetLpFlg(p->handle, e.flag);
    void* acx = loaded_bytes(bank.samples);
    // mxePopBank compares this address to find the players reading a collection it is about to
    // give back.
    player_collection[p - s->se_players] = acx;
    ADXT_StartMemIdx(p->handle, acx, e.b - 1);
    // Sound 300 on node 7 gives 300 x 65536 + 7 = 19660807. The id in it is the one after
    // substitution.
    return sound << 16 | handle;
}

s32 mxeStartSeDefault(s32 id, s32 volume, s32 pan, s32 studio) {
    return mxeStartSe(id, volume, pan, studio, nullptr);
}

s32 mxeCheckSe(s32 handle) {
    if (handle == MXE_SE_NONE) return MXE_SE_NONE;
    // The server has to be asked first: only a handle that is not its own may be split into a
    // sound id and a pool index.
    if (emxIsOwnId(handle) == 1) return handle;
    MusyXEmuPlayer* p = player_of(handle);
    // An effect that has played out counts as gone even before the server pass collects it.
    if (!p || !playing(p)) return MXE_SE_NONE;
    return handle;
}

s32 mxeStopSe(s32 handle) {
    if (handle == MXE_SE_NONE) return 0;
    if (emxStopSe(handle) == 1) return 1;
    if (MusyXEmuPlayer* p = player_of(handle)) stop_player(p);
    // Stopping an effect that has already ended still counts as done; only the empty handle
    // answers 0.
    return 1;
}

void mxeStopAllSe() {
    // The server's effects are stopped even when there is no local state.
    emxStopAll();
    MusyXEmuState* s = mxe_state;
    if (!s) return;
    // Stopping takes no node off the list, so the walk can simply follow the links.
    for (UtilPoolNode* node = s->se_busy->Head(); node; node = node->next) {
        auto* p = static_cast<MusyXEmuPlayer*>(node->data);
        MXE_REQUIRE(ADXT_GetStat(p->handle) != ADXT_STAT_ERROR);
        stop_player(p);
    }
}

s32 mxeSetSeParam(s32 handle, s32 controller, s32 value) {
    // Only controller 7, the volume, is acted on. Any other is accepted with 1 and ignored, even
    // for an empty handle.
    if ((controller & 0xFF) != 7) return 1;
    if (handle == MXE_SE_NONE) return 0;
    if (emxIsOwnId(handle) == 1) {
        emxQueueVolume(handle, effect_level(value));
        return 1;
    }
    // With the setting at 0 this one sound of the target game keeps its level, and the caller is
    // told it worked.
    if (mode.game_kind == GAME_KIND_TARGET && sound_target_setting == 0 &&
        (handle >> 16) == MXE_SE_TARGET_KEPT_ID)
        return 1;
    MusyXEmuPlayer* p = player_of(handle);
    // Unlike a stop, a new level for an effect that is gone answers 0.
    if (!p) return 0;
    ADXT_SetOutVol(p->handle, mxeVolumeToAtt(effect_level(value)));
    return 1;
}

s32 mxeSetVoiceVolume(s32 handle, s32 controller, s32 value) {
    return mxeSetSeParam(handle, controller, value);
}

s32 mxePushBank(void* script, u16 bank_id, void* samples, void*, void*, s32 group,
                const char* origin, const char* samples_origin) {
    MusyXEmuState* s = mxe_state;
    MXE_REQUIRE(s != nullptr && script != nullptr);
    const s32 top = s->bank_top + 1;
    MXE_REQUIRE(top >= 0 && top < MXE_BANKS);
    MusyXEmuBank& bank = s->banks[top];
    // The slot has to be empty, as mxePopBank leaves it.
    MXE_REQUIRE(bank.table == nullptr);
    const std::string shown = origin ? disc_path_shown(origin) : "sound bank script";
    const std::string samples_shown =
        samples_origin ? disc_path_shown(samples_origin) : "sound collection";
    const char* name = shown.c_str();
    // One script manager serves all the banks and may still point at the table of another, so it
    // is cleared before the next script is read. The loaded table is then kept by its bank.
    s->scp_mgr.SetTable(nullptr);
    s->scp_mgr.Init(&s->parser);
    const u32 length = loaded_length(script);
    mxm_unit* table = s->scp_mgr.Load(reinterpret_cast<const char*>(loaded_bytes(script)),
                                      length, name);
    MXE_REQUIRE(table != nullptr);
    // A bad collection or a repeated bank id stops the push before the stack or the list has been
    // changed.
    check_collection(table, samples, name, samples_shown.c_str());
    for (UtilPoolNode* node = s->bank_list.Head(); node; node = node->next) {
        if (bank_of(node)->bank_id == bank_id) {
            UtilFatalReason(FILE_NAME, 900, "%s: bank id %u is pushed already", name, bank_id);
        }
    }
    s->bank_top = top;
    bank.table = table;
    bank.bank_id = bank_id;
    UtilPoolNode* after = nullptr;
    // Looks for the first bank with a larger id. With 2 and 7 on the list, 5 goes before 7 and 9
    // goes to the end, whatever the order of the pushes.
    for (UtilPoolNode* node = s->bank_list.Head(); node; node = node->next)
        if (bank_of(node)->bank_id > bank_id) {
            after = node;
            break;
        }
    if (after)
        s->bank_list.InsertBefore(after, &bank);
    else
        s->bank_list.PushBack(&bank);
    MXE_REQUIRE(bank.samples == nullptr);
    bank.samples = samples;
    bank.group = group;
    if (samples)
        adxt_collection_told(loaded_bytes(samples), loaded_length(samples), samples_origin);
    return 1;
}

s32 mxePopBank() {
    MusyXEmuState* s = mxe_state;
    MXE_REQUIRE(s != nullptr && s->bank_top >= 0 && s->bank_top < MXE_BANKS);
    MusyXEmuBank& bank = s->banks[s->bank_top];
    UtilPoolNode* found = nullptr;
    // The bank to go is the last one pushed, but its place on the list depends on its id, so it
    // has to be searched for. The push refuses repeated ids, so there is one match.
    for (UtilPoolNode* node = s->bank_list.Head(); node; node = node->next)
        if (bank_of(node)->bank_id == bank.bank_id) found = node;
    MXE_REQUIRE(found != nullptr);
    s->bank_list.Remove(found, true);
    if (bank.samples) {
        // Nothing may go on reading memory the hook gets back.
        const void* acx = loaded_bytes(bank.samples);
        for (UtilPoolNode* node = s->se_busy->Head(); node; node = node->next) {
            auto* p = static_cast<MusyXEmuPlayer*>(node->data);
            // The player's place in the state's array is its index here, the same as when the
            // effect was started.
            if (player_collection[p - s->se_players] == acx) stop_player(p);
        }
        // Players that ended earlier may still have this address recorded, so the whole array is
        // gone through, not just the busy ones.
        for (const void*& c : player_collection)
            if (c == acx) c = nullptr;
        adxt_collection_forget(acx);
        mxe_free_hook free_hook = mxeGetFreeHook();
        MXE_REQUIRE(free_hook != nullptr);
        // The hook gets the pointer that was pushed, not the aligned address the players read
        // from.
        free_hook(bank.samples);
    }
    bank.samples = nullptr;
    // The manager is pointed at this bank's table first, so that the release applies to it and not
    // to the table it last held.
    s->scp_mgr.SetTable(static_cast<mxm_unit*>(bank.table));
    s->scp_mgr.Release();
    // The table and the samples have to be null again, because the next push into this slot
    // demands both.
    bank.table = nullptr;
    bank.bank_id = 0;
    bank.group = -1;
    --s->bank_top;
    return 1;
}
