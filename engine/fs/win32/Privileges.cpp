/*
 * Turns on the process token's SeSecurityPrivilege once and remembers whether that worked, for
 * opens that request SACL access.
 */
#include "engine/fs/win32/Privileges.h"

#include "platform/win32/WindowsHeaders.h"

namespace pagescour::fs::win32 {

bool MaySeeSacl() {
  // Runs once, even with concurrent first callers; a failure is remembered too.
  static const bool enabled = [] {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds even when the token lacks the privilege, so the last error
    // decides, read before CloseHandle can change it.
    bool held =
        ::LookupPrivilegeValueW(nullptr, L"SeSecurityPrivilege", &privileges.Privileges[0].Luid) &&
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
        ::GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
    ::CloseHandle(token);
    return held;
  }();
  return enabled;
}

}  // namespace pagescour::fs::win32
