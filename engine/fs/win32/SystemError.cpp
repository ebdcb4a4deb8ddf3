// System errors on Windows: GetLastError and FormatMessageW, which speaks the system's
// language; its words reach the engine in UTF-8, as paths do.
#include "engine/fs/SystemError.h"

#include "engine/fs/win32/SystemPaths.h"
#include "platform/win32/WindowsHeaders.h"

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
  wchar_t buffer[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, buffer, 512, nullptr);
  std::string text = win32::Utf8(std::wstring_view(buffer, length));
  // The system's sentences end in a line break, which the one-line notice has no room for.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace pagescour::fs
