#include "platform/host/host_video.h"

#include <SDL.h>

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
u32 texture_w, texture_h;
bool close_requested;
bool video_started; // our own reference on SDL's video part

} // namespace

bool host_video_open(const char* title, u32 width, u32 height, bool fullscreen) {
    if (window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    video_started = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                              int(height), flags);
    // No wait for the monitor's refresh: the game keeps its own 50 Hz
    // retrace clock, and a present that blocked until the monitor's next
    // refresh (up to 1/24 s at 24 Hz) would make frames miss their retrace.
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        host_video_close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A TV picture is 4:3 whatever the buffer's size; bars fill the rest.
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    close_requested = false;
    return true;
}

void host_video_show(const u8* rgba, u32 width, u32 height) {
    if (!renderer || !width || !height) return;
    if (!texture || texture_w != width || texture_h != height) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                    SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        texture_w = width;
        texture_h = height;
        if (!texture) return;
    }
    SDL_UpdateTexture(texture, nullptr, rgba, int(width * 4));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void host_video_pump() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) close_requested = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
            close_requested = true;
    }
}

bool host_video_close_requested() { return close_requested; }

void host_video_close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started = false;
}
