#include "platform/movie/av_lib.h"

#include "platform/host/host_sanitizer.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavutil/macros.h>
}

av_lib_record av_lib;

#ifdef KOVIR_ASAN
// Clang 14's AddressSanitizer misreads where the thread-local blocks of
// libraries opened at run time (FFmpeg's dependencies, opened here) lie, and
// its leak check at exit then scans a range that is not memory and crashes.
// Not following __tls_get_addr leaves those blocks unscanned; nothing of ours
// lives there.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

// The sonames the headers were written for: a library of another major
// version has another interface, so it is not taken.
const char* const AV_LIB_SONAMES[AV_LIB_COUNT] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// A first load from the game may meet one from a writer on another thread.
std::mutex av_lib_mutex;
const char* av_lib_codec_soname = nullptr;

// The libraries' errors, counted, and the text of the latest, for the
// player's warnings; a decoder may report from a thread of its own.
std::mutex av_lib_error_mutex;
u32 av_lib_errors = 0;
std::string av_lib_latest_error;

void av_lib_log(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    std::lock_guard<std::mutex> lock(av_lib_error_mutex);
    av_lib_latest_error = line;
    ++av_lib_errors;
}

bool av_lib_open_all(void* handles[AV_LIB_COUNT]) {
    // Dependencies first, so each library finds the ones below it open.
    for (u8 lib = 0; lib < AV_LIB_COUNT; ++lib) {
        const char* soname =
            lib == AV_LIB_CODEC && av_lib_codec_soname ? av_lib_codec_soname : AV_LIB_SONAMES[lib];
        handles[lib] = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
        if (!handles[lib]) {
            const char* err = dlerror();
            av_lib.why =
                std::string("cannot load ") + soname + " (" + (err ? err : "unknown") + ")";
            return false;
        }
    }
    return true;
}

bool av_lib_look_up_all(void* const handles[AV_LIB_COUNT]) {
    av_lib_record found = {};
#define AV_LIB_LOOK_UP(lib, name)                                                                  \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handles[lib], #name));               \
    if (!found.name) {                                                                             \
        const char* err = dlerror();                                                               \
        av_lib.why = std::string("cannot find " #name " in ") + AV_LIB_SONAMES[lib] + " (" +       \
                     (err ? err : "unknown") + ")";                                                \
        return false;                                                                              \
    }
    AV_LIB_FUNCTIONS(AV_LIB_LOOK_UP)
#undef AV_LIB_LOOK_UP
#define AV_LIB_TAKE(lib, name) av_lib.name = found.name;
    AV_LIB_FUNCTIONS(AV_LIB_TAKE)
#undef AV_LIB_TAKE
    return true;
}

} // namespace

bool av_lib_load() {
    std::lock_guard<std::mutex> lock(av_lib_mutex);
    if (av_lib.status == AV_LIB_UNTRIED) {
        void* handles[AV_LIB_COUNT] = {};
        if (av_lib_open_all(handles) && av_lib_look_up_all(handles)) {
            av_lib.status = AV_LIB_LOADED;
            av_lib.why.clear();
            // Their messages would land on stderr in the middle of a run;
            // our own errors carry the reasons.
            av_lib.av_log_set_level(AV_LOG_QUIET);
            av_lib.av_log_set_callback(av_lib_log);
        } else {
            av_lib.status = AV_LIB_MISSING;
            std::fprintf(stderr, "kovir: movies cannot be played or written: %s\n",
                         ee_printable(av_lib.why).c_str());
        }
    }
    return av_lib.status == AV_LIB_LOADED;
}

u32 av_lib_error_count() {
    std::lock_guard<std::mutex> lock(av_lib_error_mutex);
    return av_lib_errors;
}

std::string av_lib_latest_error_text() {
    std::lock_guard<std::mutex> lock(av_lib_error_mutex);
    return av_lib_latest_error;
}

void av_lib_reset_for_tests(const char* codec_soname) {
    std::lock_guard<std::mutex> lock(av_lib_mutex);
    // As on a machine that never had them: a call that should not happen
    // without the libraries stops the test at once.
    av_lib = av_lib_record{};
    av_lib_codec_soname = codec_soname;
}
