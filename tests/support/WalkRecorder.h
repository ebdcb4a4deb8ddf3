#pragma once

// A host that writes down what a walk shows, reports and tells, with paths relative to a root,
// and asks for a stop when it is shown a chosen path.

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/EventNames.h"
#include "tests/support/TestScan.h"

namespace pagescour::testing {

class WalkRecorder : public TestSink {
 public:
  explicit WalkRecorder(const std::string& root)
      : root_(root + static_cast<char>(std::filesystem::path::preferred_separator)) {}

  // "show a/b.htm" or "result a/b.htm cleaned 1 1 0", in the order the walk made them; "/"
  // stands for the system's separator.
  std::vector<std::string> events;
  // "PageNotRead a/b.htm 13": each event the walk told, with its error number; "." is the root.
  std::vector<std::string> notices;
  std::string stopAt;        // clears ScanActive when this path is shown
  std::string failReportOf;  // ReportResult throws for this path
  std::string failShowOf;    // ShowScanning throws for this path
  bool repair = true;
  bool backup = false;

  void ShowScanning(const std::string& path) override {
    const std::string relative = Relative(path);
    events.push_back("show " + relative);
    if (relative == stopAt) TheTestScan().ScanActive = false;
    if (relative == failShowOf) throw std::runtime_error("display failed");
  }
  void Result(const PageOutcome& outcome, const Tally& counts) override {
    const std::string relative = Relative(outcome.path);
    const bool cleaned = outcome.treatment == Treatment::Cleaned;
    events.push_back("result " + relative + (cleaned ? " cleaned " : " failed ") +
                     std::to_string(counts.infected) + " " + std::to_string(counts.cleaned) + " " +
                     std::to_string(counts.failed));
    if (relative == failReportOf) throw std::runtime_error("display failed");
  }
  bool BackupWanted() override { return backup; }
  bool RepairWanted() override { return repair; }
  void ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber error) override {
    notices.push_back(std::string(NameOf(event)) + " " + Relative(path) + " " +
                      std::to_string(error));
  }

  // The shown paths alone.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (const std::string& event : events) {
      if (event.starts_with("show ")) shown.push_back(event.substr(5));
    }
    return shown;
  }

 private:
  std::string Relative(const std::string& path) const {
    if (path + root_.back() == root_) return ".";
    std::string relative = path.starts_with(root_) ? path.substr(root_.size()) : path;
    std::replace(relative.begin(), relative.end(), root_.back(), '/');
    return relative;
  }
  std::string root_;
};

}  // namespace pagescour::testing
