#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Removal.h"
#include "engine/ScanEvent.h"

namespace pagescour {

// What became of one infected page, or of one page whose backup a restore found.
enum class Treatment : std::uint8_t {
  Found,        // a dry run: infected, left as it is
  Cleaned,      // the code was removed
  NotCleaned,   // the repair failed; the page is as it was
  Restored,     // the page is its backup again
  Restorable,   // a restore's dry run: the page would be put back
  NotRestored,  // the page could not be put back, or changed since its repair
};

// Everything one page's treatment found, did and raised: what every display of a scan, a
// restore or a watch is made from.
struct PageOutcome {
  std::string path;
  Treatment treatment = Treatment::Found;
  // What the page held as its treatment read it (for a restore: what the repair undone
  // removed); none where it was not read. Ranges are listed only where the scan asks for them.
  std::optional<Findings> findings;
  std::string backup;  // the page's backup copy, when one exists afterwards
  // Why the backup that was wanted could not be made (0: no reason given); none when it was
  // made or not wanted.
  std::optional<fs::ErrorNumber> backupError;
  // Why the page was not cleaned or put back; none when it was (or a dry run found it).
  std::optional<PageProblem> failure;
  // What the user should know of besides, in the order it happened: the failure's notice
  // among them.
  std::vector<PageNotice> notices;

  bool Failed() const {
    return treatment == Treatment::NotCleaned || treatment == Treatment::NotRestored;
  }
};

// A scan's counts at one moment: infected pages, those cleaned, those whose repair failed.
struct Tally {
  std::int32_t infected = 0;
  std::int32_t cleaned = 0;
  std::int32_t failed = 0;
};

}  // namespace pagescour
