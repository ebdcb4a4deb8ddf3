#pragma once

// The restore's test fixture: the repair's, and a restore of its site run and recorded.

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Restore.h"
#include "tests/engine/RepairFixture.h"

namespace pagescour {

class RestoreRecorder final : public RestoreHost {
 public:
  void Report(const RestoreReport& report) override { reports.push_back(report); }
  void Notice(RestoreNotice notice, const std::string& path, fs::ErrorNumber) override {
    notices.emplace_back(notice, path);
  }
  std::map<std::string, RestoreOutcome> Outcomes() const {
    std::map<std::string, RestoreOutcome> outcomes;
    for (const RestoreReport& report : reports) outcomes[report.path] = report.outcome;
    return outcomes;
  }
  std::vector<RestoreReport> reports;
  std::vector<std::pair<RestoreNotice, std::string>> notices;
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
