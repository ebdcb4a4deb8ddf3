#pragma once

// A file system whose folder listings a test shapes: entries in a chosen order, extra
// attribute bits on chosen entries, folders that cannot be opened or fail part way, folders
// on other devices, its own drive list. It counts the listings open at once
// and remembers which files were opened for reading.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FaultyFileSystem.h"

namespace pagescour::testing {

inline std::string WithoutFinalSeparator(const std::string& folder) {
  constexpr auto separator = static_cast<char>(std::filesystem::path::preferred_separator);
  return folder.ends_with(separator) ? folder.substr(0, folder.size() - 1) : folder;
}

class ListingFileSystem : public FaultyFileSystem {
 public:
  using NameOrder = std::function<bool(const std::string&, const std::string&)>;

  // Every listing comes sorted by this order (the system's order when empty).
  NameOrder order;
  // Bits added to the attribute word of entries, by full path.
  std::map<std::string, fs::AttributeWord> extraBits;
  // Entries, by full path, listed as a system that cannot spell their names lists them.
  std::set<std::string> lostNames;
  // Folders (without a final separator) that cannot be opened.
  std::set<std::string> unreadable;
  // Folders whose listing fails after this many entries, with failAfterError as the reason.
  std::map<std::string, int> failAfter;
  fs::ErrorNumber failAfterError = 0;
  // Folders that lie on another device than the system says.
  std::map<std::string, std::uint64_t> devices;
  std::optional<std::vector<fs::Drive>> drives;

  int openListings = 0;
  int mostOpenListings = 0;
  std::vector<std::string> openedForReading;

  fs::Opened<fs::DirectoryEnumeration> ListIn(fs::Folder& folder) override;
  fs::Opened<fs::ReadableFile> OpenForReadingIn(fs::Folder& folder,
                                                const std::string& name) override {
    {
      std::lock_guard lock(openedMutex_);
      openedForReading.push_back(folder.Path() + name);
    }
    return FaultyFileSystem::OpenForReadingIn(folder, name);
  }
  std::vector<fs::Drive> Drives() override { return drives ? *drives : FaultyFileSystem::Drives(); }

 private:
  std::mutex openedMutex_;  // pages are opened on several threads at once
};

// The whole listing is read when it is opened, then handed out as the test shaped it.
class ShapedListing : public fs::DirectoryEnumeration {
 public:
  ShapedListing(ListingFileSystem& owner, const std::string& folder,
                std::unique_ptr<fs::DirectoryEnumeration> inner)
      : owner_(owner), device_(inner->Device()) {
    const std::string key = WithoutFinalSeparator(folder);
    if (auto device = owner.devices.find(key); device != owner.devices.end()) {
      device_ = device->second;
    }
    fs::DirectoryEntry entry;
    while (inner->Next(entry)) {
      if (auto bits = owner.extraBits.find(folder + entry.name); bits != owner.extraBits.end()) {
        entry.attributes |= bits->second;
      }
      entry.nameLost = owner.lostNames.contains(folder + entry.name);
      entries_.push_back(entry);
    }
    if (owner.order) {
      std::stable_sort(entries_.begin(), entries_.end(), [&](const auto& left, const auto& right) {
        return owner.order(left.name, right.name);
      });
    }
    if (auto fail = owner.failAfter.find(key); fail != owner.failAfter.end()) {
      // "." and ".." do not count: the failure comes after so many real entries.
      int left = fail->second;
      auto end = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
        return entry.name != "." && entry.name != ".." && left-- == 0;
      });
      entries_.erase(end, entries_.end());
      failure_ = owner.failAfterError;
    }
    owner_.mostOpenListings = std::max(owner_.mostOpenListings, ++owner_.openListings);
  }
  ~ShapedListing() override { --owner_.openListings; }

  bool Next(fs::DirectoryEntry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }
  std::uint64_t Device() const override { return device_; }
  fs::ErrorNumber Failure() const override { return next_ == entries_.size() ? failure_ : 0; }

 private:
  ListingFileSystem& owner_;
  std::uint64_t device_;
  fs::ErrorNumber failure_ = 0;
  std::vector<fs::DirectoryEntry> entries_;
  std::size_t next_ = 0;
};

inline fs::Opened<fs::DirectoryEnumeration> ListingFileSystem::ListIn(fs::Folder& folder) {
  const std::string key = WithoutFinalSeparator(folder.Path());
  if (unreadable.contains(key)) return fs::Opened<fs::DirectoryEnumeration>::Failed(0);
  fs::Opened<fs::DirectoryEnumeration> inner = FaultyFileSystem::ListIn(folder);
  if (!inner) return inner;
  return std::make_unique<ShapedListing>(*this, folder.Path(), std::move(inner).Take());
}

}  // namespace pagescour::testing
