// The movie player: one at a time, made when a movie starts and destroyed
// when it ends or is stopped, started at once or after a number of frames,
// served once per displayed frame; the picture of the frame goes to the
// display code. While a player exists the sound emulation has given up one
// of its effect players, whose voice the movie's sound takes.
#pragma once
#include "platform/movie/mwply.h"
#include "platform/types.h"

typedef void* (*movie_alloc_fn)(u32 size);
typedef void (*movie_free_fn)(void* block);
typedef void* (*movie_user_ptr_fn)(void* block);

enum : s32 {
    MOVIE_IDLE = 0,
    MOVIE_PENDING = 1,
    MOVIE_PLAYING = 2,
};
constexpr u32 MOVIE_NAME_SIZE = 128;
constexpr u32 MOVIE_WORK_AREA_SIZE = 8192;

struct movie_state_record {
    MWPLY player;
    void* work; // the block from the alloc hook (or heap 0)
    MwsfdCrePrm cprm;
    MwsfdInitPrm iprm;
    MwsfdFrmObj frame;
    s32 state;
    char pending_name[MOVIE_NAME_SIZE];
    s32 pending_count;
    u8 waiting_for_player; // the pending start waits for an idle effect player
    u8 auto_release;
    movie_alloc_fn alloc;
    movie_free_fn free;
    movie_user_ptr_fn user_ptr;
};
extern movie_state_record movie_state;

void MovieSetAllocHooks(movie_alloc_fn alloc, movie_free_fn free, movie_user_ptr_fn user_ptr);
void MovieInit(s32 ignored, u8 auto_release);
void MovieInitWork();
void MovieServer();
void MovieStart(const char* name, s32 delay_frames);
void MovieStop();
s32 MovieGetState();
MwsfdFrmObj* MovieGetFrame();
void MovieReleaseFrame();
void MovieCreatePlayer();
void MovieDestroyPlayer();
