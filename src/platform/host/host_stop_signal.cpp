#include "platform/host/host_stop_signal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stop_signal;

// Only what is safe inside a signal handler: a note, and for a second signal
// the default action of the signal restored and raised (it comes once the
// handler returns).
extern "C" void note_stop_signal(int signal) {
    if (stop_signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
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
