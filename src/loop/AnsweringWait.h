// Waiting for the server with the window still answering.
#pragma once

#include "platform/Waits.h"

#include <chrono>

// Waits for the socket (or pipe) as platform::waitSocket does, but runs the event loop
// meanwhile, so that the window repaints and hears a close. Keys, clicks and the wheel are
// dropped until the wait ends: they could start another statement on a connection that is
// still connecting. Stopped: the application quits (its last window closed, or a request to
// stop came).
platform::Wait waitAnswering(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline);
