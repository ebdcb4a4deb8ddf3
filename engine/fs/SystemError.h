#pragma once

// Why a system call failed, as the system numbers it: errno on POSIX, GetLastError() on
// Windows. Read it right after the file-system operation that failed returned, before any
// other call: the next call may overwrite it. The backends define these functions.

#include <cstdint>
#include <string>

namespace pagescour::fs {

// 0 means that no system call gave a reason.
using ErrorNumber = std::uint32_t;

// The calling thread's number of its last failed system call.
ErrorNumber LastSystemError();
// Sets that number: 0 before an operation, so that a failure with no system reason reads as
// 0; a test's number when it makes an operation fail.
void SetSystemError(ErrorNumber error);
inline void ClearSystemError() { SetSystemError(0); }

// Whether the number says that no entry of that name exists (any more).
bool IsNoSuchEntry(ErrorNumber error);
// Whether the number says that an entry of that name exists already.
bool IsAlreadyExisting(ErrorNumber error);
// The number the system gives a path whose folder part names a file.
ErrorNumber NotAFolderError();

// The system's own words for the number, in the user's language where the system has them
// (on POSIX under the locale the program set); empty when it has none.
std::string DescribeSystemError(ErrorNumber error);

}  // namespace pagescour::fs
