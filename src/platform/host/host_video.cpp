#include "platform/host/host_video.h"
#include "platform/host/host_stop_signal.h"

#include "platform/host/host_sanitizer.h"
#include "platform/host/host_scale.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef KOVIR_ASAN
#include <sanitizer/lsan_interface.h>
#endif

// The X library's connection record; only ever handled by pointer.
struct _XDisplay;

void (*host_video_lost_hook)();
int (*host_video_stuck_hook)();

namespace {

// The game draws a widescreen picture: shown at 16:9.
std::atomic<bool> picture_wide{false};

// A display server that goes away (an X server stopped or crashed) leaves
// the window's thread stuck inside the display library, and the X library's
// own answer is exit() from that thread: static objects destroyed under the
// game thread, which goes on drawing into them. Instead the game thread is
// told, and at its next frame it writes what a stopped run must leave and
// ends the run at once (_exit: nothing is destroyed under a thread that
// still runs, and the stuck thread is never joined).
std::atomic<bool> display_lost;
std::atomic<bool> lost_ending; // one thread says it and ends the run
thread_local bool on_presenter_thread;

void say_display_lost() {
    static const char line[] = "kovir: the display went away\n";
    [[maybe_unused]] const ssize_t n = write(2, line, sizeof line - 1);
}

// On the game thread (or any thread that is free to write the files).
[[noreturn]] void end_for_lost_display() {
    if (lost_ending.exchange(true)) {
        for (;;) // the thread that came first ends the run
            pause();
    }
    std::fflush(stdout);
    say_display_lost();
    if (host_video_lost_hook) host_video_lost_hook();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}

// SDL's video start and its drawing leave blocks of the libraries under it
// (D-Bus, which SDL loads for its own requests, and the X drawing libraries)
// that nothing can free; a leak checker at exit would fail every windowed
// run of a checked build for them. What the calling thread allocates while
// this lives is not counted as a leak; nothing of ours is allocated meanwhile.
struct foreign_blocks {
#ifdef KOVIR_ASAN
    foreign_blocks() {
        __lsan_disable();
    }
    ~foreign_blocks() {
        __lsan_enable();
    }
#endif
};

// The window's pictures are drawn and presented on a thread of their own.
// A present can stall for a retrace or more (an X server that is slow to
// answer, or a driver that holds it for the monitor's refresh whatever it is
// asked), and the game must not wait for it: its own 50 Hz clock paces the
// frames, whatever the monitor's rate. The game thread only hands the newest
// picture over; a picture that is still waiting when the next one comes (two
// frames in a row while the game catches up after the host woke it late) is
// dropped, never queued. The
// presenter also takes the window's events from the display server, so that
// SDL's renderer sees a resize on the thread that draws with it.
struct presenter {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    SDL_Window* window = nullptr;
    std::string title; // given to the window once its drawing is chosen
    // Under lock: the picture waiting to be shown.
    std::vector<u8> pending;
    u32 pending_w = 0, pending_h = 0;
    bool fresh = false, quit = false;
    // Under lock: when pictures were presented, while asked to note it.
    bool note_times = false;
    std::vector<u64> present_times;
    // Under lock until started: whether the renderer could be made.
    bool started = false, ok = false;
    std::string reason;
    bool finished = false; // under lock: run() has returned, or is about to

    // The presenter thread's own. A GPU scales and letterboxes the picture
    // through SDL's renderer; when the only GL is software (a virtual X
    // server, a machine without a driver), that costs several times what our
    // own filter costs, so the picture is then scaled by the processor
    // straight into the window's pixels and handed to the display server
    // without GL. Both are the same linear filter into the same 4:3 box.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    u32 texture_w = 0, texture_h = 0;
    bool by_processor = false;
    std::mutex drawing; // held while the window's pixels are written
    SDL_Surface* cleared = nullptr; // the window surface whose bars are black
    int cleared_w = 0, cleared_h = 0;
    std::vector<u8> converted; // for a window surface of an unusual format
    // Set from the events as they come in (on this thread): the window
    // system shows the window afresh, so the next picture puts the whole
    // window, bars too (what was on the screen there stays otherwise).
    std::atomic<bool> whole_due{true};
    // The window changed size: its surface is a new one, even when it comes
    // back at the address and size of the old (a resize away and back
    // between two pictures), and its bars hold whatever it was made with.
    std::atomic<bool> resized{false};
    // The window is minimised or unmapped: no picture could be seen.
    std::atomic<bool> unseen{false};
    // The aspect the window last showed the picture at (16:9 or 4:3).
    bool shown_wide = false;

