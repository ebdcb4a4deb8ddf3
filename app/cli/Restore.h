#pragma once

#include "app/cli/Options.h"
#include "app/cli/Records.h"

namespace pagescour::cli {

// --restore: puts back the backups made with -b of the pages under the options' folders (of
// every page, with --all-drives), undoing exactly the repair their codes and --every make.
// One record per page put back, or not; then the counts. The exit status: 0 when none
// failed, 1 when one did, 128 + the signal when stopped.
int RestoreBackups(const Options& options, const RecordWriter& records);

}  // namespace pagescour::cli
