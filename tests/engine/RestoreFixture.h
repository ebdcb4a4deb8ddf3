#pragma once

// The restore's test fixture: the repair's, and a restore of its site run and recorded.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Restore.h"
#include "tests/engine/RepairFixture.h"

namespace pagescour {

class RestoreRecorder final : public ScanSink {
 public:
  void ShowScanning(const std::string&) override {}
  void Treated(const PageOutcome& outcome, const Tally&) override { reports.push_back(outcome); }
  void Notice(const PageNotice& notice) override {
    notices.emplace_back(notice.event, notice.path);
  }
  std::map<std::string, RestoreOutcome> Outcomes() const {
    std::map<std::string, RestoreOutcome> outcomes;
    for (const PageOutcome& report : reports) outcomes[report.path] = OutcomeOf(report);
    return outcomes;
  }
  std::vector<PageOutcome> reports;
  std::vector<std::pair<ScanEvent, std::string>> notices;

 private:
  // The restore's outcome that the page's outcome tells.
  static RestoreOutcome OutcomeOf(const PageOutcome& outcome) {
    if (outcome.treatment == Treatment::Restored) return RestoreOutcome::Restored;
    if (outcome.treatment == Treatment::Restorable) return RestoreOutcome::Restorable;
    for (const RestoreOutcome failed :
         {RestoreOutcome::ChangedSince, RestoreOutcome::PageMissing, RestoreOutcome::Unreadable,
          RestoreOutcome::NotWritten, RestoreOutcome::Unreachable, RestoreOutcome::BackupRefused}) {
      if (outcome.failure && outcome.failure->event == EventOf(failed)) return failed;
    }
    ADD_FAILURE() << "a page not put back without its reason: " << outcome.path;
    return RestoreOutcome::Unreadable;
  }
};

class RestoreFixture : public Repair {
 protected:
  // Runs a restore of the site with these codes; pieces of 3 bytes, so every comparison
  // crosses piece boundaries. everything: the whole backup tree, as --all-drives.
  RestoreRecorder Run(const std::vector<std::string>& codes, Occurrences occurrences,
                      bool dryRun = false, bool force = false, bool everything = false) {
    const std::unique_ptr<CodeMatcher> matcher = MakeMatcher(codes);
    std::atomic<bool> active{true};
    RestoreRequest request{*matcher, occurrences, fileSystem, active, dryRun, force, 3};
    RestoreRecorder recorder;
    if (everything) {
      RestoreEverything(request, recorder);
    } else {
      RestoreFolder(request, recorder, site.Path());
    }
    return recorder;
  }
};

}  // namespace pagescour