    void note_presented() {
        std::lock_guard<std::mutex> hold(lock);
        if (note_times) {
            present_times.push_back(static_cast<u64>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count()));
        }
    }

    void show(const std::vector<u8>& rgba, u32 width, u32 height) {
        if (by_processor) {
            show_by_processor(rgba, width, height);
            return;
        }
        if (!texture || texture_w != width || texture_h != height) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                        SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
            texture_w = width;
            texture_h = height;
            if (!texture) return;
        }
        SDL_UpdateTexture(texture, nullptr, rgba.data(), int(width * 4));
        if (const bool wide = host_video_wide(); wide != shown_wide) {
            // A widescreen picture is the same pixels shown wider.
            SDL_RenderSetLogicalSize(renderer, wide ? 853 : 640, 480);
            shown_wide = wide;
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        note_presented();
    }

    void show_by_processor(const std::vector<u8>& rgba, u32 width, u32 height) {
        std::lock_guard<std::mutex> hold(drawing);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || surface->w <= 0 || surface->h <= 0) return;
        const host_video_box box = host_video_letterbox(u32(surface->w), u32(surface->h));
        if (!box.width || !box.height) return;
        const u32 format = surface->format->format;
        // Little-endian words: these hold B, G, R in their first three bytes,
        // the other two R, G, B as our pictures do.
        const bool swap = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        const bool same = format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const bool wide = host_video_wide();
        if (resized.exchange(false) || surface != cleared || surface->w != cleared_w ||
            surface->h != cleared_h || wide != shown_wide) {
            shown_wide = wide;
            // A new surface (the first, or after a resize): the bars once.
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            cleared = surface;
            cleared_w = surface->w;
            cleared_h = surface->h;
            whole_due = true;
        }
        u8* at = static_cast<u8*>(surface->pixels) + size_t(box.y) * size_t(surface->pitch) +
                 size_t(box.x) * surface->format->BytesPerPixel;
        if (swap || same) {
            host_scale_bilinear(rgba.data(), width, height, at, box.width, box.height,
                                size_t(surface->pitch), swap);
        } else {
            converted.resize(size_t(box.width) * box.height * 4);
            host_scale_bilinear(rgba.data(), width, height, converted.data(), box.width,
                                box.height, size_t(box.width) * 4);
            SDL_ConvertPixels(int(box.width), int(box.height), SDL_PIXELFORMAT_RGBA32,
                              converted.data(), int(box.width) * 4, format, at, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole_due.exchange(false)) {
            SDL_UpdateWindowSurface(window);
        } else {
            const SDL_Rect shown = {int(box.x), int(box.y), int(box.width), int(box.height)};
            SDL_UpdateWindowSurfaceRects(window, &shown, 1);
        }
        note_presented();
    }

    // Whether the renderer draws with a GL that runs on the processor.
    bool renderer_is_software() {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
        if (info.flags & SDL_RENDERER_SOFTWARE) return true;
        if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
        using get_string = const unsigned char* (*)(unsigned);
        const auto get = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned GL_RENDERER_NAME = 0x1F01;
        const char* name = get ? reinterpret_cast<const char*>(get(GL_RENDERER_NAME)) : nullptr;
        if (!name) return false;
        for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
            if (std::strstr(name, soft)) return true;
        return false;
    }

