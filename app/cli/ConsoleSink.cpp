/*
 * Posts closures that own copies of the outcome, tally or notice, so the scanning side need not
 * keep its own alive.
 */
#include "app/cli/ConsoleSink.h"

namespace pagescour::cli {

void ConsoleSink::ShowScanning(const std::string& path) {
  examined_.fetch_add(1, std::memory_order_relaxed);
  if (!pathWanted_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(pathMutex_);
  recentPath_ = path;
  pathWanted_.store(false, std::memory_order_relaxed);
}

void ConsoleSink::Treated(const PageOutcome& outcome, const Tally& counts) {
  display_.Post([&output = output_, outcome, counts] { output.Treated(outcome, counts); });
}

void ConsoleSink::Notice(const PageNotice& notice) {
  display_.Post([&output = output_, notice] { output.Notice(notice); });
}

std::string ConsoleSink::RecentPath() {
  std::lock_guard lock(pathMutex_);
  // Set under the lock that guards the copy, so a request is cleared only by a path stored after
  // it.
  pathWanted_.store(true, std::memory_order_relaxed);
  return recentPath_;
}

}  // namespace pagescour::cli
