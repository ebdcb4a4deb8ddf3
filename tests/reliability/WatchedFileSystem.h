#pragma once

// The system's file system with a hook before and one after the next exchange of names, where
// a test plays another writer at the moments a repair is most exposed. Its readers watch for
// writers as the system's do, unless the test makes it a system that cannot.

#include <functional>
#include <utility>

#include "tests/support/ForwardingFileSystem.h"

namespace pagescour::testing {

// A reader of a system that cannot watch for writers.
class UnwatchedReader final : public ForwardingReadableFile {
 public:
  using ForwardingReadableFile::ForwardingReadableFile;
  fs::Result WatchForWriters() override { return fs::Result::Done(); }
  bool WriterCameIn() const override { return false; }
};

class WatchedFileSystem final : public ForwardingFileSystem {
 public:
  bool watchesWriters = true;
  // Each runs once, at the next exchange.
  std::function<void()> beforeExchange;
  std::function<void()> afterExchange;

  fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                const std::string& name) override {
    fs::Opened<fs::ReadableFile> file = ForwardingFileSystem::OpenForReadingIn(folder, name);
    if (!file || watchesWriters) return file;
    return std::make_unique<UnwatchedReader>(std::move(file).Take());
  }
  fs::Result ExchangeFilesIn(fs::Folder& folder, const std::string& first, fs::Folder& other,
                             const std::string& second) override {
    if (auto before = std::exchange(beforeExchange, nullptr)) before();
    const fs::Result exchanged =
        ForwardingFileSystem::ExchangeFilesIn(folder, first, other, second);
    if (auto after = std::exchange(afterExchange, nullptr)) after();
    return exchanged;
  }
};

}  // namespace pagescour::testing
