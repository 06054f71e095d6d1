#include "platform/host/host_stop_signal.h"

#include <csignal>
#include <ctime>

namespace {

volatile std::sig_atomic_t stop_signal;
// When the first signal came, in seconds and nanoseconds of the monotonic
// clock: written once, before stop_signal is set, within the handler alone
// (the handler blocks all three signals while it runs).
timespec first_at;

// Long enough for a run to write what it owes after the first signal; a run
// that has not ended by then is stuck, and a further signal ends it at once.
constexpr time_t STOP_GRACE_SECONDS = 3;

bool within_grace() {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    const time_t waited = now.tv_sec - first_at.tv_sec - (now.tv_nsec < first_at.tv_nsec ? 1 : 0);
    return waited < STOP_GRACE_SECONDS;
}

// Only what is safe inside a signal handler: a note, and for a later signal
// once the grace is over the default action of the signal restored and
// raised (it comes once the handler returns). A burst of signals (a process
// manager or timeout sending one to the program and then to its group) is
// one request: the run still ends with its files whole.
extern "C" void note_stop_signal(int signal) {
    if (stop_signal != 0) {
        if (within_grace()) return;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    clock_gettime(CLOCK_MONOTONIC, &first_at);
    stop_signal = signal;
}

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

void host_stop_signals_catch() {
    struct sigaction action = {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : STOP_SIGNALS)
        sigaddset(&action.sa_mask, signal);
    // A call the signal comes in goes on rather than failing with EINTR: the
    // run writes its files as usual until its next frame.
    action.sa_flags = SA_RESTART;
    for (int signal : STOP_SIGNALS) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int host_stop_signal() {
    return stop_signal;
}
