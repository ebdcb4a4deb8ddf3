#pragma once

// The privileges of this process that decide what a repair can keep of a page. Shared with the
// program entries, which tell the user what a repair here will not keep.

namespace pagescour::fs::win32 {

// Whether this process may read and set SACLs (SeSecurityPrivilege, enabled on first ask).
// Without it a page's own audit entries cannot even be seen: its replacement gets only those
// its folder passes on.
bool MaySeeSacl();

}  // namespace pagescour::fs::win32
