/*
 * Turns a page's finished test into counts and an outcome for the sink. ConcludeTest reports
 * unreadable pages, ignores those not infected, and for the rest takes the outcome of a repair
 * already made or has TreatInfectedPage produce one.
 */
#include "engine/PageTreatment.h"

#include <utility>

#include "engine/Repair.h"

namespace pagescour {

PageOutcome TreatInfectedPage(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                              const std::string& name) {
  const ScanOptions& options = context.options;
  if (!options.dryRun) {
    return CleanFile(context, scratch, folder, name,
                     options.BackupWanted() ? BackupFirst::Yes : BackupFirst::No);
  }
  PageOutcome found;
  found.treatment = Treatment::Found;
  // Reading the page again costs a dry run only where its ranges are told.
  if (options.listRanges) found.findings = DescribeFile(context, scratch, folder, name);
  return found;
}

void ConcludeTest(const ScanContext& context, Scratch& scratch, fs::Folder& folder,
                  const std::string& name, const std::string& path, const PageTest& test,
                  PendingRepair* repaired) {
  if (test.finding == PageTest::Finding::Unreadable) {
    return Tell(context.sink, ScanEvent::PageNotRead, path, test.error);
  }
  if (test.finding != PageTest::Finding::Infected) return;
  ScanCounts& counts = context.counts;
  ++counts.InfectedCount;
  // The outcome is moved out of the repair, so it can be taken only once.
  PageOutcome outcome = repaired != nullptr ? std::move(repaired->Outcome())
                                            : TreatInfectedPage(context, scratch, folder, name);
  // A dry run's Found raises neither count, so such a page adds to InfectedCount alone.
  if (outcome.treatment == Treatment::Cleaned) ++counts.CleanedCount;
  if (outcome.treatment == Treatment::NotCleaned) ++counts.FailedCount;
  outcome.path = path;
  // Called after the counts are raised, so the tally passed includes this page.
  context.sink.Treated(outcome, counts.Now());
}

}  // namespace pagescour
