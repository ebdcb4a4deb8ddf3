// pagescour-cli: the scan engine and the scan workers, with the console as their display.
// The main thread plays the window's part: it starts each worker and runs the calls the
// worker posts, then the worker's completion handler.

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Version.h"
#include "app/cli/ConsoleDisplay.h"
#include "app/cli/ConsoleOutput.h"
#include "app/cli/ConsoleSink.h"
#include "app/cli/Interrupt.h"
#include "app/cli/JsonRecords.h"
#include "app/cli/Notices.h"
#include "app/cli/Options.h"
#include "app/cli/Restore.h"
#include "app/cli/System.h"
#include "engine/ScanCounts.h"
#include "engine/ScanOptions.h"
#include "workers/ScanWorkers.h"
#include "workers/WatchThread.h"

namespace pagescour::cli {
namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds ProgressInterval{200};
// Where no progress is shown the tick has nothing to do: a watch that may idle for days
// wakes for it seldom.
constexpr std::chrono::milliseconds QuietInterval{2000};

// What the scan shares with its workers. Static: the interrupt handler may still clear the
// flag after the scan has returned.
struct ConsoleRun {
  std::atomic<bool> active{false};
  std::atomic<bool> done{false};
  ScanCounts counts;
};

// Runs one worker to its end with this thread as its display; null when none could start.
template <typename Worker, typename... Extra>
std::unique_ptr<Worker> RunWorker(ConsoleDisplay& display, ConsoleSink& sink, ConsoleOutput& output,
                                  ConsoleRun& run, const ScanOptions& options,
                                  const std::string& folder, Extra&&... extra) {
  run.done = false;
  run.active = true;
  // Checked after setting the flag, so a stop asked for just before is never lost.
  if (InterruptSignal() != 0 || output.Failed()) run.active = false;
  std::unique_ptr<Worker> worker;
  try {
    worker = TThread::Create<Worker>(
        display, [&display] { display.Quit(); },
        ScanJob{options, sink, ScanRun{run.active, run.done, run.counts}, folder},
        std::forward<Extra>(extra)...);
  } catch (const std::system_error&) {
    run.done = true;
    run.active = false;
    output.Message("无法启动扫描线程");
    return nullptr;
  }
  display.Run(output.ShowsProgress() ? ProgressInterval : QuietInterval,
              [&] { output.Progress(sink.Examined(), sink.RecentPath()); });
  worker->WaitFor();
  return worker;
}

std::unique_ptr<RecordWriter> RecordsAsAsked(const Options& options) {
  if (options.nullRecords) return std::make_unique<NullRecords>();
  // A watch's records tell when each repair happened.
  if (options.json) {
    return std::make_unique<JsonRecords>(&TextAsUtf8, options.watch ? &UtcTimeNow : nullptr);
  }
  return std::make_unique<LineRecords>(PathBackslash());
}

// The scan's settings as the command line gives them.
ScanOptions ScanOptionsOf(const Options& options) {
  ScanOptions scan =
      OptionsForCodes(options.codes, options.every ? Occurrences::Every : Occurrences::First);
  scan.dryRun = options.dryRun;
  if (options.backup) scan.backup = [] { return true; };
  // JSON records list what was removed.
  scan.listRanges = options.json;
  scan.threads = options.threads;
  return scan;
}

// Whether the watch ended for another reason than a stop, told on stderr.
bool WatchFailed(const WatchEnd& end, ConsoleOutput& output) {
  switch (end.reason) {
    case WatchEnd::Reason::Stopped:
      return false;
    case WatchEnd::Reason::NoFolderLeft:
      output.Message("没有可监视的文件夹了");
      return true;
    case WatchEnd::Reason::NotWatched:
      output.Message("无法监视文件夹：" + SystemReason(end.error));
      return true;
  }
  return true;
}

int Scan(const Options& options) {
  static ConsoleRun run;
  StopOnInterrupt(run.active);
  ConsoleDisplay display;
  const std::unique_ptr<RecordWriter> records = RecordsAsAsked(options);
  ConsoleOutput output(!options.quiet && ProgressTerminal(), *records, run.active);
  ConsoleSink sink(display, output);
  ScanOptions scanOptions = ScanOptionsOf(options);
  // One run of the scanner treats each file once, whatever folders it is given.
  WalkedFolders walkedFolders;
  if (const std::string limit = RepairLimitNotice(); !options.dryRun && !limit.empty()) {
    output.Message(limit);
  }

  bool started = true;
  bool watchFailed = false;
  if (options.watch) {
    const auto watcher =
        RunWorker<WatchThread>(display, sink, output, run, scanOptions, {}, options.folders);
    started = watcher != nullptr;
    if (started) watchFailed = WatchFailed(watcher->End(), output);
  } else if (options.allDrives) {
    started = RunWorker<FullDiskScanThread>(display, sink, output, run, scanOptions, {}) != nullptr;
  } else {
    scanOptions.walkedFolders = &walkedFolders;
    for (const std::string& folder : options.folders) {
      if (InterruptSignal() != 0 || output.Failed()) break;
      started = RunWorker<ChosenFolderScanThread>(display, sink, output, run, scanOptions,
                                                  folder) != nullptr;
      if (!started) break;
    }
  }
  // The worker has been joined: its counters are safe to read.
  const Tally counts = run.counts.Now();
  output.Counts(counts.infected, counts.cleaned, counts.failed);
  if (output.Failed()) output.Message("无法写出结果");

  if (const int signal = InterruptSignal()) return 128 + signal;
  // A folder or page that could not be read leaves the scan incomplete: not all clean.
  return !started || watchFailed || output.Failed() || output.Incomplete() || counts.failed > 0 ? 1
                                                                                                : 0;
}

}  // namespace
}  // namespace pagescour::cli

int main(int argc, char** argv) {
  using namespace pagescour::cli;
  CatchInterrupts();
  // The system's reasons (strerror) in the user's language and character set. Nothing of the
  // scan depends on the locale otherwise: paths and the code stay bytes.
  std::setlocale(LC_ALL, "");
  // Windows hands main the arguments in the ANSI code page; every folder name needs the wide ones.
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const auto parsed = ParseCommandLine(static_cast<int>(arguments.size()), pointers.data());
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    WriteText(Stream::Err, "pagescour-cli: " + error->message + "\n用 --help 查看用法。\n");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    WriteText(Stream::Out, UsageText());
    return 0;
  }
  if (options.version) {
    WriteText(Stream::Out, std::string(pagescour::app::VersionLine) + "\n");
    return 0;
  }
  if (options.restore) return RestoreBackups(options, *RecordsAsAsked(options));
  return Scan(options);
}
