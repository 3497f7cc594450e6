// Running the message queue empty, as a program's loop does between inputs:
// each message is taken off, translated and dispatched. The tests, the
// benchmarks and the fuzz targets all wait for the layer this one way.
#pragma once

#include "platform/winapi.h"

// Sees each message before it is translated; true when it dealt with the
// message itself (as the calculator's loop gives the editor's keys to
// EditPreHandler first).
typedef bool (*MessageFilter)(MSG* msg);

// What the drain does with a WM_QUIT it takes off the queue: go on with the
// rest, or stop there and leave the rest waiting.
enum class QuitMessage { Skip, Stop };

// A window that keeps posting to itself would keep the queue full for ever;
// after this many messages the drain returns, and the caller's own checks
// see what is left.
constexpr int kDrainLimit = 100000;

// Returns how many messages it took off the queue.
int DrainMessages(MessageFilter filter = nullptr, QuitMessage quit = QuitMessage::Skip);
