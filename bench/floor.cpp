// The least any scanner of the tree must do, to measure scanners against:
//   floor walk FOLDER   list every folder and test every name, open nothing else
//   floor read FOLDER   also open and read every web page to its end, searching nothing
// Prints what it met on stderr, so stdout stays empty like a scan that finds nothing.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tree_walk.h"

namespace {

struct Tally {
  std::uint64_t files = 0;
  std::uint64_t pages = 0;
  std::uint64_t bytes = 0;
  std::uint64_t unreadable = 0;
};

// A short read from a regular file means its end on local file systems; stopping there
// spares the one extra read per file that would only return 0, so the floor stays a floor.
std::uint64_t ReadToEnd(int file, std::vector<char>& buffer) {
  std::uint64_t total = 0;
  for (;;) {
    ssize_t got = read(file, buffer.data(), buffer.size());
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
    if (static_cast<std::size_t>(got) < buffer.size()) break;
  }
  return total;
}

int Usage() {
  std::fprintf(stderr, "usage: floor (walk | read) FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string mode = argv[1];
  if (mode != "walk" && mode != "read") return Usage();
  bool reading = mode == "read";
  std::vector<char> buffer(256 << 10);
  Tally tally;
  auto onFile = [&](int folder, const char* name, const std::string&) {
    ++tally.files;
    if (!bench::IsPageName(name)) return;
    ++tally.pages;
    if (!reading) return;
    int file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
      ++tally.unreadable;
      return;
    }
    tally.bytes += ReadToEnd(file, buffer);
    close(file);
  };
  if (!bench::WalkTree(argv[2], onFile)) {
    std::fprintf(stderr, "floor: cannot open %s\n", argv[2]);
    return 1;
  }
  std::fprintf(stderr, "files %llu pages %llu bytes-read %llu unreadable %llu\n",
               static_cast<unsigned long long>(tally.files),
               static_cast<unsigned long long>(tally.pages),
               static_cast<unsigned long long>(tally.bytes),
               static_cast<unsigned long long>(tally.unreadable));
  return 0;
}
