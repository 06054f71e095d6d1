#include "platform/host/host_stdout.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<int> first_error{0};

// stdio hands the watch each line whole (the stream is line-buffered); it is
// written to the descriptor to its end, and a write that fails is kept.
ssize_t watched_write(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            if (e == EPIPE) return ssize_t(size); // nobody reads: let the line go
            int none = 0;
            first_error.compare_exchange_strong(none, e);
            errno = e;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}

} // namespace

void host_stdout_watch() {
    cookie_io_functions_t io{};
    io.write = watched_write;
    FILE* watched = fopencookie(nullptr, "w", io);
    if (!watched) return;
    std::fflush(stdout);
    std::setvbuf(watched, nullptr, _IOLBF, 0);
    stdout = watched;
}

int host_stdout_error() {
    return first_error.load();
}
