// The debug pages drawn by code: a replay's card data, an ape's state, and
// saving a replay to a file for study on the development machine.
#include "game/debug_menu.h"

#include "ball/ape.h"
#include "core/debug/debug_text.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/host/host_card_files.h"
#include "platform/host/host_place.h"
#include "save/replay_info.h"
#include "platform/stop/ee_printable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Empty until debug_replay_set_folder gives it a path, and empty again after a null or ""
// argument; debug_replay_save_menu tests for that and writes nothing.
std::string replay_folder;

// A motion layer's playing frame and its clip's length.
void layer_frames(const pose* p, f32* frame, f32* length) {
    *frame = p ? p->track[0].frame : 0.0f;
    *length = p ? p->track[0].length : 0.0f;
}

// Enough names for every save of one floor's replays.
constexpr u32 REPLAY_NAME_TRIES = 4096;

} // namespace

void debug_replay_set_folder(const char* folder) {
    // Assigning a null pointer to a std::string is undefined, so null is turned into "" first. The
    // string keeps its own copy, so the caller's text need not outlive the call.
    replay_folder = folder ? folder : "";
}

// The heading for the compact slot goes out before the slot is looked up, so it also stands above
// the no-data line. White is set again at the end, so the red of an empty slot does not carry over
// into text drawn later.
void debug_memcard_data_page(const debug_window*, s32 slot) {
    if (slot == REPLAY_SLOT_COMPACT) {
        window_set_color(DEBUG_COLOUR_YELLOW);
        window_put_text(2, "[ Data For Memcard Save ]\n");
    }
    replay_info info;
    replay_get_info(slot, &info);
    if (info.flags & REPLAY_INFO_EMPTY) {
        window_set_color(DEBUG_COLOUR_RED);
        window_put_text(2, "       :NO DATA\n");
    } else {
        window_set_color(DEBUG_COLOUR_WHITE);
        // The story flag picks only the label and the floor's width. Course 2, floor 5, stage 12
        // prints "WORLD:2-5(Lib No.012)" with the flag and "STAGE:2-005(Lib No.012)" without it.
        window_printf_at(2,
                         (info.flags & REPLAY_INFO_STORY) ? "  WORLD:%d-%d(Lib No.%03d)\n"
                                                          : "  STAGE:%d-%03d(Lib No.%03d)\n",
                         info.course, info.floor, info.stage_id);
        // Four bytes are copied into five zeroed ones, so the text ends properly even when the
        // name fills all four and has no terminator of its own.
        char name[5] = {};
        memcpy(name, info.name, 4);
        window_printf_at(2, "  ZARBL: %3d\n", info.character);
        window_printf_at(2, "   NAME: %s\n", name);
        window_printf_at(2, "  GRADE: %f\n", f64(info.demo_priority));
    }
    window_set_color(DEBUG_COLOUR_WHITE);
}

void debug_ape_info_page(const debug_window* w) {
    // The window's element is the ape slot to show. An index out of range, or a slot with no ape,
    // leaves the page blank.
    if (w->element < 0 || w->element >= APE_SLOTS) return;
    ape* a = ape_slots[w->element];
    if (!a) return;
    window_printf_at(2, "%s(%s)\n", ape_kind_name(a->kind), ape_lod_name(a->lod));
    window_printf_at(2, " %s\n", ape_skin_name(a->skin));
    window_printf_at(2, " posx %8.3f\n", f64(a->position.x));
    window_printf_at(2, " posy %8.3f\n", f64(a->position.y));
    window_printf_at(2, " posz %8.3f\n", f64(a->position.z));
    window_printf_at(2, " flag %08X\n", a->flags);
    window_printf_at(2, " face %s\n", ape_face_name(a));
    window_printf_at(2, " handl %4hX : %4.2f\n", a->hand_l_clip, f64(a->hand_l_mix));
    window_printf_at(2, " handr %4hX : %4.2f\n", a->hand_r_clip, f64(a->hand_r_mix));
    window_put_text(2, "ROB_CONTROL:\n");
    window_printf_at(2, " PARAM: %04hX STEP: %d\n", u16(a->rc.param), a->rc.step);
    window_put_text(2, "MOTION:\n");
    // Pairs each pose with its line. A pose may be null: layer_frames then gives zeros, and the
    // line stays in place as 0.0/0.0.
    const struct {
        const char* format;
        const pose* layer;
    } layers[] = {{" BODY [%5.1f/%5.1f]\n", a->body},
                  {" LHAND[%5.1f/%5.1f]\n", a->hand_l},
                  {" RHAND[%5.1f/%5.1f]\n", a->hand_r},
                  {" FACE [%5.1f/%5.1f]\n", a->face}};
    for (const auto& l : layers) {
        f32 frame, length;
        layer_frames(l.layer, &frame, &length);
        window_printf_at(2, l.format, f64(frame), f64(length));
    }
    window_printf_at(2, " speed: %5.1f\n", f64(ape_get_motion_rate(a)));
    window_printf_at(2, " float: %5.1f\n", f64(a->request_frame));
    window_printf_at(2, " game    : %s\n", ape_motion_set_name(a));
    window_printf_at(2, " category: %s\n", ape_motion_category_name(a));
    window_printf_at(2, " status  : %s\n", ape_motion_status_name(a));
    window_put_text(2, "FLAG:\n");
    // The five low bits of the body's motion flags.
    static const char* const flag_names[5] = {" RateIntp  ", " CalcIntp  ", " Face Dir  ",
                                              " No loop   ", " Protect  "};
    // Without a body pose no bit counts as set, and the loop below prints only blanks.
    const u16 flags = a->body ? a->body->flags : 0;
    // A clear bit prints as many spaces as its name is long, so the other names keep their
    // columns. With flags 0x5, " RateIntp  " and " Face Dir  " show, and 11 spaces stand where "
    // CalcIntp  " would be.
    for (s32 bit = 0; bit < 5; ++bit) {
        if (flags & (1u << bit)) window_put_text(2, flag_names[bit]);
        else window_printf_at(2, "%*s", s32(strlen(flag_names[bit])), "");
    }
}

