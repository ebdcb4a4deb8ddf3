// System errors on POSIX: errno and strerror_r, which speaks the language of the locale's
// messages (LC_MESSAGES) in its character set (LC_CTYPE).
#include "engine/fs/SystemError.h"

#include <cerrno>
#include <cstring>

namespace pagescour::fs {

ErrorNumber LastSystemError() { return static_cast<ErrorNumber>(errno); }

void SetSystemError(ErrorNumber error) { errno = static_cast<int>(error); }

bool IsNoSuchEntry(ErrorNumber error) { return error == ENOENT; }

bool IsAlreadyExisting(ErrorNumber error) { return error == EEXIST; }

ErrorNumber NotAFolderError() { return ENOTDIR; }

std::string DescribeSystemError(ErrorNumber error) {
  char buffer[256] = {};
  // The GNU form: it returns the text, in the buffer or a static one of its own.
  const char* text = ::strerror_r(static_cast<int>(error), buffer, sizeof buffer);
  return text != nullptr ? text : "";
}

}  // namespace pagescour::fs
