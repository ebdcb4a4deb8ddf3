#include "engine/RepairPool.h"

namespace pagescour {

// What a repair asks of the host, answered as the walking thread answered when it handed the
// repair over; what it tells, held for the walking thread to pass on in its turn.
class PendingRepair::HoldingHost : public ScanHost {
 public:
  explicit HoldingHost(PendingRepair& repair) : repair_(repair) {}

  void ShowScanning(const std::string&) override {}
  void ReportResult(const std::string&, bool, std::int32_t, std::int32_t, std::int32_t) override {}
  bool BackupWanted() override { return repair_.backupWanted_; }
  bool FindingsWanted() override { return repair_.findingsWanted_; }
  void ReportScanEvent(ScanEvent event, const std::string& path, fs::ErrorNumber error) override {
    repair_.events_.push_back({event, path, error});
  }

 private:
  PendingRepair& repair_;
};

PendingRepair::PendingRepair(std::shared_ptr<fs::Folder> folder, std::string name,
                             bool backupWanted, bool findingsWanted)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      backupWanted_(backupWanted),
      findingsWanted_(findingsWanted) {}

void PendingRepair::TellHeldEvents(ScanHost& host) const {
  for (const HeldEvent& held : events_) Tell(host, held.event, held.path, held.error);
}

void PendingRepair::Run(const ScanContext& context, Scratch& scratch) {
  HoldingHost host(*this);
  const ScanContext own{
      context.matcher,   context.fileSystem,    context.active,      context.counts, host,
      context.pieceSize, context.walkedFolders, context.occurrences, context.threads};
  try {
    cleaned_ = CleanFile(own, scratch, *folder_, name_, report_);
  } catch (...) {
    // CleanFile throws nothing; a repair that did is one that failed, never one left waiting.
  }
  done_.store(true);
}

RepairPool::RepairPool(const ScanContext& context, std::size_t threads)
    : context_(context), threadCount_(threads) {}

RepairPool::~RepairPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  submitted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // Left only when every thread failed to start mid-scan: finished here.
  for (PendingRepair* repair : queue_) repair->Run(context_, scratch_);
}

void RepairPool::Submit(PendingRepair& repair) {
  if (threads_.empty()) Start();
  if (threads_.empty()) return repair.Run(context_, scratch_);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&repair);
  }
  submitted_.notify_one();
}

void RepairPool::WaitFor(const PendingRepair& repair) {
  if (repair.Done()) return;
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&repair] { return repair.Done(); });
}

void RepairPool::Start() {
  for (std::size_t i = 0; i < threadCount_; ++i) {
    try {
      threads_.emplace_back(&RepairPool::ThreadBody, this);
    } catch (...) {
      // No more threads to be had: those started take every repair.
      break;
    }
  }
}

void RepairPool::ThreadBody() {
  Scratch scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    submitted_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    PendingRepair* repair = queue_.front();
    queue_.pop_front();
    lock.unlock();
    repair->Run(context_, scratch);
    lock.lock();
    finished_.notify_all();
  }
}

}  // namespace pagescour
