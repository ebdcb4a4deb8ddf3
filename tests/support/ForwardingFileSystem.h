#pragma once

// The base of every test file system that wraps another: each call goes to the inner one, so
// a wrapper overrides only the calls it changes and can never drop one by forgetting it.

#include <memory>
#include <string>
#include <utility>

#include "engine/fs/FileSystem.h"

namespace pagescour::testing {

class ForwardingReadableFile : public fs::ReadableFile {
 public:
  explicit ForwardingReadableFile(std::unique_ptr<fs::ReadableFile> inner)
      : inner_(std::move(inner)) {}
  const fs::FileInfo& Info() const override { return inner_->Info(); }
  std::int64_t Read(char* buffer, std::size_t size) override { return inner_->Read(buffer, size); }
  bool Rewind() override { return inner_->Rewind(); }
  void Close() override { inner_->Close(); }
  bool WatchForWriters() override { return inner_->WatchForWriters(); }
  bool WriterCameIn() const override { return inner_->WriterCameIn(); }

 protected:
  fs::ReadableFile& Inner() { return *inner_; }

 private:
  std::unique_ptr<fs::ReadableFile> inner_;
};

class ForwardingWritableFile : public fs::WritableFile {
 public:
  explicit ForwardingWritableFile(std::unique_ptr<fs::WritableFile> inner)
      : inner_(std::move(inner)) {}
  bool Write(const char* data, std::size_t size) override { return inner_->Write(data, size); }
  bool Flush() override { return inner_->Flush(); }
  bool KeepAttributesOf(const fs::FileInfo& original, fs::Ownership ownership) override {
    return inner_->KeepAttributesOf(original, ownership);
  }
  bool SetModifiedTime(std::int64_t nanoseconds) override {
    return inner_->SetModifiedTime(nanoseconds);
  }
  bool Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<fs::WritableFile> inner_;
};

class ForwardingFileSystem : public fs::FileSystem {
 public:
  explicit ForwardingFileSystem(fs::FileSystem& inner = fs::SystemFileSystem()) : inner_(inner) {}

  const fs::PathRules& Rules() const override { return inner_.Rules(); }
  std::unique_ptr<fs::DirectoryEnumeration> OpenDirectory(const std::string& folder) override {
    return inner_.OpenDirectory(folder);
  }
  std::optional<fs::FileInfo> Query(const std::string& path) override {
    return inner_.Query(path);
  }
  std::unique_ptr<fs::ReadableFile> OpenForReading(const std::string& path) override {
    return inner_.OpenForReading(path);
  }
  std::unique_ptr<fs::WritableFile> CreateNew(const std::string& path) override {
    return inner_.CreateNew(path);
  }
  bool ReplaceFile(const std::string& temporary, const std::string& target,
                   fs::ReadableFile& original) override {
    return inner_.ReplaceFile(temporary, target, original);
  }
  bool ExchangeFiles(const std::string& first, const std::string& second) override {
    return inner_.ExchangeFiles(first, second);
  }
  bool MoveNoReplace(const std::string& from, const std::string& to) override {
    return inner_.MoveNoReplace(from, to);
  }
  bool RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  bool FlushFolder(const std::string& folder) override { return inner_.FlushFolder(folder); }
  std::unique_ptr<fs::Confinement> ConfineTo(const std::string& folder) override {
    return inner_.ConfineTo(folder);
  }
  std::string BackupRoot() override { return inner_.BackupRoot(); }
  std::vector<fs::Drive> Drives() override { return inner_.Drives(); }

 private:
  fs::FileSystem& inner_;
};

}  // namespace pagescour::testing