    // A renderer as the environment chooses it; when it turns out to run on
    // the processor, none, and the window's own surface instead.
    void choose_drawing() {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) return;
        const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if ((!forced || !*forced) && renderer_is_software()) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            // SDL would otherwise make the window's surface a texture of a
            // GL renderer again; the display server's shared memory is what
            // is wanted.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_GetWindowSurface(window)) {
                by_processor = true;
                return;
            }
            renderer = SDL_CreateRenderer(window, -1, 0);
            if (!renderer) return;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // A TV picture is 4:3 whatever the buffer's size; bars fill the rest.
        SDL_RenderSetLogicalSize(renderer, 640, 480);
    }

    void run() {
        pthread_setname_np(pthread_self(), "kovir-present"); // as tools list it
        on_presenter_thread = true;
        // The presenter thread only ever allocates inside SDL and the
        // libraries under it.
        [[maybe_unused]] foreign_blocks exempt;
        // No wait for the monitor's refresh, even when the environment asks
        // for it (SDL_RENDER_VSYNC): the game's clock has already decided
        // when this picture is due, and holding it for the monitor's next
        // refresh would show it up to a refresh late and, at a rate that is
        // no multiple of 25, a different lateness every frame. A compositor
        // keeps the picture whole; without one a picture may tear.
        SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
        choose_drawing();
        // Trying a GL renderer on a window made without GL makes SDL destroy
        // that window and make another in its place. The window is therefore
        // made hidden and nameless and is named and shown only now, as the
        // one it stays: a window manager, or any program that looks for the
        // game's window by its name (to move it, resize it or minimise it),
        // never sees, and never keeps acting on, a window that then went
        // away. Shown here, on the thread that takes the window's events:
        // showing waits for the display server to map the window, and an
        // event that another thread took meanwhile would hold that wait.
        if (renderer || by_processor) {
            SDL_SetWindowTitle(window, title.c_str());
            SDL_ShowWindow(window);
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            started = true;
            ok = renderer != nullptr || by_processor;
            if (!ok) reason = SDL_GetError();
            changed.notify_all();
        }
        if (!ok) {
            SDL_TLSCleanup();
            say_finished();
            return;
        }
        SDL_AddEventWatch(note_window_event, this);
        std::vector<u8> shown;
        u32 w = 0, h = 0;
        for (;;) {
            bool draw = false;
            {
                std::unique_lock<std::mutex> hold(lock);
                // Events are taken at least a hundred times a second, pictures
                // or none.
                changed.wait_for(hold, std::chrono::milliseconds(10),
                                 [this] { return fresh || quit; });
                if (quit) break;
                if (fresh) {
                    std::swap(shown, pending);
                    w = pending_w;
                    h = pending_h;
                    fresh = false;
                    draw = true;
                }
            }
            if (draw && !unseen) show(shown, w, h);
            SDL_PumpEvents();
            unseen = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        }
        SDL_DelEventWatch(note_window_event, this);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        texture = nullptr;
        renderer = nullptr;
        // SDL keeps per-thread data (its error text) that only the threads
        // it starts itself give back on their own.
        SDL_TLSCleanup();
        say_finished();
    }

    // Called by SDL as each event is queued, on the thread that takes them
    // from the display server: this one.
    static int SDLCALL note_window_event(void* self, SDL_Event* e) {
        if (e->type != SDL_WINDOWEVENT) return 0;
        presenter* p = static_cast<presenter*>(self);
        switch (e->window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            p->resized = true;
            p->whole_due = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            p->whole_due = true;
            break;
        default:
            break;
        }
        return 0;
    }

    void say_finished() {
        std::lock_guard<std::mutex> hold(lock);
        finished = true;
        changed.notify_all();
    }
};

SDL_Window* window;
presenter* shower;
bool close_requested;
bool focus_lost; // since the last take, and not given back
u32 card_key_presses;
bool video_started; // our own reference on SDL's video part

// How long the closing of the window may wait on the display (a presenter
// finishing its picture, SDL's own waits for the server's answers): far more
// than a display that answers ever takes.
constexpr auto CLOSE_LIMIT = std::chrono::seconds(3);

// Set when the presenter did not come back within the limit: it is stuck in
// the display library, holding it, and it is left there with the window.
bool presenter_stuck;

void stop_presenter() {
    // Once the run ends for a lost display (a fatal stop may come from what
    // it writes), the stuck presenter is left alone.
    if (!shower || on_presenter_thread || lost_ending || presenter_stuck) return;
    bool finished;
    {
        std::unique_lock<std::mutex> hold(shower->lock);
        shower->quit = true;
        shower->changed.notify_all();
        // A presenter caught by a display that went away never comes back;
        // one stuck in a display that does not answer is left there (a close
        // has its own watch, which ends the run first).
        shower->changed.wait_for(hold, CLOSE_LIMIT + std::chrono::seconds(2),
                                 [] { return shower->finished || display_lost; });
        finished = shower->finished;
    }
    if (!finished && display_lost) end_for_lost_display();
    if (!finished) {
        presenter_stuck = true;
        return;
    }
    if (shower->thread.joinable()) shower->thread.join();
    delete shower;
    shower = nullptr;
}

