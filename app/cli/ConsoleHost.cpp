#include "app/cli/ConsoleHost.h"

namespace pagescour::cli {

void ConsoleHost::ShowScanning(const std::string& path) {
  examined_.fetch_add(1, std::memory_order_relaxed);
  if (!pathWanted_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(pathMutex_);
  recentPath_ = path;
  pathWanted_.store(false, std::memory_order_relaxed);
}

void ConsoleHost::ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                               std::int32_t cleanedCount, std::int32_t failed) {
  const Outcome outcome = dryRun_   ? Outcome::Found
                          : cleaned ? Outcome::Cleaned
                                    : Outcome::NotCleaned;
  display_.Post([&output = output_, path, outcome, infected, cleanedCount, failed] {
    output.Result(path, outcome, infected, cleanedCount, failed);
  });
}

void ConsoleHost::ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber error) {
  display_.Post([&output = output_, event, path, error] { output.Notice(event, path, error); });
}

std::string ConsoleHost::RecentPath() {
  std::lock_guard lock(pathMutex_);
  pathWanted_.store(true, std::memory_order_relaxed);
  return recentPath_;
}

}  // namespace pagescour::cli
