#pragma once

#include <string>
#include <vector>

#include "engine/PageOutcome.h"
#include "engine/ScanEvent.h"

namespace pagescour {

// Whoever shows a scan, a restore or a watch: the console's records, the window's rows, a
// test's recorder. Called from one thread at a time, in the order of the walk; implementations
// hand display work to their own thread.
class ScanSink {
 public:
  virtual ~ScanSink() = default;

  // This entry is being examined.
  virtual void ShowScanning(const std::string& path) = 0;

  // One page treated, its notices in it; the counts are those after counting it.
  virtual void Treated(const PageOutcome& outcome, const Tally& counts) = 0;

  // Something the user should know of that belongs to no page's outcome (a folder not read, a
  // page that could not be tested). (Not "ReportEvent": windows.h takes that name.)
  virtual void Notice(const PageNotice& /*notice*/) {}

  // A watch's scan of these folders has ended and it now waits for their changes; what it
  // treats from here on comes from the changes.
  virtual void WatchStarted(const std::vector<std::string>& /*folders*/) {}
};

// Tells the sink of an event; a sink that fails to take it changes nothing of the scan.
inline void Tell(ScanSink& sink, ScanEvent event, const std::string& path,
                 fs::ErrorNumber error = 0) noexcept {
  try {
    sink.Notice({event, path, error});
  } catch (...) {
  }
}

// Tells the sink that the watch now waits for changes; as Tell, a failure changes nothing.
inline void TellWatchStarted(ScanSink& sink, const std::vector<std::string>& folders) noexcept {
  try {
    sink.WatchStarted(folders);
  } catch (...) {
  }
}

}  // namespace pagescour
