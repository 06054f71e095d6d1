// The movie middleware as the game calls it: a player made in work memory the
// caller gives, started on a disc file by name, asked for its status and for
// one decoded picture per call.
//
// Movies are MPEG program streams with MPEG-1 video and ADX sound (stream
// 0xC0, announced by a first private-stream-2 packet beginning "Sofdec"). The
// file is read through the disc layer; the pictures are decoded on the
// calling thread and converted into 32-bit pixels as the GS reads them (R, G,
// B, alpha 0x80) inside the work memory, with the colour matrix and range the
// stream names (Rec. 601, limited range, when it names none); the sound is
// decoded as the ADX players decode and goes into the mixer from the start,
// so one picture per call at 25 a second keeps one clock with it.
#pragma once
#include "platform/types.h"

#include <string>

enum {
    MWSFD_STAT_STOP = 0,
    MWSFD_STAT_PREP = 1,
    MWSFD_STAT_PLAYING = 2,
    MWSFD_STAT_PLAYEND = 3,
    MWSFD_STAT_ERROR = 4,
};

// The library set-up: the display rate the movies are shown at, then
// switches the PC has no use for.
struct MwsfdInitPrm {
    f32 vhz;
    s32 disp_cycle;
    s32 disp_latency;
    s32 dec_svr;
    s32 rsv[4];
};
static_assert(sizeof(MwsfdInitPrm) == 32);

// The creation parameters: the largest stream the player must take and the
// work memory that holds its pictures and read buffer.
struct MwsfdCrePrm {
    s32 ftype;
    s32 max_bps;
    s32 max_width;
    s32 max_height;
    s32 nfrm_pool_wk;
    s32 max_stm;
    u8* work;
    s32 wksize;
    s32 compo_mode;
};

// One decoded picture: rows of width 32-bit pixels one after the other,
// height rounded up to 16 lines (the lines past the picture black); bufadr
// is null while no picture is ready.
struct MwsfdFrmObj {
    u8* bufadr;
    s32 width;
    s32 height;
    s32 frame_no;
};

struct mwply_player;
typedef mwply_player* MWPLY;

// The read buffer a player keeps in its work memory.
constexpr s32 MWPLY_READ_BUF_BYTES = 32768;

void mwPlyInitSfdFx(MwsfdInitPrm* iprm, void* reserved);
// The work memory a player needs: the largest picture the parameters allow
// (height rounded up to 16) and the read buffer.
s32 mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm, s32 nstream);
// Null when the work memory is missing or too small for the parameters.
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* cprm);
void mwPlyDestroy(MWPLY ply);
// Opens a disc file ("KOVIR\Data\movies\movie_de.sfd"); a file that cannot
// be found or read answers the error status from then on.
void mwPlyStartFname(MWPLY ply, const char* fname);
// The same over bytes in memory (tests and fuzzing), copied by the player.
void mwPlyStartMem(MWPLY ply, const void* data, u64 size);
void mwSfdStop(MWPLY ply);
s32 mwSfdGetStat(MWPLY ply);
// The next picture (one per call while playing); bufadr null when none.
void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frm);
void mwPlyRelCurFrm(MWPLY ply);

// Why the player last went to the error status ("" when it has not).
const std::string& mwply_last_error(MWPLY ply);
// How far into the file the player has read, in bytes.
u64 mwply_read_position(MWPLY ply);
// Converts every picture with the decoding library's own accurate converter
// in place of ours, to compare the two.
void mwply_use_library_conversion(MWPLY ply, bool on);
// On: a picture our converter takes is not converted when it is got: its
// decoded planes are placed over the work memory as an image the GS's
// transfers read (gs_host_image.h), so a picture uploaded behind drawing
// that is never looked at is never converted, and one that is, is converted
// once, band by band as it is written. The work memory's own bytes are then
// not the picture's: only for a player whose pictures go to the GS alone.
void mwply_defer_conversion(MWPLY ply, bool on);
