// The movie player: allocation hooks, set-up and the per-frame server.
#pragma once
#include "platform/types.h"

typedef void* (*movie_alloc_fn)(u32 size);
typedef void (*movie_free_fn)(void* block);
typedef void* (*movie_user_ptr_fn)(void* block);
void MovieSetAllocHooks(movie_alloc_fn alloc, movie_free_fn free, movie_user_ptr_fn user_ptr);
void MovieInit(s32 mode, s32 flags);
void MovieInitWork();
void MovieServer();
