// How long the watch takes to start on a tree, its scan aside: opens the watch's event source
// over the folder as pagescour-cli --watch does and prints the seconds it took.
//   watch_start (best | per-folder) FOLDER
// best: the system's cheapest way this process may use (fanotify as root); per-folder: one
// inotify watch per folder, what an unprivileged user gets.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/watch/ChangeSource.h"

int main(int argc, char** argv) {
  using namespace pagescour::watch;
  if (argc != 3 || (std::strcmp(argv[1], "best") != 0 && std::strcmp(argv[1], "per-folder") != 0)) {
    std::fprintf(stderr, "usage: watch_start (best | per-folder) FOLDER\n");
    return 2;
  }
  const SourceChoice choice =
      std::strcmp(argv[1], "best") == 0 ? SourceChoice::Best : SourceChoice::PerFolder;
  std::vector<Change> changes;
  const auto start = std::chrono::steady_clock::now();
  const auto source = OpenChangeSource({argv[2]}, choice, changes);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!source) {
    std::fprintf(stderr, "watch_start: no watch: %s\n",
                 std::strerror(static_cast<int>(source.Error())));
    return 1;
  }
  for (const Change& change : changes) {
    if (change.kind == Change::Kind::LimitReached) std::fprintf(stderr, "watch limit reached\n");
  }
  std::printf("%.6f\n", took.count());
  return 0;
}
