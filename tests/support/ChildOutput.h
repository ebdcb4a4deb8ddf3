#pragma once

// Reading what a child process writes to its standard output and error, both at once, so that
// neither pipe fills while the other is read.

#include <poll.h>
#include <unistd.h>

#include <cstddef>

namespace pagescour::testing {

// Which of the two pipes a piece came from.
enum class Stream { Out = 0, Err = 1 };

// Reads both pipes until each is closed by the child, handing every piece to take(stream, data,
// size) as it comes; closes both.
template <typename Take>
void ReadUntilClosed(int out, int err, Take&& take) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      take(static_cast<Stream>(i), buffer, static_cast<std::size_t>(count));
    }
  }
}

}  // namespace pagescour::testing
