// SIGINT and SIGTERM ask a host to close the program, as the system would:
// both hosts note the signal in a flag their pump reads, so the close comes
// after the input that was already waiting.
#pragma once

#include <signal.h>

inline void CatchCloseSignals(void (*onSignal)(int)) {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}
