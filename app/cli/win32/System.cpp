// The command-line scanner's system pieces over the Win32 ANSI API: paths with "\", texts
// in the ANSI code page, where a double-byte character takes two columns, as many as bytes.
#include "app/cli/System.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/cli/Options.h"
#include "engine/fs/win32/WindowsHeaders.h"

namespace pagescour::cli {
namespace {

// The system's own words for the last error, in its language and code page.
std::string LastErrorText() {
  const DWORD error = ::GetLastError();
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length != 0 ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

HANDLE ErrorConsole() { return ::GetStdHandle(STD_ERROR_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != FALSE;
}

// Whether the error console takes escape sequences: asked for once, when the progress line is.
bool consoleTakesEscapes = false;

// The text in UTF-16 for the console's own call; the bytes are in the ANSI code page, which the
// texts were compiled for and the paths come in.
bool WriteToConsole(HANDLE console, std::string_view text) {
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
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

CodeFileRead ReadCodeFile(const std::string& path, std::string& code, std::string& reason) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return CodeFileRead::NotAFile;
  }
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderKind::Folder : FolderKind::NotAFolder;
}

std::string WorkingFolder() {
  const DWORD size = ::GetCurrentDirectoryA(0, nullptr);
  std::string folder(size, '\0');
  const DWORD length = ::GetCurrentDirectoryA(size, folder.data());
  folder.resize(length < size ? length : 0);
  return folder;
}

// The system makes a path absolute against the working folder of its drive, which
// GetFullPathNameA knows; Windows resolves ".." by the name, as the user reads it.
std::string AbsoluteFolder(const std::string& folder, const std::string&) {
  const DWORD size = ::GetFullPathNameA(folder.c_str(), 0, nullptr, nullptr);
  if (size == 0) return folder;
  std::string absolute(size, '\0');
  const DWORD length = ::GetFullPathNameA(folder.c_str(), size, absolute.data(), nullptr);
  if (length == 0 || length >= size) return folder;
  absolute.resize(length);
  return absolute;
}

std::optional<std::string> TextAsUtf8(std::string_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int wide =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, utf16.data(), wide);
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

Backslash PathBackslash() { return Backslash::Separator; }

const char* BackupRootHelp() { return "C:\\!pagescour\\"; }

const char* AllDrivesHelp() { return "扫描所有可移动、固定和网络驱动器"; }

// Bytes through the C runtime reach a console as they are, and the console shows them in its
// own code page, which need not be the ANSI one (Wine shows them as Latin-1): a console gets
// characters. A pipe or a file gets the bytes, in the ANSI code page, exactly.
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

std::size_t Columns(std::string_view text) { return text.size(); }

std::string Tail(const std::string& path, std::size_t columns) {
  if (path.size() <= columns) return path;
  if (columns < 4) return {};
  // Only a pass from the start tells lead bytes from trail bytes.
  const std::size_t earliest = path.size() - (columns - 3);
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (at >= earliest) return "..." + path.substr(at);
    if (::IsDBCSLeadByte(static_cast<BYTE>(path[at])) && at + 1 < path.size()) ++at;
  }
  return "...";
}

}  // namespace pagescour::cli