// The X library's handler of a connection that broke. It must not return:
// the library would exit() then. On the presenter thread the game thread is
// told and ends the run; should it not come to its next frame within a few
// seconds (stuck elsewhere), the run ends here without what it would have
// written. On any other thread the run ends there and then.
int on_display_lost(_XDisplay*) {
    if (!on_presenter_thread || !shower) end_for_lost_display();
    {
        std::lock_guard<std::mutex> hold(shower->lock);
        display_lost = true;
        shower->changed.notify_all();
    }
    using std::chrono::steady_clock;
    const auto told = steady_clock::now();
    auto waited = [&] { return steady_clock::now() - told; };
    while (waited() < std::chrono::seconds(5) ||
           (lost_ending && waited() < std::chrono::seconds(30)))
        usleep(50000);
    if (!lost_ending.exchange(true)) say_display_lost();
    _exit(1);
}

// The X library's record of a request the server refused (its XErrorEvent).
struct x_error_event {
    int type;
    _XDisplay* display;
    unsigned long resource;
    unsigned long serial;
    unsigned char error_code, request_code, minor_code;
};
constexpr unsigned char X_BAD_WINDOW = 3, X_BAD_DRAWABLE = 9;

// Set once the display server has refused a request of the window (on the
// thread that met the refusal); the display then, for the last requests.
std::atomic<bool> window_refused;
std::atomic<_XDisplay*> refusing_display;
// The display server says the window is not there (another program destroyed
// it): it is never destroyed again. SDL would first hide it and wait for
// the server to say it was unmapped, which for a window that is gone never
// comes.
std::atomic<bool> window_gone;

// The X library's handler of a refused request. Its own prints the request
// and exit()s from whichever thread met it, destroying what the other
// threads still use. A window destroyed by another program (some desktop
// tools do that) makes every request of it refused: the window is gone, and
// the run ends as when it is closed, whole. Any other refusal leaves the
// window unusable all the same. Said once; later refusals (the window's
// last requests, made as it closes) are let pass.
int on_request_refused(_XDisplay* display, x_error_event* e) {
    refusing_display = display;
    if (e->error_code == X_BAD_WINDOW || e->error_code == X_BAD_DRAWABLE) window_gone = true;
    if (window_refused.exchange(true)) return 0;
    char line[200];
    const int n =
        e->error_code == X_BAD_WINDOW || e->error_code == X_BAD_DRAWABLE
            ? std::snprintf(line, sizeof line,
                            "kovir: the window went away (another program destroyed it); the run "
                            "ends as when it is closed\n")
            : std::snprintf(line, sizeof line,
                            "kovir: the display refused a request of the window (X error %u, "
                            "request %u.%u); the run ends as when the window is closed\n",
                            unsigned(e->error_code), unsigned(e->request_code),
                            unsigned(e->minor_code));
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(2, line, size_t(n));
    }
    return 0;
}

// The refusals of requests already made are taken while the handler above
// is still the X library's: SDL puts back the library's own as it stops,
// before its last wait for the server's answers.
void take_refusals() {
    _XDisplay* display = refusing_display;
    if (!display) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using sync_fn = int (*)(_XDisplay*, int);
    if (const auto sync = reinterpret_cast<sync_fn>(dlsym(x11, "XSync"))) sync(display, 0);
    dlclose(x11);
}

// When SDL draws through the X library (loaded by SDL, never by us: a start
// on Wayland or without a display must not need it), its handlers of a broken
// connection and of a refused request are ours. Set once SDL's window is made and again once its
// renderer is, so that no handler SDL sets while it starts stands in its
// place.
void handle_display_lost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using io_error_handler = int (*)(_XDisplay*);
    using set_io_error_handler = io_error_handler (*)(io_error_handler);
    const auto set = reinterpret_cast<set_io_error_handler>(dlsym(x11, "XSetIOErrorHandler"));
    if (set) set(on_display_lost);
    using error_handler = int (*)(_XDisplay*, x_error_event*);
    using set_error_handler = error_handler (*)(error_handler);
    const auto set_refused = reinterpret_cast<set_error_handler>(dlsym(x11, "XSetErrorHandler"));
    if (set_refused) set_refused(on_request_refused);
    dlclose(x11); // SDL's reference keeps the library loaded
}

// Watches the window's opening or closing from a thread of its own: a
// close that has not come back within the limit (the display library waiting
// for an answer that never comes), or a stop signal that comes while either
// waits, ends the run there and then through host_video_stuck_hook, whatever
// the waiting thread is stuck in. Nothing the run writes waits on the
// display. An opening has no limit of its own (a display far away may be slow
// to answer); the user's stop signal ends it.
struct display_watch {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;