void debug_replay_save_menu(s32 slot, char* message) {
    replay_info info;
    replay_get_info(slot, &info);
    // An empty slot is never asked for its export size; it counts as 0 and shares the exit for an
    // export of no bytes.
    const u32 size = (info.flags & REPLAY_INFO_EMPTY) ? 0 : replay_export_size(slot);
    if (size == 0) {
        str_format(message, "Empty data!");
        return;
    }
    // Replays are written only where the player asked for them, never into
    // whatever folder the game happened to start in.
    if (replay_folder.empty()) {
        str_format(message, "ERROR: no replay folder (--replay-dir)");
        return;
    }
    // Allocated only after the early returns, so those have nothing to free; from here on, success
    // and failure both reach the free at the end.
    void* buffer = heap_alloc_or_panic(HEAP_CURRENT, size, "window_s", __LINE__);
    replay_export(slot, buffer);

    // Each save is a new file: a name that is taken, by whatever is there
    // (a file of another's, a FIFO, a link), is passed over for the next.
    const char* sub = slot == REPLAY_SLOT_COMPACT ? "mc_replay" : "replay";
    const std::string folder = replay_folder + "/" + sub;
    char name[STR_FORMAT_LIMIT] = {};
    // Starting at EEXIST lets the first try run. After that only a taken name continues the loop;
    // success (0) or a different error stops it at once.
    int error = EEXIST;
    for (u32 n = 0; n < REPLAY_NAME_TRIES && error == EEXIST; ++n) {
        // The low 12 bits of the stage, the try number and the flags, all in hex. Stage 37 with
        // flags 9 gives 0250.0009, then 0251.0009 if that is taken; from try 16 the number simply
        // grows a digit, as in 02510.0009.
        str_format(name, "%03X%1X.%04X", info.stage_id & 0xfffu, n, u32(info.flags));
        error = host_place_write_new(replay_folder, sub, name, buffer, size);
    }
    // The name is that of the last try: the file written, or the one that failed.
    const std::string path = folder + "/" + name;
    if (error == 0) {
        str_format(message, "Saved in %s", path.c_str());
        std::fprintf(stderr, "kovir: the replay is saved in %s (%u bytes)\n",
                     ee_printable(path).c_str(), size);
    } else {
        // The on-screen message is the same for every failure; the cause is told apart only on
        // stderr.
        str_format(message, "ERROR: Can't open %s!", path.c_str());
        // Not a folder: the replays' own folder, or --replay-dir itself.
        const std::string& at = host_card_exists(folder) ? folder : replay_folder;
        if (error == ENOTDIR)
            std::fprintf(stderr, "kovir: cannot save the replay: %s is %s, not a folder\n",
                         ee_printable(at).c_str(), host_card_what(at).c_str());
        else if (error == EEXIST)
            std::fprintf(stderr, "kovir: cannot save the replay: %u names in %s are taken\n",
                         REPLAY_NAME_TRIES, ee_printable(folder).c_str());
        else
            std::fprintf(stderr, "kovir: cannot save the replay as %s: %s\n",
                         ee_printable(path).c_str(), std::strerror(error));
    }
    OSFreeToCurrentHeap(buffer);
}

void debug_replay_save(char* message) {
    debug_replay_save_menu(REPLAY_SLOT_COMPACT, message);
}
