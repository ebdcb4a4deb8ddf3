// The console side of a restore. It runs on the main thread: a restore reads only the pages
// that have a backup, few beside a scan's, so it shows no progress line and needs no worker.
#include "app/cli/Restore.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "app/cli/ConsoleOutput.h"
#include "app/cli/Interrupt.h"
#include "app/cli/System.h"
#include "engine/Restore.h"

namespace pagescour::cli {
namespace {

// Writes each page's record as it comes, with its notice on stderr where it was not put back,
// as the scan's sink does, but on this thread.
class RestoreSink final : public ScanSink {
 public:
  explicit RestoreSink(ConsoleOutput& output) : output_(output) {}

  void ShowScanning(const std::string&) override {}
  void Treated(const PageOutcome& outcome, const Tally& counts) override {
    output_.Treated(outcome, counts);
    counts_ = counts;
  }
  void Notice(const PageNotice& notice) override { output_.Notice(notice); }

  const Tally& Counts() const { return counts_; }

 private:
  ConsoleOutput& output_;
  Tally counts_;
};

}  // namespace

int RestoreBackups(const Options& options, const RecordWriter& records) {
  // Static: the interrupt handler may still clear it after the restore has returned.
  static std::atomic<bool> active{true};
  StopOnInterrupt(active);
  if (InterruptSignal() != 0) active = false;
  const std::unique_ptr<CodeMatcher> matcher = MakeMatcher(options.codes);
  RestoreRequest request{*matcher, options.every ? Occurrences::Every : Occurrences::First,
                         fs::CurrentFileSystem(), active};
  request.dryRun = options.dryRun;
  request.force = options.force;
  // No progress line: a restore reads only the pages that have a backup.
  ConsoleOutput output(false, records, active);
  RestoreSink sink(output);
  if (const std::string limit = RepairLimitNotice(); !options.dryRun && !limit.empty()) {
    output.Message(limit);
  }
  if (options.allDrives) {
    RestoreEverything(request, sink);
  } else {
    for (const std::string& folder : options.folders) {
      if (!active) break;
      RestoreFolder(request, sink, folder);
    }
  }
  output.RestoreCounts(sink.Counts().cleaned, sink.Counts().failed);
  if (output.Failed()) output.Message("无法写出结果");
  if (const int signal = InterruptSignal()) return 128 + signal;
  // A part of the backups left unused fails the restore.
  return sink.Counts().failed > 0 || output.Failed() || output.Incomplete() ? 1 : 0;
}

}  // namespace pagescour::cli
