#pragma once

// A host for tests that treat files directly: it shows nothing, answers the backup question
// as told, counts how often it was asked and writes down the events it is told.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/EventNames.h"
#include "tests/support/TestScan.h"

namespace pagescour::testing {

class QuietHost : public TestSink {
 public:
  explicit QuietHost(bool backup = false) : backup_(backup) {}
  void ShowScanning(const std::string&) override {}
  bool FindingsWanted() override { return findingsWanted; }
  bool BackupWanted() override {
    ++backupQuestions;
    return backup_;
  }
  // "RepairFailed 28": the events told, with their error numbers (paths aside).
  void ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber error) override {
    events.push_back(std::string(NameOf(event)) + " " + std::to_string(error));
    eventPaths.push_back(path);
  }

  // Whether a repair lists the ranges it removes, as records that tell them need.
  bool findingsWanted = false;
  int backupQuestions = 0;
  std::vector<std::string> events;
  std::vector<std::string> eventPaths;

 private:
  bool backup_;
};

}  // namespace pagescour::testing
