/*
 * Queues repairs for worker threads that the first Submit starts; each worker pops one, runs
 * CleanFile on it outside the lock and wakes the waiters, and without any worker the submitting
 * thread does the repair itself.
 */
#include "engine/RepairPool.h"

namespace pagescour {

PendingRepair::PendingRepair(std::shared_ptr<fs::Folder> folder, std::string name,
                             BackupFirst backup)
    : folder_(std::move(folder)), name_(std::move(name)), backup_(backup) {}

void PendingRepair::Run(const ScanContext& context, Scratch& scratch) {
  outcome_ = CleanFile(context, scratch, *folder_, name_, backup_);
  // Set only after outcome_ is complete, so a thread that sees Done can read the outcome without
  // the mutex.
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
    // Closing alone ends no thread: queued repairs are still taken, and the destructor's join
    // waits for them.
    if (queue_.empty()) return;
    PendingRepair* repair = queue_.front();
    queue_.pop_front();
    lock.unlock();
    repair->Run(context_, scratch);
    // Run set done_ without the mutex; retaking it before notifying keeps the wake-up from falling
    // between WaitFor's check and its sleep, where it would be lost.
    lock.lock();
    finished_.notify_all();
  }
}

}  // namespace pagescour
