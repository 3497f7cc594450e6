// The host in charge until main() installs another. Without a host there is
// no input: once the queue is empty, the program is told to quit, so a loop
// run in-process (tests, benchmarks) ends when its work is done.
#include "platform/host_seam.h"

namespace {

void NoInputPump(bool wait) {
    if (wait) PostQuitMessage(0);
}
void NoScreen() {}
void NoRaise() {}

const HostOps kNoHost = {"none", NoInputPump, NoScreen, nullptr, nullptr, NoRaise, nullptr};

}   // namespace

const HostOps* g_host = &kNoHost;
