#pragma once

#include <string>

#include "engine/Infection.h"
#include "engine/RepairPool.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// What a scan does with an infected page, as its options say: repairs it (after a backup when
// one is wanted at this moment), or, in a dry run, only finds what it holds. Never throws.
PageOutcome TreatInfectedPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                              const std::string& name);

// What the walk does with a page once it is reached, its infection test done: a page that
// could not be read is told; an infected one is counted, treated here (or, given repaired, as
// that repair made elsewhere went) and its outcome handed to the sink with the counts after it.
void ConcludeTest(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                  const std::string& name, const std::string& path, const PageTest& test,
                  PendingRepair* repaired = nullptr);

}  // namespace pagescour
