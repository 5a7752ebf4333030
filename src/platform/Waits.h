// Waiting for a socket or for time, ended at once by a stop request (Stop.h).
#pragma once

#include <chrono>
#include <functional>

namespace platform {

enum class Wait { Ready, TimedOut, Failed, Stopped };

// Waits until the socket can be read (or written), or until the deadline.
Wait waitSocket(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline);
// A wait like waitSocket; the window's may keep the window answering meanwhile.
using SocketWait = std::function<Wait(int socket, bool forWrite, std::chrono::steady_clock::time_point deadline)>;
// Waits until the deadline: TimedOut, or Stopped.
Wait waitUntil(std::chrono::steady_clock::time_point deadline);

} // namespace platform
