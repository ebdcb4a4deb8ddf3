// The console side of a restore. It runs on the main thread: a restore reads only the pages
// that have a backup, few beside a scan's, so it shows no progress line and needs no worker.
#include "app/cli/Restore.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "app/cli/Interrupt.h"
#include "app/cli/Notices.h"
#include "app/cli/System.h"
#include "engine/Restore.h"

namespace pagescour::cli {
namespace {

const char* Reason(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::ChangedSince:
      return "网页在清除后又被改动过，既不同于备份，也不同于备份清除后的样子（用 --force "
             "仍然恢复）";
    case RestoreOutcome::PageMissing:
      return "网页已不存在";
    case RestoreOutcome::Unreadable:
      return "无法读取网页或其备份，或网页正被写入";
    case RestoreOutcome::NotWritten:
      return "无法把备份写回网页，网页保持原样";
    case RestoreOutcome::Unreachable:
      return "无法从所给的文件夹逐级到达网页所在的文件夹（路径中有符号链接或不是文件夹），网页未动";
    case RestoreOutcome::BackupRefused:
      return "备份不可信（不属于本用户、有其他硬链接或不是普通文件），未使用";
    case RestoreOutcome::Restored:
    case RestoreOutcome::Restorable:
      break;
  }
  return "";
}

// Writes each page's record as it comes, and why a page was not put back on stderr.
class ConsoleRestore final : public RestoreHost {
 public:
  ConsoleRestore(const RecordWriter& records, std::atomic<bool>& active)
      : records_(records), active_(active) {}

  void Report(const RestoreReport& report) override {
    const bool done =
        report.outcome == RestoreOutcome::Restored || report.outcome == RestoreOutcome::Restorable;
    ++(done ? restored_ : failed_);
    FileRecord record;
    record.path = report.path;
    record.outcome = report.outcome == RestoreOutcome::Restored     ? Outcome::Restored
                     : report.outcome == RestoreOutcome::Restorable ? Outcome::Restorable
                                                                    : Outcome::NotRestored;
    for (const std::size_t code : report.findings.codes) record.codes.push_back(code + 1);
    record.removed = report.findings.removed;
    record.backup = report.backup;
    if (!done) {
      record.error = Reason(report.outcome);
      const bool systemSaidWhy = report.error != 0 && report.outcome != RestoreOutcome::PageMissing;
      if (report.outcome == RestoreOutcome::Unreachable || systemSaidWhy) {
        record.error += "：" + SystemReason(report.error);
      }
      // As the scan's notices: what, where, why.
      WriteText(Stream::Err, "pagescour-cli: 恢复失败：" +
                                 EscapedPath(report.path, PathBackslash()) + "：" + record.error +
                                 "\n");
    }
    WriteOut(records_.Record(record));
  }

  // Said as the scan's notices are; a part of the backups left unused fails the restore.
  void Notice(RestoreNotice notice, const std::string& path, fs::ErrorNumber error) override {
    failedFolders_ = true;
    const std::string what = notice == RestoreNotice::FolderRefused
                                 ? "备份文件夹不可信，其中的备份未使用"
                                 : "无法读取备份文件夹";
    const std::string why = notice == RestoreNotice::FolderRefused
                                ? "它不属于本用户，或其他用户可以写入"
                                : SystemReason(error);
    WriteText(Stream::Err, "pagescour-cli: " + what + "：" + EscapedPath(path, PathBackslash()) +
                               "：" + why + "\n");
  }

  void Counts() {
    const std::string counts = records_.RestoreCounts(restored_, failed_);
    if (records_.CountsOnStdout()) return WriteOut(counts);
    WriteText(Stream::Err, counts);
  }

  bool Failed() const { return failed_ > 0 || outputFailed_ || failedFolders_; }
  bool OutputFailed() const { return outputFailed_; }

 private:
  void WriteOut(const std::string& line) {
    if (outputFailed_) return;
    if (!WriteText(Stream::Out, line)) {
      outputFailed_ = true;
      active_ = false;  // no point putting back pages whose outcome can no longer be told
    }
  }

  const RecordWriter& records_;
  std::atomic<bool>& active_;
  std::int32_t restored_ = 0;
  std::int32_t failed_ = 0;
  bool outputFailed_ = false;
  bool failedFolders_ = false;
};

}  // namespace

int RestoreBackups(const Options& options, const RecordWriter& records) {
  std::atomic<bool> active{true};
  StopOnInterrupt(active);
  if (InterruptSignal() != 0) active = false;
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher(options.codes);
  RestoreRequest request{*matcher, options.every ? Occurrences::Every : Occurrences::First,
                         fs::CurrentFileSystem(), active};
  request.dryRun = options.dryRun;
  request.force = options.force;
  ConsoleRestore console(records, active);
  if (const std::string limit = RepairLimitNotice(); !options.dryRun && !limit.empty()) {
    WriteText(Stream::Err, "pagescour-cli: " + limit + "\n");
  }
  if (options.allDrives) {
    RestoreEverything(request, console);
  } else {
    for (const std::string& folder : options.folders) {
      if (!active) break;
      RestoreFolder(request, console, folder);
    }
  }
  console.Counts();
  if (console.OutputFailed()) WriteText(Stream::Err, "pagescour-cli: 无法写出结果\n");
  if (const int signal = InterruptSignal()) return 128 + signal;
  return console.Failed() ? 1 : 0;
}

}  // namespace pagescour::cli
