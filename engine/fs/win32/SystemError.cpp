// System errors on Windows: GetLastError and FormatMessageA, which speaks the system's
// language in the ANSI code page.
#include "engine/fs/SystemError.h"

#include "engine/fs/win32/WindowsHeaders.h"

namespace pagescour::fs {

ErrorNumber LastSystemError() { return ::GetLastError(); }

void SetSystemError(ErrorNumber error) { ::SetLastError(error); }

bool IsNoSuchEntry(ErrorNumber error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyExisting(ErrorNumber error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

ErrorNumber NotAFolderError() { return ERROR_DIRECTORY; }

std::string DescribeSystemError(ErrorNumber error) {
  char buffer[512] = {};
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, buffer, static_cast<DWORD>(sizeof buffer), nullptr);
  std::string text(buffer, length);
  // The system's sentences end in a line break, which the one-line notice has no room for.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace pagescour::fs
