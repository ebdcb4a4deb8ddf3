#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <vector>

namespace pagescour::watch {

// Reads a notification descriptor's event records: blocks in poll until it is readable or the
// time is up, then reads what is there, handing each read's bytes on. Both inotify and fanotify
// hand out whole records per read.
class EventBuffer {
 public:
  // Fails when the descriptor failed for good, with the system's reason.
  template <typename Take>
  fs::Result Wait(int fd, std::chrono::milliseconds timeout, Take&& take) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(timeout.count()));
    if (ready < 0) return errno == EINTR ? fs::Result::Done() : fs::Result::FailedNow();
    if (ready == 0) return fs::Result::Done();
    // Bounded, so that a writer who never pauses still lets the changes read be acted on.
    for (int read = 0; read < ReadsPerWait; ++read) {
      const ssize_t got = ::read(fd, buffer_.data(), buffer_.size());
      if (got > 0) {
        take(buffer_.data(), static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) return fs::Result::Failed(0);
      return errno == EAGAIN || errno == EINTR ? fs::Result::Done() : fs::Result::FailedNow();
    }
    return fs::Result::Done();
  }

 private:
  static constexpr int ReadsPerWait = 16;
  // Heap memory, aligned for any record laid over it.
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

}  // namespace pagescour::watch
