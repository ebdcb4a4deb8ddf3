// What the watch puts before the caller's sink. Only engine/Watch.cpp includes this.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/ScanContext.h"
#include "engine/ScanEvent.h"
#include "engine/ScanSink.h"

namespace pagescour {

// Stands before the caller's sink for everything the watch treats, its scans included: counts
// what it lets through in the caller's counts, and remembers the file each repair left in a
// page's place, so that the rename that put it there is known for the watch's own.
class WatchSink final : public ScanSink {
 public:
  explicit WatchSink(const ScanContext& outer) : outer_(outer) {}

  void ShowScanning(const std::string& path) override { outer_.sink.ShowScanning(path); }
  void Notice(const PageNotice& notice) override { outer_.sink.Notice(notice); }
  void Treated(const PageOutcome& outcome, const Tally& /*walkCounts*/) override {
    Accept(outcome);
  }

  // Counts and hands on the outcome, unless a writer was still at the page (it was busy or
  // changed under the repair): false then, and nothing is told.
  bool Accept(const PageOutcome& outcome) {
    if (outcome.failure && (outcome.failure->event == ScanEvent::PageBusy ||
                            outcome.failure->event == ScanEvent::PageChanged)) {
      return false;
    }
    ScanCounts& counts = outer_.counts;
    ++counts.InfectedCount;
    if (outcome.treatment == Treatment::Cleaned) ++counts.CleanedCount;
    if (outcome.treatment == Treatment::NotCleaned) ++counts.FailedCount;
    Remember(outcome);
    outer_.sink.Treated(outcome, counts.Now());
    return true;
  }

  // Whether the page, as it is now, is the file a repair of this watch put there.
  bool IsOwnRepair(const std::string& path, const fs::FileIdentity& now) const {
    const auto left = left_.find(path);
    return left != left_.end() && left->second == now;
  }

 private:
  void Remember(const PageOutcome& outcome) {
    left_.erase(outcome.path);
    if (outcome.treatment != Treatment::Cleaned) return;
    // Only moves are compared with it: a later write in place is a close of its own.
    if (const std::optional<fs::FileInfo> info = outer_.fileSystem.Query(outcome.path)) {
      left_.emplace(outcome.path, info->identity);
    }
  }

  const ScanContext& outer_;
  std::unordered_map<std::string, fs::FileIdentity> left_;
};

}  // namespace pagescour
