// See drain.h.
#include "tests/support/drain.h"

// Takes messages until the queue is empty or the limit is reached; a skipped WM_QUIT or a filtered
// message counts but is not dispatched.
int DrainMessages(MessageFilter filter, QuitMessage quit) {
    MSG msg;
    int taken = 0;
    while (taken < kDrainLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken++;
        if (msg.message == WM_QUIT) {
            if (quit == QuitMessage::Stop) break;
            continue;
        }
        if (filter && filter(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return taken;
}
