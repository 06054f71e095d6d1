#include "sound/movie.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "sound/MusyXEmu.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstring>

#define MOVIE_REQUIRE(cond, line) UTIL_REQUIRE(cond, "SofdecMovies", line)

movie_state_record movie_state;

namespace {

alignas(64) u8 movie_work_area[MOVIE_WORK_AREA_SIZE];

void raise_disc_error() {
    const std::string& why = mwply_last_error(movie_state.player);
    if (!why.empty()) std::fprintf(stderr, "kovir: movie: %s\n", ee_printable(why).c_str());
    DVDEmuSetError(-1);
    DVDEmuRaiseError();
}

// Stopping a player that failed leaves it stopped (status 0), so the next
// server call ends the movie instead of keeping a dead player.
void stop_failed_player() {
    raise_disc_error();
    mwSfdStop(movie_state.player);
}

bool stopped_or_ended(s32 stat) {
    return stat == MWSFD_STAT_STOP || stat == MWSFD_STAT_PLAYEND;
}

// Keeps a start that cannot have its player yet: the server tries it again.
void keep_pending(const char* name) {
    MOVIE_REQUIRE(name != nullptr, 310);
    MOVIE_REQUIRE(std::strlen(name) < MOVIE_NAME_SIZE, 296);
    if (movie_state.pending_name != name) std::strcpy(movie_state.pending_name, name);
    movie_state.pending_count = 1;
    movie_state.state = MOVIE_PENDING;
    movie_state.waiting_for_player = 1;
}

} // namespace

void MovieSetAllocHooks(movie_alloc_fn alloc, movie_free_fn free, movie_user_ptr_fn user_ptr) {
    movie_state.alloc = alloc;
    movie_state.free = free;
    movie_state.user_ptr = user_ptr;
}

void MovieInit(s32, u8 auto_release) {
    movie_state.player = nullptr;
    movie_state.work = nullptr;
    movie_state.pending_count = 0;
    movie_state.pending_name[0] = 0;
    movie_state.waiting_for_player = 0;
    movie_state.state = MOVIE_IDLE;
    movie_state.frame = MwsfdFrmObj{};
    movie_state.auto_release = auto_release;
    movie_state.iprm = MwsfdInitPrm{};
    movie_state.iprm.vhz = tick_rate == 50 ? 50.0f : 59.94f;
    movie_state.iprm.disp_cycle = 1;
    movie_state.iprm.disp_latency = 1;
    movie_state.iprm.dec_svr = 0;
    mwPlyInitSfdFx(&movie_state.iprm, nullptr);
}

// The kit on the PC takes its small allocations from the host; the area is
// kept so that the set-up reads as it always did. A player an earlier run of
// the main loop left behind is forgotten here: its work memory went with
// that run's heaps, and the sound emulation gets its effect player back.
void MovieInitWork() {
    std::memset(movie_work_area, 0, sizeof movie_work_area);
    if (movie_state.player) {
        mwPlyDestroy(movie_state.player);
        if (MusyXEmuState* mxe = mxe_state) mxeCreateIdleHandles(mxe, mxe->se_pool, 1);
    }
    movie_state.player = nullptr;
    movie_state.work = nullptr;
    movie_state.cprm.work = nullptr;
    movie_state.frame = MwsfdFrmObj{};
    movie_state.state = MOVIE_IDLE;
    movie_state.pending_count = 0;
    movie_state.pending_name[0] = 0;
    movie_state.waiting_for_player = 0;
}

void MovieStart(const char* name, s32 delay_frames) {
    if (movie_state.pending_count != 0) return;
    if (delay_frames != 0 && !movie_state.player) {
        MOVIE_REQUIRE(name != nullptr, 310);
        MOVIE_REQUIRE(std::strlen(name) < MOVIE_NAME_SIZE, 296);
        std::strcpy(movie_state.pending_name, name);
        movie_state.pending_count = delay_frames;
        movie_state.state = MOVIE_PENDING;
        return;
    }
    if (!movie_state.player) MovieCreatePlayer();
    if (!movie_state.player) {
        // Every effect player is busy: the start waits for one.
        keep_pending(name);
        return;
    }
    MOVIE_REQUIRE(name != nullptr, 310);
    const s32 stat = mwSfdGetStat(movie_state.player);
    if (stat == MWSFD_STAT_ERROR) {
        stop_failed_player();
        return;
    }
    if (stat == MWSFD_STAT_PREP || stat == MWSFD_STAT_PLAYING) return;
    mwPlyStartFname(movie_state.player, name);
    movie_state.state = MOVIE_PLAYING;
}

