#pragma once

// A file system that forwards to another and fails one chosen call: the Nth call of one
// operation. It also counts calls, so a test can first learn how many there are and then fail
// each in turn. Hooks let a test act (say, as another writer) just before an operation.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ForwardingFileSystem.h"

namespace pagescour::testing {

// OpenDirectory is the listing of a folder, FlushFolder the flush of one.
enum class Operation {
  OpenFolder,
  OpenDirectory,
  Query,
  OpenForReading,
  Read,
  Rewind,
  CreateNew,
  Write,
  Flush,
  KeepAttributes,
  SetModifiedTime,
  Close,
  ReplaceFile,
  ExchangeFiles,
  MoveNoReplace,
  RemoveFile,
  CreateFolder,
  FlushFolder,
  ReadExtendedAttributes,
  CreateUnnamed,
  GiveName,
  RemoveFolder,
};

inline const char* NameOf(Operation operation) {
  static const char* const names[] = {"OpenFolder",
                                      "OpenDirectory",
                                      "Query",
                                      "OpenForReading",
                                      "Read",
                                      "Rewind",
                                      "CreateNew",
                                      "Write",
                                      "Flush",
                                      "KeepAttributes",
                                      "SetModifiedTime",
                                      "Close",
                                      "ReplaceFile",
                                      "ExchangeFiles",
                                      "MoveNoReplace",
                                      "RemoveFile",
                                      "CreateFolder",
                                      "FlushFolder",
                                      "ReadExtendedAttributes",
                                      "CreateUnnamed",
                                      "GiveName",
                                      "RemoveFolder"};
  return names[static_cast<int>(operation)];
}

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // False: a system that makes no file without a name, as Windows or a file system without
  // O_TMPFILE.
  bool createsUnnamed = true;
  // Attributes every file read seems to carry besides its own: one the system refuses to
  // give ("pagescour.x" is in no namespace) stands for any that cannot be copied.
  std::vector<std::pair<std::string, std::string>> addedAttributes;

