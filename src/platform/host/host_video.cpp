#include "platform/host/host_video.h"

#include <SDL.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// SDL's video start and its drawing leave blocks of the libraries under it
// (D-Bus, which SDL loads for its own requests, and the X drawing libraries)
// that nothing can free; a leak checker at exit would fail every windowed
// run of a checked build for them. What is allocated while this lives is
// not counted as a leak; nothing of ours is allocated meanwhile.
struct foreign_blocks {
#if defined(__SANITIZE_ADDRESS__)
    foreign_blocks() {
        __lsan_disable();
    }
    ~foreign_blocks() {
        __lsan_enable();
    }
#endif
};

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
u32 texture_w, texture_h;
bool close_requested;
bool video_started; // our own reference on SDL's video part

} // namespace

bool host_video_open(const char* title, u32 width, u32 height, bool fullscreen, std::string* why) {
    if (window) return true;
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // Without a display server named there is nothing to open a window on;
    // asking SDL anyway only fills the terminal with its drivers' complaints.
    // A chosen driver (SDL_VIDEODRIVER: kmsdrm on a console, dummy in tests)
    // is always tried.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!driver || !*driver) && (!x11 || !*x11) && (!wayland || !*wayland))
        return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
    {
        [[maybe_unused]] foreign_blocks exempt;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
        video_started = true;
        Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                                  int(height), flags);
        // No wait for the monitor's refresh: the game keeps its own 50 Hz
        // retrace clock, and a present that blocked until the monitor's next
        // refresh (up to 1/24 s at 24 Hz) would make frames miss their retrace.
        if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (!renderer) {
        std::string reason = SDL_GetError();
        host_video_close();
        return fail(reason);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A TV picture is 4:3 whatever the buffer's size; bars fill the rest.
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    close_requested = false;
    return true;
}

void host_video_show(const u8* rgba, u32 width, u32 height) {
    if (!renderer || !width || !height) return;
    [[maybe_unused]] foreign_blocks exempt;
    if (!texture || texture_w != width || texture_h != height) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                    int(width), int(height));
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

bool host_video_close_requested() {
    return close_requested;
}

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
