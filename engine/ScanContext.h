#pragma once

#include <atomic>
#include <cstddef>

#include "engine/CodeMatcher.h"
#include "engine/ScanCounts.h"
#include "engine/ScanOptions.h"
#include "engine/ScanSink.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// What one running scan works with, handed to every operation that needs part of it.
// Everything in it may be shared by the scan's threads; each thread brings its own Scratch.
struct ScanContext {
  ScanContext(const ScanOptions& options, fs::FileSystem& fileSystem,
              const std::atomic<bool>& active, ScanCounts& counts, ScanSink& sink)
      : options(options),
        matcher(*options.matcher),
        fileSystem(fileSystem),
        active(active),
        counts(counts),
        sink(sink) {}

  const ScanOptions& options;
  const CodeMatcher& matcher;
  fs::FileSystem& fileSystem;
  // Cleared to ask the walk to stop.
  const std::atomic<bool>& active;
  ScanCounts& counts;
  ScanSink& sink;
};

// The threads a scan uses when nobody says: one per core the machine has, at least one.
std::size_t MachineThreads();

// The threads the options ask for, 0 counted as one per core.
inline std::size_t ThreadsOf(const ScanOptions& options) {
  return options.threads == 0 ? MachineThreads() : options.threads;
}

}  // namespace pagescour
