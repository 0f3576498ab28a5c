#include "host/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace pelomar::host {

namespace {

volatile std::sig_atomic_t received = 0;

void note(int signal) {
    if (received == 0) {
        received = signal;
    }
}

void exit_now(int signal) {
    _exit(128 + signal);
}

void install(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void catch_stop_signals() {
    install(note, SA_RESTART);  // writes and waits go on; the run ends at its frame's end
}

void exit_at_stop_signals() {
    install(exit_now, 0);
}

int stop_signal() {
    return received;
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "a signal";
    }
}

}  // namespace pelomar::host
