#pragma once

// The system's file system with a hook before and one after the next exchange of names, where
// a test plays another writer at the moments a repair is most exposed. Its readers watch for
// writers as the system's do, unless the test makes it a system that cannot.

#include <functional>
#include <utility>

#include "engine/fs/FileSystem.h"

namespace pagescour::testing {

// A reader of a system that cannot watch for writers.
class UnwatchedReader final : public fs::ReadableFile {
 public:
  explicit UnwatchedReader(std::unique_ptr<fs::ReadableFile> inner) : inner_(std::move(inner)) {}
  const fs::FileInfo& Info() const override { return inner_->Info(); }
  std::int64_t Read(char* buffer, std::size_t size) override { return inner_->Read(buffer, size); }
  bool Rewind() override { return inner_->Rewind(); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<fs::ReadableFile> inner_;
};

class WatchedFileSystem final : public fs::FileSystem {
 public:
  bool watchesWriters = true;
  // Each runs once, at the next exchange.
  std::function<void()> beforeExchange;
  std::function<void()> afterExchange;

  const fs::PathRules& Rules() const override { return system_.Rules(); }
  std::unique_ptr<fs::DirectoryEnumeration> OpenDirectory(const std::string& folder) override {
    return system_.OpenDirectory(folder);
  }
  std::optional<fs::FileInfo> Query(const std::string& path) override {
    return system_.Query(path);
  }
  std::unique_ptr<fs::ReadableFile> OpenForReading(const std::string& path) override {
    std::unique_ptr<fs::ReadableFile> file = system_.OpenForReading(path);
    if (!file || watchesWriters) return file;
    return std::make_unique<UnwatchedReader>(std::move(file));
  }
  std::unique_ptr<fs::WritableFile> CreateNew(const std::string& path) override {
    return system_.CreateNew(path);
  }
  bool ReplaceFile(const std::string& temporary, const std::string& target,
                   fs::ReadableFile& original) override {
    return system_.ReplaceFile(temporary, target, original);
  }
  bool ExchangeFiles(const std::string& first, const std::string& second) override {
    if (auto before = std::exchange(beforeExchange, nullptr)) before();
    const bool exchanged = system_.ExchangeFiles(first, second);
    if (auto after = std::exchange(afterExchange, nullptr)) after();
    return exchanged;
  }
  bool MoveNoReplace(const std::string& from, const std::string& to) override {
    return system_.MoveNoReplace(from, to);
  }
  bool RemoveFile(const std::string& path) override { return system_.RemoveFile(path); }
  bool CreateFolder(const std::string& path) override { return system_.CreateFolder(path); }
  bool FlushFolder(const std::string& folder) override { return system_.FlushFolder(folder); }
  std::unique_ptr<fs::Confinement> ConfineTo(const std::string& folder) override {
    return system_.ConfineTo(folder);
  }
  std::string BackupRoot() override { return system_.BackupRoot(); }
  std::vector<fs::Drive> Drives() override { return system_.Drives(); }

 private:
  fs::FileSystem& system_ = fs::SystemFileSystem();
};

}  // namespace pagescour::testing
