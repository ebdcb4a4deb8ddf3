/*
 * Carries scan results from the worker to the display thread. ReportFindings fills pending_ with a
 * file's details and the next ReportResult moves them into the record it posts, so for each file
 * the two must come in that order. The examined path travels separately, through a request flag
 * and a mutex.
 */
#include "app/cli/ConsoleHost.h"

#include "app/cli/Notices.h"
#include "engine/Repair.h"

namespace pagescour::cli {

void ConsoleHost::ShowScanning(const std::string& path) {
  examined_.fetch_add(1, std::memory_order_relaxed);
  if (!pathWanted_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(pathMutex_);
  recentPath_ = path;
  pathWanted_.store(false, std::memory_order_relaxed);
}

namespace {

// Why a repair failed: the reason its notice on stderr gives, or as far as its report tells.
std::string FailureReason(const RepairReport& report) {
  if (report.failure) return ReasonText(report.failure->event, report.failure->error);
  if (!report.findings) return "无法读取文件";
  if (report.findings->removed.empty()) return "文件中已没有要清除的代码";
  return "无法写入清除后的文件，或文件在清除时被改动";
}

}  // namespace

void ConsoleHost::ReportFindings(const RepairReport& report) {
  pending_ = FileRecord{};
  if (report.findings) {
    // The report counts codes from 0 and the user from 1: index 0 becomes code 1.
    for (const std::size_t code : report.findings->codes) pending_.codes.push_back(code + 1);
    pending_.removed = report.findings->removed;
  }
  pending_.backup = report.backup;
  if (report.backupError) pending_.backupError = SystemReason(*report.backupError);
  pending_.error = FailureReason(report);
}

void ConsoleHost::ReportResult(const std::string& path, bool cleaned, std::int32_t infected,
                               std::int32_t cleanedCount, std::int32_t failed) {
  const Outcome outcome = dryRun_   ? Outcome::Found
                          : cleaned ? Outcome::Cleaned
                                    : Outcome::NotCleaned;
  FileRecord record = std::move(pending_);
  // A moved-from record holds unspecified values; this reset also keeps one file's findings out of
  // the next result if no ReportFindings comes between.
  pending_ = FileRecord{};
  record.path = path;
  record.outcome = outcome;
  // The reason stands only where the repair failed; nothing was removed there.
  if (outcome != Outcome::NotCleaned) record.error.clear();
  if (outcome == Outcome::NotCleaned) record.removed.clear();
  // The closure owns its record, so the worker can refill pending_ at once; output is held by
  // reference and must outlive the queued call.
  display_.Post([&output = output_, record = std::move(record), infected, cleanedCount, failed] {
    output.Result(record, infected, cleanedCount, failed);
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
