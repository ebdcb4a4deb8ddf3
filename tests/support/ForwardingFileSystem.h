/*
 * Wraps a file system, its folders and its files in objects that pass calls on to the wrapped
 * ones. A folder opened through the wrapper keeps a reference to the file system that made it, and
 * most calls on it come back there as a virtual call whose name ends in In, which by default calls
 * the inner folder. A derived file system thus changes folder behaviour without a folder class of
 * its own. Files are handed out unwrapped unless a derived class wraps them in a subclass of the
 * forwarding readers or writers. The file system must outlive its folders, and the inner file
 * system must outlive both.
 */
#pragma once

// The base of every test file system that wraps another: each call goes to the inner one, so
// a wrapper overrides only the calls it changes and can never drop one by forgetting it.

#include <memory>
#include <string>
#include <utility>

#include "engine/fs/FileSystem.h"

namespace pagescour::testing {

// Owns the inner reader, which is destroyed with it. A derived reader overrides a call, does its
// own part and then calls this class's version, as FaultyReadableFile does for Read.
class ForwardingReadableFile : public fs::ReadableFile {
 public:
  explicit ForwardingReadableFile(std::unique_ptr<fs::ReadableFile> inner)
      : inner_(std::move(inner)) {}
  // The inner reader's own pointer is passed on, with no copy kept here.
  const fs::FileInfo* Info() const override { return inner_->Info(); }
  fs::ErrorNumber InfoFailure() const override { return inner_->InfoFailure(); }
  std::int64_t Read(char* buffer, std::size_t size) override { return inner_->Read(buffer, size); }
  fs::Result Rewind() override { return inner_->Rewind(); }
  void Close() override { inner_->Close(); }
  // This and WriterCameIn go to the same inner reader and nothing about the watch is kept here, so
  // a wrapper that overrides one should keep its answer consistent with the other.
  fs::Result WatchForWriters() override { return inner_->WatchForWriters(); }
  bool WriterCameIn() const override { return inner_->WriterCameIn(); }
  fs::Result ReadExtendedAttributes(fs::ExtendedAttributes& attributes) override {
    return inner_->ReadExtendedAttributes(attributes);
  }

 protected:
  // Lets a derived reader reach the wrapped one without taking ownership; the reference is good
  // only while this object lives.
  fs::ReadableFile& Inner() { return *inner_; }

 private:
  std::unique_ptr<fs::ReadableFile> inner_;
};

// Owns the inner writer. It has no accessor for it, so derived writers reach it through this
// class's own methods.
class ForwardingWritableFile : public fs::WritableFile {
 public:
  explicit ForwardingWritableFile(std::unique_ptr<fs::WritableFile> inner)
      : inner_(std::move(inner)) {}
  fs::Result Write(const char* data, std::size_t size) override {
    return inner_->Write(data, size);
  }
  fs::Result Flush() override { return inner_->Flush(); }
  // original is this file system's own reader: what a wrapper makes of its attributes counts.
  fs::Result KeepAttributesOf(fs::ReadableFile& original, fs::Ownership ownership) override {
    return inner_->KeepAttributesOf(original, ownership);
  }
  fs::Result SetModifiedTime(std::int64_t nanoseconds) override {
    return inner_->SetModifiedTime(nanoseconds);
  }
  // The name is given on the file and not on its folder, so a file system that wants to see this
  // call has to wrap the writer that CreateUnnamedIn returns.
  fs::Result GiveName(const std::string& name, fs::NameLife life) override {
    return inner_->GiveName(name, life);
  }
  // Unlike a reader's, a writer's close reports a result, which must be passed on or a failure at
  // this last step would be lost.
  fs::Result Close() override { return inner_->Close(); }

