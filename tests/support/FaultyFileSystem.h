#pragma once

// A file system that forwards to another and fails one chosen call: the Nth call of one
// operation. It also counts calls, so a test can first learn how many there are and then fail
// each in turn. Hooks let a test act (say, as another writer) just before an operation.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/fs/FileSystem.h"

namespace pagescour::testing {

enum class Operation {
  OpenDirectory, Query, OpenForReading, Read, Rewind, CreateNew, Write, Flush,
  KeepAttributes, SetModifiedTime, Close, ReplaceFile, MoveNoReplace, RemoveFile,
  CreateFolder, FlushFolder,
};

inline const char* NameOf(Operation operation) {
  static const char* const names[] = {
      "OpenDirectory", "Query", "OpenForReading", "Read", "Rewind", "CreateNew", "Write",
      "Flush", "KeepAttributes", "SetModifiedTime", "Close", "ReplaceFile", "MoveNoReplace",
      "RemoveFile", "CreateFolder", "FlushFolder"};
  return names[static_cast<int>(operation)];
}

class FaultyFileSystem : public fs::FileSystem {
 public:
  explicit FaultyFileSystem(fs::FileSystem& inner = fs::SystemFileSystem()) : inner_(inner) {}

  // Fails the count-th call (from 1) of operation; later calls pass.
  void FailCall(Operation operation, int count) {
    failing_ = operation;
    failingCount_ = count;
  }
  // Runs action before every call of operation.
  void Before(Operation operation, std::function<void()> action) {
    hooks_[operation] = std::move(action);
  }
  int Calls(Operation operation) const {
    auto it = calls_.find(operation);
    return it == calls_.end() ? 0 : it->second;
  }
  // Counts the call; true when it is the one to fail.
  bool Fails(Operation operation) {
    if (auto hook = hooks_.find(operation); hook != hooks_.end()) hook->second();
    const int count = ++calls_[operation];
    return failing_ == operation && failingCount_ == count;
  }

  const fs::PathRules& Rules() const override { return inner_.Rules(); }
  std::unique_ptr<fs::DirectoryEnumeration> OpenDirectory(const std::string& folder) override {
    return Fails(Operation::OpenDirectory) ? nullptr : inner_.OpenDirectory(folder);
  }
  std::optional<fs::FileInfo> Query(const std::string& path) override {
    if (Fails(Operation::Query)) return std::nullopt;
    return inner_.Query(path);
  }
  std::unique_ptr<fs::ReadableFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<fs::WritableFile> CreateNew(const std::string& path) override;
  bool ReplaceFile(const std::string& temporary, const std::string& target,
                   fs::ReadableFile& original) override {
    return !Fails(Operation::ReplaceFile) && inner_.ReplaceFile(temporary, target, original);
  }
  bool MoveNoReplace(const std::string& from, const std::string& to) override {
    return !Fails(Operation::MoveNoReplace) && inner_.MoveNoReplace(from, to);
  }
  bool RemoveFile(const std::string& path) override {
    return !Fails(Operation::RemoveFile) && inner_.RemoveFile(path);
  }
  bool CreateFolder(const std::string& path) override {
    return !Fails(Operation::CreateFolder) && inner_.CreateFolder(path);
  }
  bool FlushFolder(const std::string& folder) override {
    return !Fails(Operation::FlushFolder) && inner_.FlushFolder(folder);
  }
  std::unique_ptr<fs::Confinement> ConfineTo(const std::string& folder) override {
    return inner_.ConfineTo(folder);
  }
  std::string BackupRoot() override { return inner_.BackupRoot(); }
  std::vector<fs::Drive> Drives() override { return inner_.Drives(); }

 private:
  fs::FileSystem& inner_;
  std::map<Operation, int> calls_;
  std::map<Operation, std::function<void()>> hooks_;
  std::optional<Operation> failing_;
  int failingCount_ = 0;
};

class FaultyReadableFile : public fs::ReadableFile {
 public:
  FaultyReadableFile(FaultyFileSystem& owner, std::unique_ptr<fs::ReadableFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  const fs::FileInfo& Info() const override { return inner_->Info(); }
  std::int64_t Read(char* buffer, std::size_t size) override {
    return owner_.Fails(Operation::Read) ? -1 : inner_->Read(buffer, size);
  }
  bool Rewind() override { return !owner_.Fails(Operation::Rewind) && inner_->Rewind(); }
  void Close() override { inner_->Close(); }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<fs::ReadableFile> inner_;
};

class FaultyWritableFile : public fs::WritableFile {
 public:
  FaultyWritableFile(FaultyFileSystem& owner, std::unique_ptr<fs::WritableFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  bool Write(const char* data, std::size_t size) override {
    return !owner_.Fails(Operation::Write) && inner_->Write(data, size);
  }
  bool Flush() override { return !owner_.Fails(Operation::Flush) && inner_->Flush(); }
  bool KeepAttributesOf(const fs::FileInfo& original, fs::Ownership ownership) override {
    return !owner_.Fails(Operation::KeepAttributes) &&
           inner_->KeepAttributesOf(original, ownership);
  }
  bool SetModifiedTime(std::int64_t nanoseconds) override {
    return !owner_.Fails(Operation::SetModifiedTime) && inner_->SetModifiedTime(nanoseconds);
  }
  // A failed close still releases the handle, as on the real systems.
  bool Close() override {
    const bool closed = inner_->Close();
    return !owner_.Fails(Operation::Close) && closed;
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<fs::WritableFile> inner_;
};

inline std::unique_ptr<fs::ReadableFile> FaultyFileSystem::OpenForReading(
    const std::string& path) {
  if (Fails(Operation::OpenForReading)) return nullptr;
  auto file = inner_.OpenForReading(path);
  if (!file) return nullptr;
  return std::make_unique<FaultyReadableFile>(*this, std::move(file));
}

inline std::unique_ptr<fs::WritableFile> FaultyFileSystem::CreateNew(const std::string& path) {
  if (Fails(Operation::CreateNew)) return nullptr;
  auto file = inner_.CreateNew(path);
  if (!file) return nullptr;
  return std::make_unique<FaultyWritableFile>(*this, std::move(file));
}

}  // namespace pagescour::testing
