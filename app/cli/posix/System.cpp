// The command-line scanner's system pieces over POSIX: paths with "/", UTF-8 terminals.
#include "app/cli/System.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cli/Options.h"
#include "platform/linux/Descriptor.h"

namespace pagescour::cli {
namespace {

std::string Describe(int error) { return std::strerror(error); }

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") components.push_back(std::move(component));
    start = end + 1;
  }
  return components;
}

}  // namespace

CodeFileRead ReadCodeFile(const std::string& path, std::string& code, std::string& reason) {
  // Told apart before the open, which has effects of its own on some devices.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason = Describe(errno);
    return CodeFileRead::Unreadable;
  }
  if (!S_ISREG(status.st_mode)) return CodeFileRead::NotAFile;
  // O_NONBLOCK: should the name now lead to a FIFO, the open waits for no writer.
  const fs::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0) {
    reason = Describe(errno);
    return CodeFileRead::Unreadable;
  }
  if (!S_ISREG(status.st_mode)) return CodeFileRead::NotAFile;
  if (static_cast<std::uint64_t>(status.st_size) > CodeFileLimit) return CodeFileRead::TooLarge;
  char buffer[65536];
  // A file that grows meanwhile is read up to one byte past the limit, enough to refuse it.
  while (code.size() <= CodeFileLimit) {
    const std::size_t wanted = std::min(sizeof buffer, CodeFileLimit + 1 - code.size());
    const ssize_t count = ::read(fd.Get(), buffer, wanted);
    if (count > 0) {
      code.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      return CodeFileRead::Read;
    } else if (errno != EINTR) {
      reason = Describe(errno);
      return CodeFileRead::Unreadable;
    }
  }
  return CodeFileRead::TooLarge;
}

FolderKind KindOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FolderKind::Missing;
  return S_ISDIR(status.st_mode) ? FolderKind::Folder : FolderKind::NotAFolder;
}

std::string WorkingFolder() {
  std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? folder.get() : "/";
}

std::string AbsoluteFolder(const std::string& folder, const std::string& workingFolder) {
  const std::vector<std::string> components =
      Components(folder.starts_with('/') ? folder : workingFolder + "/" + folder);
  std::string absolute;
  std::size_t next = 0;
  // Through a symbolic link ".." leads to the parent of the link's target, so the part up to
  // the last ".." is resolved by the system; what follows it stays as written.
  for (std::size_t i = components.size(); i-- > 0;) {
    if (components[i] != "..") continue;
    std::string head;
    for (std::size_t j = 0; j <= i; ++j) head += "/" + components[j];
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.c_str(), nullptr), &std::free);
    absolute = real ? real.get() : head;
    next = i + 1;
    break;
  }
  for (; next < components.size(); ++next) {
    if (!absolute.ends_with('/')) absolute += '/';
    absolute += components[next];
  }
  return absolute.empty() ? "/" : absolute;
}

// Names are bytes here, shown as UTF-8 by the terminals this program writes to.
std::optional<std::string> TextAsUtf8(std::string_view text) { return std::string(text); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> CodeFromArgument(std::string_view argument) {
  return std::string(argument);
}

Backslash PathBackslash() { return Backslash::InNames; }

const char* BackupRootHelp() { return "~/!pagescour/"; }

const char* AllDrivesHelp() { return "扫描所有可移动、固定和网络驱动器（挂载的文件系统）"; }

// Mode, owner, group and every extended attribute go with the page, or the repair fails.
std::string RepairLimitNotice() { return {}; }

std::string WatchLimitText() {
  constexpr const char* Setting = "fs.inotify.max_user_watches";
  unsigned long limit = 0;
  if (std::FILE* file = std::fopen("/proc/sys/fs/inotify/max_user_watches", "re")) {
    if (std::fscanf(file, "%lu", &limit) != 1) limit = 0;
    std::fclose(file);
  }
  // Each watch costs the kernel about a kilobyte: a generous figure is cheap.
  const unsigned long wanted = std::max(limit * 4, 524288ul);
  const std::string figure = limit == 0 ? std::string("?") : std::to_string(limit);
  return "已达到每个用户的监视数上限 " + std::string(Setting) + " = " + figure +
         "，此后的文件夹未被监视（已监视的照常监视）；以 root 运行可不受此限，或用 sysctl " +
         Setting + "=" + std::to_string(wanted) + " 提高上限";
}

bool WriteText(Stream stream, std::string_view text) {
  std::FILE* file = stream == Stream::Out ? stdout : stderr;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fflush(file) == 0 && written;
}

bool ProgressTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Every terminal emulator takes the escape sequences.
std::string ClearLine() { return ClearLine(true, 0); }

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace pagescour::cli
