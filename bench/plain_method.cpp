// The plain method, kept as the baseline the scanner must beat: walk the tree, read each
// web page whole into one buffer the size of the file, and try every start position with
// a byte-by-byte compare that leaves at the first mismatch.
//   plain_method -c CODE FOLDER
// Prints the path of every web page that holds the code, one a line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tree_walk.h"

namespace {

// Whole-file buffer on purpose: that is the method being measured.
std::unique_ptr<char[]> ReadWhole(int folder, const char* name, std::int64_t& size) {
  int file = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat info {};
  std::unique_ptr<char[]> buffer;
  if (fstat(file, &info) == 0 && info.st_size < (std::int64_t{1} << 31)) {
    size = info.st_size;
    buffer.reset(new (std::nothrow) char[size > 0 ? size : 1]);
    std::int64_t done = 0;
    while (buffer && done < size) {
      ssize_t got = read(file, buffer.get() + done, static_cast<std::size_t>(size - done));
      if (got <= 0)
        buffer.reset();
      else
        done += got;
    }
  }
  close(file);
  return buffer;
}

std::int64_t QuadraticFind(const char* data, std::int64_t size, std::string_view code) {
  auto length = static_cast<std::int64_t>(code.size());
  for (std::int64_t p = 0; p + length <= size; ++p) {
    std::int64_t k = 0;
    while (k < length && data[p + k] == code[k]) ++k;
    if (k == length) return p;
  }
  return -1;
}

int Usage() {
  std::fprintf(stderr, "usage: plain_method -c CODE FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "-c") != 0 || argv[2][0] == '\0') return Usage();
  std::string_view code = argv[2];
  auto onFile = [&](int folder, const char* name, const std::string& path) {
    if (!bench::IsPageName(name)) return;
    std::int64_t size = 0;
    std::unique_ptr<char[]> data = ReadWhole(folder, name, size);
    if (data && QuadraticFind(data.get(), size, code) >= 0) {
      std::fwrite(path.data(), 1, path.size(), stdout);
      std::fputc('\n', stdout);
    }
  };
  if (!bench::WalkTree(argv[3], onFile)) {
    std::fprintf(stderr, "plain_method: cannot open %s\n", argv[3]);
    return 1;
  }
  return 0;
}
