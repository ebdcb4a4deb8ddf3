#include "engine/fs/linux/Beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/Descriptor.h"

namespace pagescour::fs {
namespace {

constexpr unsigned long long Confined =
    RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

// The system resolves "beneath" paths anew when a rename raced with them; a few retries
// cover a busy folder, a folder renamed without end gets a failure.
constexpr int RaceRetries = 8;

long OpenAt2(int folder, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags);
  // The system refuses a mode on an open that creates nothing.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = Confined;
  return ::syscall(SYS_openat2, folder, path, &how, sizeof how);
}

// Kernels before 5.6, and sandboxes whose filters predate the call, answer ENOSYS or EPERM
// for any use of it.
bool SystemHasOpenAt2() {
  static const bool has = [] {
    const long fd = OpenAt2(AT_FDCWD, ".", O_PATH | O_CLOEXEC, 0);
    if (fd >= 0) ::close(static_cast<int>(fd));
    return fd >= 0 || (errno != ENOSYS && errno != EPERM);
  }();
  return has;
}

std::string PathOrDot(std::string_view relative) {
  return relative.empty() ? std::string(".") : std::string(relative);
}

}  // namespace

int OpenBeneath(int folder, std::string_view relative, int flags, mode_t mode) {
  if (!SystemHasOpenAt2()) return OpenBeneathStepwise(folder, relative, flags, mode);
  const std::string path = PathOrDot(relative);
  for (int attempt = 0;; ++attempt) {
    const long fd = OpenAt2(folder, path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return static_cast<int>(fd);
    if ((errno != EAGAIN && errno != EINTR) || attempt == RaceRetries) return -errno;
  }
}

int OpenBeneathStepwise(int folder, std::string_view relative, int flags, mode_t mode) {
  // Every folder on the way is opened without following a link; the final name too.
  Descriptor current;
  int at = folder;
  std::string_view rest = relative;
  for (;;) {
    while (rest.starts_with('/')) rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    const bool last = slash == std::string_view::npos ||
                      rest.find_first_not_of('/', slash) == std::string_view::npos;
    if (name == "..") return -EXDEV;
    const char* entry = name.empty() ? "." : name.c_str();
    if (last) {
      const int finalFlags = flags | O_NOFOLLOW | O_CLOEXEC;
      // A trailing slash asks for a folder, as it does of the system.
      const int folderOnly = slash != std::string_view::npos ? O_DIRECTORY : 0;
      const int fd = ::openat(at, entry, finalFlags | folderOnly, mode);
      return fd >= 0 ? fd : -errno;
    }
    Descriptor next(::openat(at, entry, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid()) return -errno;
    current = std::move(next);
    at = current.Get();
    rest = rest.substr(slash + 1);
  }
}

}  // namespace pagescour::fs