  // Fails the count-th call (from 1) of operation; later calls pass. The failed call leaves
  // error as the system's reason (0: none). With a page's name, only the calls on that page's
  // files count: which of them comes n-th stays the same however many threads make calls.
  void FailCall(Operation operation, int count, fs::ErrorNumber error = 0, std::string page = {}) {
    failing_ = operation;
    failingCount_ = count;
    failingError_ = error;
    failingPage_ = std::move(page);
    failingPageCalls_ = 0;
  }
  // Runs action before every call of operation.
  void Before(Operation operation, std::function<void()> action) {
    hooks_[operation] = std::move(action);
  }
  // Runs action once, before the count-th call (from 1) of any operation.
  void BeforeCall(int count, std::function<void()> action) {
    beforeCallCount_ = count;
    beforeCall_ = std::move(action);
  }
  int Calls(Operation operation) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find(operation);
    return it == calls_.end() ? 0 : it->second;
  }
  int AllCalls() const {
    std::lock_guard lock(mutex_);
    return allCalls_;
  }
  // Counts the call, made on the named page's file where one is named; true when it is the
  // one to fail.
  bool Fails(Operation operation, const std::string& page = {}) {
    // Pages are tested on several threads at once; a hook may call in again.
    std::lock_guard lock(mutex_);
    if (++allCalls_ == beforeCallCount_ && beforeCall_) std::exchange(beforeCall_, nullptr)();
    if (auto hook = hooks_.find(operation); hook != hooks_.end()) hook->second();
    int count = ++calls_[operation];
    if (failing_ != operation) return false;
    if (!failingPage_.empty()) {
      if (page != failingPage_) return false;
      count = ++failingPageCalls_;
    }
    if (failingCount_ != count) return false;
    fs::SetSystemError(failingError_);
    return true;
  }

  // Forgets the calls so far: the next call of each operation is its first.
  void ResetCounts() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    allCalls_ = 0;
  }

  // The failure a call that Fails gives, as the system would.
  fs::Result Injected() const { return fs::Result::Failed(failingError_); }
  template <typename T>
  fs::Opened<T> InjectedOpen() const {
    return fs::Opened<T>::Failed(failingError_);
  }

  fs::Opened<fs::Folder> OpenFolder(const std::string& path) override {
    if (Fails(Operation::OpenFolder)) return InjectedOpen<fs::Folder>();
    return ForwardingFileSystem::OpenFolder(path);
  }
  std::optional<fs::FileInfo> Query(const std::string& path) override {
    if (Fails(Operation::Query)) return std::nullopt;
    return ForwardingFileSystem::Query(path);
  }

  fs::Opened<fs::DirectoryEnumeration> ListIn(fs::Folder& folder) override {
    if (Fails(Operation::OpenDirectory)) return InjectedOpen<fs::DirectoryEnumeration>();
    return ForwardingFileSystem::ListIn(folder);
  }
  fs::Opened<fs::Folder> OpenFolderIn(fs::Folder& folder, const std::string& name) override {
    // A subfolder counts as a page of that name: its opening can be made to fail alone.
    if (Fails(Operation::OpenFolder, name)) return InjectedOpen<fs::Folder>();
    return ForwardingFileSystem::OpenFolderIn(folder, name);
  }
  std::optional<fs::FileInfo> QueryIn(fs::Folder& folder, const std::string& name) override {
    if (Fails(Operation::Query)) return std::nullopt;
    return ForwardingFileSystem::QueryIn(folder, name);
  }
  fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                const std::string& name) override;
  fs::Opened<fs::WritableFile> CreateNewIn(fs::Folder& folder, const std::string& name) override;
  fs::Opened<fs::WritableFile> CreateUnnamedIn(fs::Folder& folder) override;
  fs::Result ReplaceFileIn(fs::Folder& folder, fs::Folder& from, const std::string& temporary,
                           const std::string& target, fs::ReadableFile& original) override {
    if (Fails(Operation::ReplaceFile)) return Injected();
    return ForwardingFileSystem::ReplaceFileIn(folder, from, temporary, target, original);
  }
  fs::Result ExchangeFilesIn(fs::Folder& folder, const std::string& first, fs::Folder& other,
                             const std::string& second) override {
    if (Fails(Operation::ExchangeFiles)) return Injected();
    return ForwardingFileSystem::ExchangeFilesIn(folder, first, other, second);
  }
  fs::Result CreateFolderIn(fs::Folder& folder, const std::string& name,
                            fs::NameLife life) override {
    if (Fails(Operation::CreateFolder)) return Injected();
    return ForwardingFileSystem::CreateFolderIn(folder, name, life);
  }
  fs::Result RemoveFolderIn(fs::Folder& folder, const std::string& name) override {
    if (Fails(Operation::RemoveFolder)) return Injected();
    return ForwardingFileSystem::RemoveFolderIn(folder, name);
  }
  fs::Result MoveNoReplaceIn(fs::Folder& folder, const std::string& from,
                             const std::string& to) override {
    if (Fails(Operation::MoveNoReplace)) return Injected();
    return ForwardingFileSystem::MoveNoReplaceIn(folder, from, to);
  }
  fs::Result RemoveFileIn(fs::Folder& folder, const std::string& name) override {
    if (Fails(Operation::RemoveFile)) return Injected();
    return ForwardingFileSystem::RemoveFileIn(folder, name);
  }
  fs::Result FlushIn(fs::Folder& folder) override {
    if (Fails(Operation::FlushFolder)) return Injected();
    return ForwardingFileSystem::FlushIn(folder);
  }

 private:
  mutable std::recursive_mutex mutex_;
  std::map<Operation, int> calls_;
  std::map<Operation, std::function<void()>> hooks_;
  std::optional<Operation> failing_;
  int failingCount_ = 0;
  fs::ErrorNumber failingError_ = 0;
  std::string failingPage_;
  int failingPageCalls_ = 0;
  int allCalls_ = 0;
  int beforeCallCount_ = 0;
  std::function<void()> beforeCall_;
};

