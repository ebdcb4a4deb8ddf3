#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/ScanState.h"
#include "workers/TThread.h"

namespace pagescour::ui::testing {

// What a fake worker reports before it ends.
struct FakeResult {
  std::string path;
  bool cleaned = true;
};

// A worker whose body waits until the test opens its gate, reports its results through the
// host as the walk would, and ends the way the real workers do. The test thus decides when
// a scan ends, whatever the window did meanwhile.
class GatedWorker final : public TThread {
 public:
  GatedWorker(ScanJob job, std::vector<FakeResult> results)
      : job_(std::move(job)), results_(std::move(results)) {}
  // The body uses this object's members, so it must end before they go.
  ~GatedWorker() override { WaitFor(); }

  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 protected:
  void Execute() override {
    {
      // A window that wrongly waits for this worker (a second worker made over it) would
      // hang the test; after a while the gate opens by itself and the test fails.
      std::unique_lock lock(mutex_);
      if (!opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; })) {
        ADD_FAILURE() << "a gated worker was never let go";
      }
    }
    Tally counts;
    for (const FakeResult& result : results_) {
      job_.sink.ShowScanning(result.path);
      ++counts.infected;
      ++(result.cleaned ? counts.cleaned : counts.failed);
      PageOutcome outcome;
      outcome.path = result.path;
      outcome.treatment = result.cleaned ? Treatment::Cleaned : Treatment::NotCleaned;
      job_.sink.Treated(outcome, counts);
    }
    job_.run.done = true;
    job_.run.active = false;
  }

 private:
  ScanJob job_;
  std::vector<FakeResult> results_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Makes gated workers for a window and keeps a handle on each; can be told to fail.
class GatedWorkers {
 public:
  WorkerFactory Factory() {
    return [this](ScanKind kind, DisplayThread& display, TThread::CompletionHandler onTerminate,
                  ScanJob job) -> std::unique_ptr<TThread> {
      if (failNext_) {
        failNext_ = false;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      kinds_.push_back(kind);
      auto worker = TThread::Create<GatedWorker>(display, std::move(onTerminate), std::move(job),
                                                 nextResults_);
      closed_.push_back(worker.get());
      return worker;
    };
  }

  void FailNext() { failNext_ = true; }
  void ReportNext(std::vector<FakeResult> results) { nextResults_ = std::move(results); }
  // Lets every worker made so far finish. The window releases each when its completion
  // handler runs, so an opened worker is never touched again.
  void OpenAll() {
    for (GatedWorker* worker : closed_) worker->Open();
    closed_.clear();
  }
  std::size_t Made() const { return kinds_.size(); }
  const std::vector<ScanKind>& Kinds() const { return kinds_; }

 private:
  bool failNext_ = false;
  std::vector<FakeResult> nextResults_;
  std::vector<ScanKind> kinds_;
  std::vector<GatedWorker*> closed_;
};

// The scan state is one per process; every test starts from a fresh one.
inline void ResetScanState() {
  ScanState& state = TheScanState();
  state.CodeToRemove.clear();
  state.ChosenFolder.clear();
  state.ScanActive = false;
  state.ScanDone = false;
  state.CloseRequested = false;
  state.ResetCounts();
}

}  // namespace pagescour::ui::testing