void MovieServer() {
    if (movie_state.pending_count != 0) {
        MOVIE_REQUIRE(movie_state.player == nullptr, 412);
        if (--movie_state.pending_count > 0) return;
        char name[MOVIE_NAME_SIZE];
        std::strcpy(name, movie_state.pending_name);
        movie_state.waiting_for_player = 0;
        movie_state.pending_name[0] = 0;
        MovieStart(name, 0);
    }
    if (!movie_state.player) return;
    const s32 stat = mwSfdGetStat(movie_state.player);
    if (stat == MWSFD_STAT_ERROR) {
        stop_failed_player();
    } else if (stopped_or_ended(stat)) {
        movie_state.state = MOVIE_IDLE;
        MovieDestroyPlayer();
    } else {
        mwPlyGetCurFrm(movie_state.player, &movie_state.frame);
        if (movie_state.frame.bufadr && movie_state.auto_release)
            mwPlyRelCurFrm(movie_state.player);
    }
}

void MovieStop() {
    if (movie_state.waiting_for_player) {
        // A start waiting for an effect player is dropped.
        movie_state.waiting_for_player = 0;
        movie_state.pending_count = 0;
        movie_state.pending_name[0] = 0;
        movie_state.state = MOVIE_IDLE;
        return;
    }
    if (!movie_state.player) return;
    const s32 stat = mwSfdGetStat(movie_state.player);
    if (stat == MWSFD_STAT_ERROR) {
        stop_failed_player();
        return;
    }
    if (!stopped_or_ended(stat)) mwSfdStop(movie_state.player);
    movie_state.state = MOVIE_IDLE;
    MovieDestroyPlayer();
}

s32 MovieGetState() {
    return movie_state.state;
}

MwsfdFrmObj* MovieGetFrame() {
    return movie_state.state == MOVIE_PLAYING ? &movie_state.frame : nullptr;
}

void MovieReleaseFrame() {
    if (!movie_state.frame.bufadr) return;
    MOVIE_REQUIRE(movie_state.player != nullptr, 166);
    MOVIE_REQUIRE(movie_state.state == MOVIE_PLAYING, 167);
    mwPlyRelCurFrm(movie_state.player);
    movie_state.frame.bufadr = nullptr;
}

void MovieCreatePlayer() {
    MOVIE_REQUIRE(movie_state.player == nullptr, 178);
    MOVIE_REQUIRE(movie_state.work == nullptr, 179);
    movie_state.state = MOVIE_IDLE;
    // Without an idle effect player to give up no player is made: the caller
    // keeps the start waiting.
    MusyXEmuState* mxe = mxe_state;
    MOVIE_REQUIRE(mxe != nullptr, 233);
    if (mxeDestroyIdleHandles(mxe, mxe->se_pool, 1) != 1) return;

    MwsfdCrePrm& c = movie_state.cprm;
    c = MwsfdCrePrm{};
    c.ftype = 1;
    c.max_bps = 6000000;
    c.max_width = 640;
    c.max_height = 480;
    c.nfrm_pool_wk = 2;
    c.max_stm = 1;
    c.compo_mode = 0;
    c.wksize = mwPlyCalcWorkCprmSfd(&c, 1);
    if (movie_state.alloc) {
        movie_state.work = movie_state.alloc(u32(c.wksize));
        MOVIE_REQUIRE(movie_state.work != nullptr, 206);
        if (movie_state.user_ptr) {
            c.work = static_cast<u8*>(movie_state.user_ptr(movie_state.work));
            MOVIE_REQUIRE(c.work != nullptr, 211);
        } else {
            c.work = static_cast<u8*>(movie_state.work);
        }
    } else {
        const s32 previous = OSSetCurrentHeap(0);
        movie_state.work = OSAllocFromHeap(0, u32(c.wksize));
        OSSetCurrentHeap(previous);
        MOVIE_REQUIRE(movie_state.work != nullptr, 221);
        c.work = static_cast<u8*>(movie_state.work);
    }
    movie_state.player = mwPlyCreateSofdec(&c);
    MOVIE_REQUIRE(movie_state.player != nullptr, 237);
    // The pictures go to the GS alone (movie_frame.cpp), which converts
    // only those that are written.
    mwply_defer_conversion(movie_state.player, true);
}

void MovieDestroyPlayer() {
    MOVIE_REQUIRE(movie_state.player != nullptr, 255);
    MOVIE_REQUIRE(movie_state.work != nullptr, 256);
    mwPlyDestroy(movie_state.player);
    movie_state.player = nullptr;
    movie_state.frame = MwsfdFrmObj{};
    MusyXEmuState* mxe = mxe_state;
    MOVIE_REQUIRE(mxe != nullptr && mxeCreateIdleHandles(mxe, mxe->se_pool, 1) == 1, 266);
    if (movie_state.free) {
        movie_state.free(movie_state.work);
    } else {
        const s32 previous = OSSetCurrentHeap(0);
        OSFreeToHeap(0, movie_state.work);
        OSSetCurrentHeap(previous);
    }
    movie_state.work = nullptr;
    movie_state.cprm.work = nullptr;
}