class FaultyReadableFile : public ForwardingReadableFile {
 public:
  FaultyReadableFile(FaultyFileSystem& owner, std::unique_ptr<fs::ReadableFile> inner,
                     std::string name)
      : ForwardingReadableFile(std::move(inner)), owner_(owner), name_(std::move(name)) {}
  // A failed read leaves its reason where the system would.
  std::int64_t Read(char* buffer, std::size_t size) override {
    return owner_.Fails(Operation::Read, name_) ? -1 : ForwardingReadableFile::Read(buffer, size);
  }
  fs::Result Rewind() override {
    if (owner_.Fails(Operation::Rewind, name_)) return owner_.Injected();
    return ForwardingReadableFile::Rewind();
  }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes& attributes) override {
    if (owner_.Fails(Operation::ReadExtendedAttributes, name_)) return owner_.Injected();
    if (fs::Result read = ForwardingReadableFile::ReadExtendedAttributes(attributes); !read) {
      return read;
    }
    attributes.values.insert(attributes.values.end(), owner_.addedAttributes.begin(),
                             owner_.addedAttributes.end());
    return fs::Result::Done();
  }

 private:
  FaultyFileSystem& owner_;
  const std::string name_;
};

class FaultyWritableFile : public ForwardingWritableFile {
 public:
  FaultyWritableFile(FaultyFileSystem& owner, std::unique_ptr<fs::WritableFile> inner)
      : ForwardingWritableFile(std::move(inner)), owner_(owner) {}
  fs::Result Write(const char* data, std::size_t size) override {
    if (owner_.Fails(Operation::Write)) return owner_.Injected();
    return ForwardingWritableFile::Write(data, size);
  }
  fs::Result Flush() override {
    if (owner_.Fails(Operation::Flush)) return owner_.Injected();
    return ForwardingWritableFile::Flush();
  }
  fs::Result KeepAttributesOf(fs::ReadableFile& original, fs::Ownership ownership) override {
    if (owner_.Fails(Operation::KeepAttributes)) return owner_.Injected();
    return ForwardingWritableFile::KeepAttributesOf(original, ownership);
  }
  fs::Result SetModifiedTime(std::int64_t nanoseconds) override {
    if (owner_.Fails(Operation::SetModifiedTime)) return owner_.Injected();
    return ForwardingWritableFile::SetModifiedTime(nanoseconds);
  }
  fs::Result GiveName(const std::string& name, fs::NameLife life) override {
    if (owner_.Fails(Operation::GiveName)) return owner_.Injected();
    return ForwardingWritableFile::GiveName(name, life);
  }
  // A failed close still releases the handle, as on the real systems.
  fs::Result Close() override {
    const fs::Result closed = ForwardingWritableFile::Close();
    if (owner_.Fails(Operation::Close)) return owner_.Injected();
    return closed;
  }

 private:
  FaultyFileSystem& owner_;
};

inline fs::Opened<fs::ReadableFile> FaultyFileSystem::OpenForReadingIn(fs::Folder& folder,
                                                                       const std::string& name) {
  if (Fails(Operation::OpenForReading)) return InjectedOpen<fs::ReadableFile>();
  fs::Opened<fs::ReadableFile> file = ForwardingFileSystem::OpenForReadingIn(folder, name);
  if (!file) return file;
  return std::make_unique<FaultyReadableFile>(*this, std::move(file).Take(), name);
}

inline fs::Opened<fs::WritableFile> FaultyFileSystem::CreateNewIn(fs::Folder& folder,
                                                                  const std::string& name) {
  if (Fails(Operation::CreateNew)) return InjectedOpen<fs::WritableFile>();
  fs::Opened<fs::WritableFile> file = ForwardingFileSystem::CreateNewIn(folder, name);
  if (!file) return file;
  return std::make_unique<FaultyWritableFile>(*this, std::move(file).Take());
}

inline fs::Opened<fs::WritableFile> FaultyFileSystem::CreateUnnamedIn(fs::Folder& folder) {
  if (!createsUnnamed || Fails(Operation::CreateUnnamed)) return InjectedOpen<fs::WritableFile>();
  fs::Opened<fs::WritableFile> file = ForwardingFileSystem::CreateUnnamedIn(folder);
  if (!file) return file;
  return std::make_unique<FaultyWritableFile>(*this, std::move(file).Take());
}

}  // namespace pagescour::testing
