// The command-line scanner's system pieces over the Win32 wide API: paths with "\", texts in
// UTF-8 as the engine holds them, UTF-16 to the system. A console gets characters; a pipe or a
// file gets the UTF-8 bytes.
#include "app/cli/System.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/cli/Options.h"
#include "engine/fs/SystemError.h"
#include "engine/fs/WideText.h"
#include "engine/fs/win32/Privileges.h"
#include "engine/fs/win32/SystemPaths.h"
#include "platform/win32/WindowsHeaders.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace pagescour::cli {
namespace {

using fs::win32::Utf8;
using fs::win32::Wide;

// The system's own words for the last error, in its language.
std::string LastErrorText() { return fs::DescribeSystemError(::GetLastError()); }

// The path as the system's calls take it: long paths and every name; the plain wide path where
// no "\\?\" form can be made of it.
std::wstring SystemPath(const std::string& path) {
  if (std::optional<std::wstring> system = fs::win32::LongPath(path)) return *system;
  return Wide(path).value_or(std::wstring());
}

HANDLE ErrorConsole() { return ::GetStdHandle(STD_ERROR_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != FALSE;
}

// Whether the error console takes escape sequences: asked for once, when the progress line is.
bool consoleTakesEscapes = false;

// The text in UTF-16 for the console's own call. Texts and paths are UTF-8; a byte that is none
// (a part of a path given in another encoding) is shown as U+FFFD, one per byte.
bool WriteToConsole(HANDLE console, std::string_view text) {
  if (text.empty()) return true;
  std::wstring wide;
  if (std::optional<std::wstring> whole = Wide(text)) {
    wide = std::move(*whole);
  } else {
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.assign(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  }
  for (std::size_t done = 0; done < wide.size();) {
    // The console takes a bounded amount per call on older systems.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + done, piece, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

// The bytes main's argv had before: the ANSI code page's, which pages of that code page hold.
// WC_NO_BEST_FIT_CHARS: a character the code page lacks must not turn into a look-alike that
// would match other text.
std::optional<std::string> CodeFromArgument(std::string_view argument) {
  const std::optional<std::wstring> wide = Wide(argument);
  if (!wide) return std::nullopt;
  if (wide->empty()) return std::string();
  const int units = static_cast<int>(wide->size());
  BOOL lossy = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(), units,
                                           nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string code(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(), units, code.data(), length,
                        nullptr, &lossy);
  if (lossy) return std::nullopt;
  return code;
}

CodeFileRead ReadCodeFile(const std::string& path, std::string& code, std::string& reason) {
  const std::wstring system = SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(system.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return CodeFileRead::NotAFile;
  }
  const HANDLE file =
      ::CreateFileW(system.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = LastErrorText();
    return CodeFileRead::Unreadable;
  }
  LARGE_INTEGER size{};
  CodeFileRead result = CodeFileRead::Read;
  // A pipe, the console or NUL is no file that holds a code, nor one that surely ends.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    result = CodeFileRead::NotAFile;
  } else if (!::GetFileSizeEx(file, &size)) {
    reason = LastErrorText();
    result = CodeFileRead::Unreadable;
  } else if (static_cast<std::uint64_t>(size.QuadPart) > CodeFileLimit) {
    result = CodeFileRead::TooLarge;
  }
  char buffer[65536];
  DWORD count = 0;
  // A file that grows meanwhile is read up to one byte past the limit, enough to refuse it.
  while (result == CodeFileRead::Read && code.size() <= CodeFileLimit) {
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::uint64_t>(sizeof buffer, CodeFileLimit + 1 - code.size()));
    if (!::ReadFile(file, buffer, wanted, &count, nullptr)) {
      reason = LastErrorText();
      result = CodeFileRead::Unreadable;
    } else if (count == 0) {
      break;
    } else {
      code.append(buffer, count);
    }
  }
  if (result == CodeFileRead::Read && code.size() > CodeFileLimit) result = CodeFileRead::TooLarge;
  ::CloseHandle(file);
  return result;
}

FolderKind KindOf(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderKind::Folder : FolderKind::NotAFolder;
}

std::string WorkingFolder() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
  folder.resize(length < size ? length : 0);
  return Utf8(folder);
}

// The system makes a path absolute against the working folder of its drive, which
// GetFullPathNameW knows; Windows resolves ".." by the name, as the user reads it.
std::string AbsoluteFolder(const std::string& folder, const std::string&) {
  const std::optional<std::wstring> wide = Wide(folder);
  if (!wide || wide->starts_with(L"\\\\?\\")) return folder;
  const DWORD size = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (size == 0) return folder;
  std::wstring absolute(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide->c_str(), size, absolute.data(), nullptr);
  if (length == 0 || length >= size) return folder;
  absolute.resize(length);
  return Utf8(absolute);
}

// Paths are UTF-8 already, as on POSIX.
std::optional<std::string> TextAsUtf8(std::string_view text) { return std::string(text); }

Backslash PathBackslash() { return Backslash::Separator; }

const char* BackupRootHelp() { return "C:\\!pagescour\\"; }

const char* AllDrivesHelp() { return "扫描所有可移动、固定和网络驱动器"; }

// A process not run as an administrator cannot even read a page's own audit entries: its
// replacement gets only those its folder passes on, and no repair could tell it from a page
// that has none.
std::string RepairLimitNotice() {
  if (pagescour::fs::win32::MaySeeSacl()) return {};
  return "本进程没有 SeSecurityPrivilege 特权：清除或恢复后的网页不保留其自身的审核项（SACL），"
         "只有所在文件夹传给它的；以管理员身份运行可保留";
}

// The system's change notifications have no per-user limit.
std::string WatchLimitText() { return "系统不允许更多的监视"; }

// Bytes through the C runtime reach a console as they are, and the console shows them in its
// own code page: a console gets characters. A pipe or a file gets the UTF-8 bytes, exactly.
bool WriteText(Stream stream, std::string_view text) {
  std::FILE* file = stream == Stream::Out ? stdout : stderr;
  const HANDLE handle =
      ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (IsConsole(handle)) return std::fflush(file) == 0 && WriteToConsole(handle, text);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fflush(file) == 0 && written;
}

// Rewriting the progress line in place takes the console's terminal sequences where it can be
// given them (Windows 10 on); a console without them (before it) would print them as they are,
// so its line is cleared with spaces instead.
bool ProgressTerminal() {
  DWORD mode = 0;
  if (!::GetConsoleMode(ErrorConsole(), &mode)) return false;
  consoleTakesEscapes =
      (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
      ::SetConsoleMode(ErrorConsole(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
  return true;
}

std::string ClearLine() { return ClearLine(consoleTakesEscapes, TerminalColumns()); }

std::size_t TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!::GetConsoleScreenBufferInfo(ErrorConsole(), &information)) return 80;
  const int columns = information.srWindow.Right - information.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 80;
}

}  // namespace pagescour::cli