    explicit display_watch(bool opening) {
        const int signal_before = host_stop_signal();
        thread = std::thread([this, signal_before, opening] {
            pthread_setname_np(pthread_self(), "kovir-watch");
            const auto end = std::chrono::steady_clock::now() + CLOSE_LIMIT;
            std::unique_lock<std::mutex> hold(lock);
            while (!done) {
                const bool late = !opening && std::chrono::steady_clock::now() >= end;
                const bool signalled = host_stop_signal() != signal_before;
                // A display that went away ends the run its own way, the
                // card's work first.
                if ((late || signalled) && !lost_ending) {
                    hold.unlock();
                    end_for_stuck_display(opening, signalled);
                }
                changed.wait_for(hold, std::chrono::milliseconds(50));
            }
        });
    }
    ~display_watch() {
        {
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            changed.notify_all();
        }
        thread.join();
    }

    [[noreturn]] static void end_for_stuck_display(bool opening, bool signalled) {
        char line[200];
        const int n =
            !signalled ? std::snprintf(line, sizeof line,
                                       "kovir: the window did not close within %d seconds (the "
                                       "display does not answer); the run ends without waiting "
                                       "for it\n",
                                       int(CLOSE_LIMIT.count()))
                       : std::snprintf(line, sizeof line,
                                       "kovir: a stop signal came while the window was %s; the "
                                       "run ends without waiting for the display\n",
                                       opening ? "opening" : "closing");
        if (n > 0) {
            [[maybe_unused]] const ssize_t written = write(2, line, size_t(n));
        }
        const int code = host_video_stuck_hook ? host_video_stuck_hook() : 1;
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
};

} // namespace

void host_video_set_wide(bool wide) {
    picture_wide = wide;
}

bool host_video_wide() {
    return picture_wide;
}

host_video_box host_video_letterbox(u32 width, u32 height) {
    return picture_wide ? host_video_letterbox_at(width, height, 16, 9)
                        : host_video_letterbox_at(width, height, 4, 3);
}

host_video_box host_video_letterbox_at(u32 width, u32 height, u32 aspect_w, u32 aspect_h) {
    // As SDL's renderer places a logical size: the whole width or the whole
    // height, the other side rounded down and centred.
    host_video_box box{0, 0, width, height};
    if (u64(width) * aspect_h == u64(height) * aspect_w) return box;
    if (u64(width) * aspect_h > u64(height) * aspect_w) {
        box.width = u32(u64(height) * aspect_w / aspect_h);
        box.x = (width - box.width) / 2;
    } else {
        box.height = u32(u64(width) * aspect_h / aspect_w);
        box.y = (height - box.height) / 2;
    }
    return box;
}

bool host_video_open(const char* title, u32 width, u32 height, u32 scale, bool fullscreen,
                     std::string* why) {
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
    const bool chosen = driver && *driver;
    const bool has_x11 = x11 && *x11, has_wayland = wayland && *wayland;
    if (!chosen && !has_x11 && !has_wayland)
        return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // Only the display servers named are tried: left to itself SDL would
    // fall back to a driver that draws nowhere, and a display that answers
    // no one would give an invisible run that never ends.
    if (!chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, has_wayland && has_x11 ? "wayland,x11"
                                          : has_wayland          ? "wayland"
                                                                 : "x11");
    // A display server that takes the connection and never answers (a
    // stopped one) would hold the start for ever: a stop signal ends it.
    display_watch watch(true);
    {
        [[maybe_unused]] foreign_blocks exempt;
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
#if SDL_VERSION_ATLEAST(2, 24, 0)
        if (!chosen) SDL_ResetHint(SDL_HINT_VIDEODRIVER); // the choice was for this start only
#endif
        if (!started) {
            if (chosen) return fail(SDL_GetError());
            std::string named;
            if (has_wayland) named = std::string("WAYLAND_DISPLAY=") + wayland;
            if (has_x11) named += (named.empty() ? "DISPLAY=" : " or DISPLAY=") + std::string(x11);
            return fail("no display server answers at " + named);
        }
        video_started = true;
        SDL_Rect screen = {0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &screen) != 0) SDL_GetDisplayBounds(0, &screen);
        if (fullscreen) {
            // The window is made as large as the screen before it asks for
            // full screen: without a window manager to grant that, SDL
            // would draw for the screen's size into a window of the first
            // size, and show only a piece of the picture.
            SDL_Rect whole = {0, 0, int(width * scale), int(height * scale)};
            SDL_GetDisplayBounds(0, &whole);
            window = SDL_CreateWindow("", whole.x, whole.y, whole.w, whole.h,
                                      SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
            if (window) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            u32 fits = scale;
            while (screen.w > 0 && fits > 1 &&
                   (int(width * fits) > screen.w || int(height * fits) > screen.h))
                --fits;
            if (fits != scale)
                std::fprintf(stderr,
                             "kovir: --scale %u would not fit the screen (%d x %d); the window "
                             "opens at scale %u (%u x %u)\n",
                             scale, screen.w, screen.h, fits, width * fits, height * fits);
            window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      int(width * fits), int(height * fits),
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        }
    }
    if (!window) {
        std::string reason = SDL_GetError();
        host_video_close();
        return fail(reason);
    }
    handle_display_lost();
    shower = new presenter;
    shower->window = window;
    shower->title = title ? title : "";
    shower->thread = std::thread([] { shower->run(); });
    bool ok;
    std::string reason;
    {
        std::unique_lock<std::mutex> hold(shower->lock);
        shower->changed.wait(hold, [] { return shower->started || display_lost; });
        ok = shower->ok;
        reason = shower->reason;
    }
    if (display_lost) end_for_lost_display();
    handle_display_lost(); // again, should making the renderer have set one
    if (!ok) {
        host_video_close();
        return fail(reason);
    }
    // An exit from anywhere (a fatal stop) stops the presenter before the
    // statics it may reach are destroyed.
    static const bool stop_at_exit = (std::atexit(stop_presenter), true);
    (void)stop_at_exit;
    close_requested = false;
    focus_lost = false;
    return true;
}