 private:
  std::unique_ptr<fs::WritableFile> inner_;
};

// Declared ahead because ForwardingFolder holds a reference to it. The folder's methods that call
// it are defined below, once the class is complete.
class ForwardingFileSystem;

// A folder of a forwarding file system: each call goes to the file system's matching call with
// the inner folder, where a wrapper sees the calls of every folder in one place.
class ForwardingFolder final : public fs::Folder {
 public:
  ForwardingFolder(ForwardingFileSystem& owner, std::unique_ptr<fs::Folder> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  // Gives the inner folder's path, so code that joins path and name gets the same full path with
  // or without the wrapper.
  const std::string& Path() const override { return inner_->Path(); }
  std::optional<fs::FileInfo> Info() override;
  fs::Opened<fs::DirectoryEnumeration> List() override;
  fs::Opened<fs::Folder> OpenFolder(const std::string& name) override;
  std::optional<fs::FileInfo> Query(const std::string& name) override;
  fs::Opened<fs::ReadableFile> OpenForReading(const std::string& name) override;
  fs::Opened<fs::WritableFile> CreateNew(const std::string& name) override;
  fs::Opened<fs::WritableFile> CreateUnnamed() override;
  using fs::Folder::ExchangeFiles;
  using fs::Folder::ReplaceFile;
  fs::Result ReplaceFile(fs::Folder& from, const std::string& temporary, const std::string& target,
                         fs::ReadableFile& original) override;
  fs::Result ExchangeFiles(const std::string& first, fs::Folder& other,
                           const std::string& second) override;
  fs::Result CreateFolder(const std::string& name, fs::NameLife life) override;
  fs::Result RemoveFolder(const std::string& name) override;
  // Goes straight to the inner folder: there is no matching call on the file system, so a derived
  // file system does not see claims.
  fs::Result Claim() override { return inner_->Claim(); }
  fs::Result MoveNoReplace(const std::string& from, const std::string& to) override;
  fs::Result RemoveFile(const std::string& name) override;
  fs::Result Flush() override;

 private:
  ForwardingFileSystem& owner_;
  // The inner folder of one of this file system's folders; any other as it is.
  static fs::Folder& InnerOf(fs::Folder& folder) {
    // Takes off one layer only. With two forwarding file systems stacked, the outer one's folder
    // yields the inner one's ForwardingFolder, which takes off its own layer when the call reaches
    // it.
    auto* forwarding = dynamic_cast<ForwardingFolder*>(&folder);
    return forwarding != nullptr ? *forwarding->inner_ : folder;
  }

  std::unique_ptr<fs::Folder> inner_;
};

class ForwardingFileSystem : public fs::FileSystem {
 public:
  // Only a reference is kept, so the caller keeps ownership of the inner file system. With no
  // argument the real one is wrapped.
  explicit ForwardingFileSystem(fs::FileSystem& inner = fs::SystemFileSystem()) : inner_(inner) {}

  const fs::PathRules& Rules() const override { return inner_.Rules(); }
  // The folder must come back wrapped, or calls on it would go past the overrides of the In
  // methods.
  fs::Opened<fs::Folder> OpenFolder(const std::string& path) override {
    return Wrap(inner_.OpenFolder(path));
  }
  // A query by full path does not pass through QueryIn; a wrapper that changes queries has to
  // override both, as FaultyFileSystem does.
  std::optional<fs::FileInfo> Query(const std::string& path) override { return inner_.Query(path); }
  // The field is read at each call, so a test may set it after construction.
  std::string BackupRoot() override {
    return backupRoot.empty() ? inner_.BackupRoot() : backupRoot;
  }
  std::vector<fs::Drive> Drives() override { return inner_.Drives(); }
  // An override changes the answer only for callers of this object; when the inner file system
  // asks itself, it gets its own answer.
  bool IsTrustedAsMine(const fs::FileInfo& info) const override {
    return inner_.IsTrustedAsMine(info);
  }
  bool IsPassingFolderOfMine(const fs::FileInfo& info) const override {
    return inner_.IsPassingFolderOfMine(info);
  }

  // Where backups go instead of the inner file system's root, when not empty; ends in a
  // separator.
  std::string backupRoot;

  // The calls on this file system's folders, each with the inner folder.
  virtual std::optional<fs::FileInfo> InfoIn(fs::Folder& folder) { return folder.Info(); }
  virtual fs::Opened<fs::DirectoryEnumeration> ListIn(fs::Folder& folder) { return folder.List(); }
  // Wraps the subfolder with the same owner, so the overrides apply at any depth below the first
  // opened folder.
  virtual fs::Opened<fs::Folder> OpenFolderIn(fs::Folder& folder, const std::string& name) {
    return Wrap(folder.OpenFolder(name));
  }
  virtual std::optional<fs::FileInfo> QueryIn(fs::Folder& folder, const std::string& name) {
    return folder.Query(name);
  }
  // Returns the inner reader as it is. A wrapper that changes reads overrides this and puts its
  // own reader around a successful result, leaving a failed one alone.
  virtual fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                        const std::string& name) {
    return folder.OpenForReading(name);
  }
  virtual fs::Opened<fs::WritableFile> CreateNewIn(fs::Folder& folder, const std::string& name) {
    return folder.CreateNew(name);
  }
  virtual fs::Opened<fs::WritableFile> CreateUnnamedIn(fs::Folder& folder) {
    return folder.CreateUnnamed();
  }
  // from and other: inner folders too.
  virtual fs::Result ReplaceFileIn(fs::Folder& folder, fs::Folder& from,
                                   const std::string& temporary, const std::string& target,
                                   fs::ReadableFile& original) {
    // The folders arrive here already unwrapped, but original is passed as the caller gave it, so
    // a wrapping reader stays in use further down.
    return folder.ReplaceFile(from, temporary, target, original);
  }
  virtual fs::Result ExchangeFilesIn(fs::Folder& folder, const std::string& first,
                                     fs::Folder& other, const std::string& second) {
    return folder.ExchangeFiles(first, other, second);
  }
  virtual fs::Result CreateFolderIn(fs::Folder& folder, const std::string& name,
                                    fs::NameLife life) {
    return folder.CreateFolder(name, life);
  }
  virtual fs::Result RemoveFolderIn(fs::Folder& folder, const std::string& name) {
    return folder.RemoveFolder(name);
  }
  virtual fs::Result MoveNoReplaceIn(fs::Folder& folder, const std::string& from,
                                     const std::string& to) {
    return folder.MoveNoReplace(from, to);
  }
  virtual fs::Result RemoveFileIn(fs::Folder& folder, const std::string& name) {
    return folder.RemoveFile(name);
  }
  virtual fs::Result FlushIn(fs::Folder& folder) { return folder.Flush(); }

