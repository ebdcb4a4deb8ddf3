#pragma once

#include <string>
#include <vector>

#include "engine/Watch.h"
#include "workers/ScanWorkers.h"

namespace pagescour {

// Scans its folders (every scanned drive when it is given none), then watches them until the
// run's active flag is cleared or nothing is left to watch; End() tells which, once joined.
class WatchThread final : public ScanThread {
 public:
  WatchThread(ScanJob job, std::vector<std::string> folders,
              watch::SourceChoice choice = watch::SourceChoice::Best)
      : ScanThread(std::move(job)), folders_(std::move(folders)), choice_(choice) {}
  ~WatchThread() override { WaitFor(); }

  const WatchEnd& End() const { return end_; }

 protected:
  void Execute() override;

 private:
  std::vector<std::string> folders_;
  const watch::SourceChoice choice_;
  WatchEnd end_;
};

}  // namespace pagescour