void host_video_show(const u8* rgba, u32 width, u32 height) {
    if (!shower || !width || !height) return;
    std::lock_guard<std::mutex> hold(shower->lock);
    shower->pending.resize(size_t(width) * height * 4);
    std::memcpy(shower->pending.data(), rgba, shower->pending.size());
    shower->pending_w = width;
    shower->pending_h = height;
    shower->fresh = true; // a picture not yet taken is replaced
    shower->changed.notify_all();
}

void host_video_hand_over(std::vector<u8>* rgba, u32 width, u32 height) {
    if (!shower || !width || !height || rgba->size() != size_t(width) * height * 4) return;
    std::lock_guard<std::mutex> hold(shower->lock);
    std::swap(shower->pending, *rgba);
    shower->pending_w = width;
    shower->pending_h = height;
    shower->fresh = true; // a picture not yet taken is replaced
    shower->changed.notify_all();
}

void host_video_note_present_times(bool on) {
    if (!shower) return;
    std::lock_guard<std::mutex> hold(shower->lock);
    shower->note_times = on;
}

std::vector<u64> host_video_take_present_times() {
    std::vector<u64> times;
    if (!shower) return times;
    std::lock_guard<std::mutex> hold(shower->lock);
    std::swap(times, shower->present_times);
    return times;
}

bool host_video_read_window(std::vector<u8>* rgba, u32* width, u32* height) {
    if (!shower || !shower->by_processor) return false;
    std::lock_guard<std::mutex> hold(shower->drawing);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    *width = u32(surface->w);
    *height = u32(surface->h);
    rgba->resize(size_t(*width) * *height * 4);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int converted =
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_RGBA32, rgba->data(), surface->w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return converted == 0;
}

void host_video_pump() {
    if (display_lost) end_for_lost_display();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    // With a window its presenter takes the events from the display server;
    // here they are only read from SDL's queue.
    if (!shower) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == SDL_QUIT) close_requested = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F8)
            ++card_key_presses;
        if (e.type != SDL_WINDOWEVENT) continue;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_lost = false;
    }
}

bool host_video_take_focus_lost() {
    const bool lost = focus_lost;
    focus_lost = false;
    return lost;
}

bool host_video_unseen() {
    return shower && shower->unseen;
}

u32 host_video_take_card_key() {
    const u32 n = card_key_presses;
    card_key_presses = 0;
    return n;
}

bool host_video_close_requested() {
    return close_requested || window_refused || host_stop_signal() != 0;
}

void host_video_close() {
    display_watch watch(false);
    stop_presenter();
    // A stuck presenter holds the display library: nothing more is asked of it.
    if (presenter_stuck) return;
    // A destroy by another program that the server has refused requests for
    // but whose refusal has not come in yet is noticed now.
    if (window_refused) take_refusals();
    if (window && !window_gone) SDL_DestroyWindow(window);
    // A window that is gone is left to the exit with SDL's video part, whose
    // stop would destroy it.
    if (window_gone) return;
    window = nullptr;
    if (window_refused) take_refusals();
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started = false;
}
