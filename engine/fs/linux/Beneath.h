#pragma once

#include <sys/types.h>

#include <string_view>

namespace pagescour::fs {

// Opens relative (a path without a leading slash; empty means the folder itself) beneath the
// folder open as "folder", through no symbolic link and no "..": whatever was renamed or
// swapped for a link meanwhile, what is opened lies inside that folder. The descriptor, or the
// system's reason negated, as the kernel returns it (-ELOOP where a link stood in the way).
int OpenBeneath(int folder, std::string_view relative, int flags, mode_t mode = 0);

// The same, one component at a time; what OpenBeneath falls back to where the system has no
// openat2.
int OpenBeneathStepwise(int folder, std::string_view relative, int flags, mode_t mode = 0);

}  // namespace pagescour::fs
