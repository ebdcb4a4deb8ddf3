#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Repair.h"
#include "engine/ScanContext.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// One page's repair, handed to a RepairPool: what it needs, and once it is done, its outcome.
// Whether to back the page up is settled when the repair is handed over, on the walking
// thread, as a repair made there would settle it.
class PendingRepair {
 public:
  PendingRepair(std::shared_ptr<fs::Folder> folder, std::string name, BackupFirst backup);

  // Done: the page is cleaned or left as it was, and everything of the repair is on disk.
  bool Done() const { return done_.load(); }
  // What came of the repair; read once it is Done.
  PageOutcome& Outcome() { return outcome_; }

 private:
  friend class RepairPool;

  void Run(const ScanContext& context, Scratch& scratch);

  std::shared_ptr<fs::Folder> folder_;
  std::string name_;
  BackupFirst backup_;
  PageOutcome outcome_;
  std::atomic<bool> done_{false};
};

// Repairs pages on threads of their own, so that the flushes that make each repair durable
// overlap instead of following one another: the file system then commits many repairs with
// one journal write, and the disk waits for a batch instead of for each page. Each repair is
// the same safe sequence CleanFile makes on one thread. The walking thread hands repairs
// over and waits for them in its own order; threads start only once a repair is handed over.
class RepairPool {
 public:
  RepairPool(const ScanContext& context, std::size_t threads);
  // Repairs handed over are finished first: none is left half done.
  ~RepairPool();
  RepairPool(const RepairPool&) = delete;
  RepairPool& operator=(const RepairPool&) = delete;

  // The repair must live until it is Done. Should no thread start, it runs here and now.
  void Submit(PendingRepair& repair);
  void WaitFor(const PendingRepair& repair);

 private:
  void Start();
  void ThreadBody();

  const ScanContext& context_;
  const std::size_t threadCount_;
  std::mutex mutex_;
  std::condition_variable submitted_;
  std::condition_variable finished_;
  std::deque<PendingRepair*> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
  Scratch scratch_;  // for repairs run by the caller when no thread could start
};

}  // namespace pagescour
