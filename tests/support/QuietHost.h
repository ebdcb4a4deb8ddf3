#pragma once

// A host for tests that treat files directly: it shows nothing, answers the backup question
// as told and counts how often it was asked.

#include <cstdint>
#include <string>

#include "engine/state/ScanHost.h"

namespace pagescour::testing {

class QuietHost : public ScanHost {
 public:
  explicit QuietHost(bool backup = false) : backup_(backup) {}
  void ShowScanning(const std::string&) override {}
  void ReportResult(const std::string&, bool, std::int32_t, std::int32_t, std::int32_t) override {}
  bool BackupWanted() override {
    ++backupQuestions;
    return backup_;
  }

  int backupQuestions = 0;

 private:
  bool backup_;
};

}  // namespace pagescour::testing
