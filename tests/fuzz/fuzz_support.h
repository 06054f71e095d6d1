// What the fuzz targets share: the console set up afresh for every input,
// file images placed in console memory with the bytes after them poisoned
// (so that a read past a file is an AddressSanitizer report, not a quiet
// read of whatever follows), the model loader's file and memory hooks over
// such images, and a disc written into a scratch folder.
#pragma once
#include "platform/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace fuzz {

// One loader's target: takes a file image and runs it through the loader as
// the game would, then uses what the loader handed out.
typedef void (*target_fn)(const u8* data, size_t size);
struct target {
    const char* name;
    target_fn run;
    size_t max_len; // the largest input worth trying
};
extern const target targets[];
extern const size_t target_count;
const target* find_target(const std::string& name);

// Targets with files of their own (fuzz_stage.cpp, fuzz_motion.cpp).
void stage_target(const u8* data, size_t size);
void motion_target(const u8* data, size_t size);
void nl_target(const u8* data, size_t size);
void bitmap_target(const u8* data, size_t size);
void adx_target(const u8* data, size_t size);
void acx_target(const u8* data, size_t size);
void sfd_target(const u8* data, size_t size);
void sysfile_target(const u8* data, size_t size);
void ultimate_target(const u8* data, size_t size);
void preview_target(const u8* data, size_t size);
void card_titles_target(const u8* data, size_t size);
// The stream-script target's largest pack.
constexpr s32 STREAM_SCRIPT_FUZZ_FILES_MAX = 50;
void stream_script_target(const u8* data, size_t size);
void sndscp_target(const u8* data, size_t size);
void sndbank_target(const u8* data, size_t size);
void sndgrp_target(const u8* data, size_t size);
void scnplay_target(const u8* data, size_t size);
void dialog_target(const u8* data, size_t size);
void background_target(const u8* data, size_t size);
void replay_target(const u8* data, size_t size);
void rle_pack_target(const u8* data, size_t size);
void card_replay_target(const u8* data, size_t size);
void card_replays_target(const u8* data, size_t size);
void card_store_target(const u8* data, size_t size);
void module_target(const u8* data, size_t size);
void stage_names_target(const u8* data, size_t size);

// Shows the replay of slot on a ball in its playback mode, as the game shows
// it, the ball's effects and heading worked out every tick.
void show_on_ball(s32 slot);

// Runs one input. False when the program refused it through its fatal
// reporter, which in fuzz builds throws; elsewhere the stop ends the process.
// A stop of the console emulation is a fault, not a refusal: in fuzz builds
// its exception is not caught, elsewhere the process ends with
// EMULATION_STOP_STATUS.
bool run(const target& t, const u8* data, size_t size);
constexpr int EMULATION_STOP_STATUS = 87;

// The arena (with its memory poisoned, console memory is reused between
// inputs), emulated ARAM and the system heap, as the boot leaves them for
// the loaders.
void console_boot();

// Marks [p, p + size) unreadable or readable again (no-ops without
// AddressSanitizer).
void poison(const void* p, size_t size);
void unpoison(const void* p, size_t size);

// size readable bytes of the file area (null when full), poisoned bytes
// after them.
u8* take(size_t size);

// A copy of the image in console memory at a 64-byte boundary; the bytes
// after it up to the end of the file area are poisoned.
u8* place_file(const u8* data, size_t size);

// The model loader reads the file `name` as the image given, through
// blocks of the file area: each block is readable only as far as it was
// asked for (and a file only as far as its length), freed blocks are
// poisoned again.
void qe_hooks_serve(const char* name, const u8* data, size_t size);
void qe_hooks_add(const char* name, std::vector<u8> file);

// The video set-up as the boot leaves it (GS, GX state, a heap over the rest
// of the arena that is also the texture heap, an open packet buffer), for
// targets that bind textures; video_kick sends the packet, running its DMA
// (image uploads read their images then).
void video_boot();
void video_kick();

// Writes files (paths from the disc's top) into a scratch folder, mounts it
// as the disc and starts the DVD emulation over its packs.
void disc_boot(const std::vector<std::pair<std::string, std::vector<u8>>>& files);
// A scratch file holding the image, for readers that take a path.
std::string scratch_file(const char* name, const u8* data, size_t size);

// The next piece of an input that packs several files: a 16-bit length, then
// that many bytes (as many as are left when the input is shorter).
inline std::vector<u8> next_chunk(const u8*& p, const u8* end) {
    if (end - p < 2) return {};
    size_t n = size_t(p[0]) | size_t(p[1]) << 8;
    p += 2;
    if (n > size_t(end - p)) n = size_t(end - p);
    std::vector<u8> out(p, p + n);
    p += n;
    return out;
}

} // namespace fuzz