 protected:
  // A failed open is returned unchanged, which keeps its error. On success Take hands the inner
  // folder over to the new ForwardingFolder, bound to this object; its calls are virtual, so they
  // reach the overrides of the derived class.
  fs::Opened<fs::Folder> Wrap(fs::Opened<fs::Folder> inner) {
    if (!inner) return inner;
    return std::make_unique<ForwardingFolder>(*this, std::move(inner).Take());
  }

 private:
  fs::FileSystem& inner_;
};

// These definitions stand outside the class in a header, so they need inline to be included in
// more than one source file.
inline std::optional<fs::FileInfo> ForwardingFolder::Info() { return owner_.InfoIn(*inner_); }
inline fs::Opened<fs::DirectoryEnumeration> ForwardingFolder::List() {
  return owner_.ListIn(*inner_);
}
inline fs::Opened<fs::Folder> ForwardingFolder::OpenFolder(const std::string& name) {
  return owner_.OpenFolderIn(*inner_, name);
}
inline std::optional<fs::FileInfo> ForwardingFolder::Query(const std::string& name) {
  return owner_.QueryIn(*inner_, name);
}
inline fs::Opened<fs::ReadableFile> ForwardingFolder::OpenForReading(const std::string& name) {
  return owner_.OpenForReadingIn(*inner_, name);
}
inline fs::Opened<fs::WritableFile> ForwardingFolder::CreateNew(const std::string& name) {
  return owner_.CreateNewIn(*inner_, name);
}
inline fs::Opened<fs::WritableFile> ForwardingFolder::CreateUnnamed() {
  return owner_.CreateUnnamedIn(*inner_);
}
inline fs::Result ForwardingFolder::ReplaceFile(fs::Folder& from, const std::string& temporary,
                                                const std::string& target,
                                                fs::ReadableFile& original) {
  // The second folder is unwrapped as well, so that the inner folder is given one from its own
  // layer and not this wrapper.
  return owner_.ReplaceFileIn(*inner_, InnerOf(from), temporary, target, original);
}
inline fs::Result ForwardingFolder::ExchangeFiles(const std::string& first, fs::Folder& other,
                                                  const std::string& second) {
  return owner_.ExchangeFilesIn(*inner_, first, InnerOf(other), second);
}
inline fs::Result ForwardingFolder::CreateFolder(const std::string& name, fs::NameLife life) {
  return owner_.CreateFolderIn(*inner_, name, life);
}
inline fs::Result ForwardingFolder::RemoveFolder(const std::string& name) {
  return owner_.RemoveFolderIn(*inner_, name);
}
inline fs::Result ForwardingFolder::MoveNoReplace(const std::string& from, const std::string& to) {
  return owner_.MoveNoReplaceIn(*inner_, from, to);
}
// With a FaultyFileSystem as owner, RemoveFile("a") becomes RemoveFileIn(inner folder, "a"), which
// counts the call and either returns the injected failure or goes on to the base version, and that
// calls RemoveFile("a") on the inner folder.
inline fs::Result ForwardingFolder::RemoveFile(const std::string& name) {
  return owner_.RemoveFileIn(*inner_, name);
}
// Covers the flush of the folder only; flushing a file goes through its writer.
inline fs::Result ForwardingFolder::Flush() { return owner_.FlushIn(*inner_); }

}  // namespace pagescour::testing
