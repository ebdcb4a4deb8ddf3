#include "engine/Watch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/Infection.h"
#include "engine/PageTreatment.h"
#include "engine/Scratch.h"
#include "engine/state/WalkedFolders.h"

namespace pagescour {
namespace {

using watch::Change;

// How long a stop may wait to be seen while nothing happens: the stop is a flag that a signal
// handler clears, and the signal may reach another thread than the one that waits.
constexpr std::chrono::milliseconds StopCheckInterval{500};

// A folder's path as notices show it: without its final separator.
std::string Shown(const std::string& path) {
  return path.size() > 1 && (path.back() == '/' || path.back() == '\\')
             ? path.substr(0, path.size() - 1)
             : path;
}

// Stands before the caller's sink for everything the watch treats, its scans included: counts
// what it lets through in the caller's counts, and remembers the file each repair left in a
// page's place, so that the rename that put it there is known for the watch's own.
class WatchSink final : public ScanSink {
 public:
  explicit WatchSink(const ScanContext& outer) : outer_(outer) {}

  void ShowScanning(const std::string& path) override { outer_.sink.ShowScanning(path); }
  void Notice(const PageNotice& notice) override { outer_.sink.Notice(notice); }
  void Treated(const PageOutcome& outcome, const Tally& /*walkCounts*/) override {
    Accept(outcome);
  }

  // Counts and hands on the outcome, unless a writer was still at the page (it was busy or
  // changed under the repair): false then, and nothing is told.
  bool Accept(const PageOutcome& outcome) {
    if (outcome.failure && (outcome.failure->event == ScanEvent::PageBusy ||
                            outcome.failure->event == ScanEvent::PageChanged)) {
      return false;
    }
    ScanCounts& counts = outer_.counts;
    ++counts.InfectedCount;
    if (outcome.treatment == Treatment::Cleaned) ++counts.CleanedCount;
    if (outcome.treatment == Treatment::NotCleaned) ++counts.FailedCount;
    Remember(outcome);
    outer_.sink.Treated(outcome, counts.Now());
    return true;
  }

  // Whether the page, as it is now, is the file a repair of this watch put there.
  bool IsOwnRepair(const std::string& path, const fs::FileIdentity& now) const {
    const auto left = left_.find(path);
    return left != left_.end() && left->second == now;
  }

 private:
  void Remember(const PageOutcome& outcome) {
    left_.erase(outcome.path);
    if (outcome.treatment != Treatment::Cleaned) return;
    // Only moves are compared with it: a later write in place is a close of its own.
    if (const std::optional<fs::FileInfo> info = outer_.fileSystem.Query(outcome.path)) {
      left_.emplace(outcome.path, info->identity);
    }
  }

  const ScanContext& outer_;
  std::unordered_map<std::string, fs::FileIdentity> left_;
};

// A page to test, its changes of one batch merged, or a new folder to scan.
struct Pending {
  std::size_t root = 0;
  std::vector<std::string> folder;
  std::string name;
  bool newFolder = false;
  bool written = false;  // a page closed after writing, not only moved or linked in
  int attempts = 0;      // treatments that found a writer still at it
};

// The system tells of a close before the closed file stops counting as open for writing, so a
// page can look busy for a moment after its writer's close: it is tried again after waits that
// double from the first, and left, after the last, to a writer that really holds it open
// (whose own close brings it back).
constexpr std::chrono::milliseconds FirstBusyWait{1};
constexpr int BusyAttempts = 8;

// What makes two changes one: the same entry, as a page or as a new folder.
std::string KeyOf(const Pending& item) {
  std::string key = std::to_string(item.root) + (item.newFolder ? "+" : "-");
  for (const std::string& name : item.folder) key += '/' + name;
  return key + '/' + item.name;
}

class Watcher {
 public:
  Watcher(const ScanContext& context, StayOnFileSystem stay)
      : outer_(context),
        options_(context.options),
        sink_(context),
        inner_(options_, context.fileSystem, context.active, walkCounts_, sink_),
        stay_(stay) {
    options_.walkedFolders = nullptr;
  }

  WatchEnd Run(const std::vector<std::string>& folders, watch::SourceChoice choice);

 private:
  struct Root {
    std::string path;
    std::unique_ptr<fs::Folder> folder;
    WalkedFolders::Identity identity;
    bool live = false;
  };

  void OpenRoots(const std::vector<std::string>& folders);
  void ScanRoots(WalkedFolders* walked);
  std::size_t LiveRoots() const;
  void CheckRoots();
  void Act(const std::vector<Change>& changes);
  void TellLimit(const Root& root, const Change& change);
  void RescanAfterOverflow();
  // False when a writer was still at the page.
  bool Treat(const Pending& page);
  void TreatPages(std::vector<Pending>& pages);
  std::chrono::milliseconds NextWait() const;
  void ScanNewFolder(const Pending& item);
  fs::Folder* Reach(const Root& root, const std::vector<std::string>& names,
                    std::unique_ptr<fs::Folder>& held);

  const ScanContext& outer_;
  ScanOptions options_;
  ScanCounts walkCounts_;  // the walks' own, unused: the sink counts
  WatchSink sink_;
  ScanContext inner_;
  const StayOnFileSystem stay_;
  Scratch scratch_;
  std::vector<Root> roots_;
  std::vector<std::size_t> sourceRoots_;  // the source's folder numbers to ours
  std::vector<Pending> busy_;             // pages to try again, after NextWait
};

WatchEnd Watcher::Run(const std::vector<std::string>& folders, watch::SourceChoice choice) {
  OpenRoots(folders);
  std::vector<std::string> watched;
  for (std::size_t root = 0; root < roots_.size(); ++root) {
    if (!roots_[root].live) continue;
    watched.push_back(roots_[root].path);
    sourceRoots_.push_back(root);
  }
  std::vector<Change> changes;
  fs::ErrorNumber error = 0;
  // Watching before the scan: a page written while it runs is not missed.
  std::unique_ptr<watch::ChangeSource> source =
      watched.empty() ? nullptr : watch::OpenChangeSource(watched, choice, changes, error);
  // What the source had to say at its start (a watch limit reached) comes before the scan.
  Act(changes);
  changes.clear();
  WalkedFolders walked;
  ScanRoots(&walked);
  if (watched.empty()) return {WatchEnd::Reason::NoFolderLeft, 0};
  if (!source) return {WatchEnd::Reason::NotWatched, error};
  while (outer_.active) {
    Act(changes);
    changes.clear();
    if (LiveRoots() == 0) return {WatchEnd::Reason::NoFolderLeft, 0};
    if (!outer_.active) break;
    fs::ClearSystemError();
    if (!source->Wait(changes, NextWait())) {
      return {WatchEnd::Reason::NotWatched, fs::LastSystemError()};
    }
    CheckRoots();
  }
  return {WatchEnd::Reason::Stopped, 0};
}

void Watcher::OpenRoots(const std::vector<std::string>& folders) {
  for (const std::string& path : folders) {
    Root root{path, outer_.fileSystem.OpenFolder(path), {}, false};
    const std::optional<fs::FileInfo> info = root.folder ? root.folder->Info() : std::nullopt;
    if (info) {
      root.identity = {info->identity.device, info->identity.inode};
      root.live = true;
    }
    roots_.push_back(std::move(root));
  }
}

// As a scan of the same folders: one that cannot be opened is told by its walk.
void Watcher::ScanRoots(WalkedFolders* walked) {
  options_.walkedFolders = walked;
  for (const Root& root : roots_) {
    if (!outer_.active) break;
    if (root.live || walked != nullptr) ScanFolder(inner_, root.path, stay_);
  }
  options_.walkedFolders = nullptr;
}

std::size_t Watcher::LiveRoots() const {
  std::size_t live = 0;
  for (const Root& root : roots_) live += root.live ? 1 : 0;
  return live;
}

// A watched folder is its path as the user gave it: when that path leads elsewhere now, or
// nowhere, what the watch holds open is no longer what it was asked to watch.
void Watcher::CheckRoots() {
  for (Root& root : roots_) {
    if (!root.live) continue;
    const std::unique_ptr<fs::Folder> now = outer_.fileSystem.OpenFolder(root.path);
    const std::optional<fs::FileInfo> info = now ? now->Info() : std::nullopt;
    if (info && info->identity.device == root.identity.device &&
        info->identity.inode == root.identity.index) {
      continue;
    }
    root.live = false;
    Tell(outer_.sink, ScanEvent::WatchedFolderGone, Shown(root.path));
  }
}

// Acts on one batch of changes: a page changed several times in it is tested once; after lost
// events, every folder is scanned again instead.
void Watcher::Act(const std::vector<Change>& changes) {
  // Pages waiting for a writer come first, a change to them merged in.
  std::vector<Pending> pending = std::move(busy_);
  busy_.clear();
  std::unordered_map<std::string, std::size_t> pendingAt;
  for (std::size_t at = 0; at < pending.size(); ++at) pendingAt.emplace(KeyOf(pending[at]), at);
  bool overflow = false;
  for (const Change& change : changes) {
    if (change.kind == Change::Kind::Overflow) overflow = true;
    if (change.kind == Change::Kind::Overflow || change.root >= sourceRoots_.size()) continue;
    const std::size_t root = sourceRoots_[change.root];
    if (!roots_[root].live) continue;
    if (change.kind == Change::Kind::LimitReached) {
      TellLimit(roots_[root], change);
      continue;
    }
    Pending item{root, change.folder, change.name, change.kind == Change::Kind::NewFolder};
    const auto [at, added] = pendingAt.emplace(KeyOf(item), pending.size());
    if (added) pending.push_back(std::move(item));
    Pending& merged = pending[at->second];
    merged.attempts = 0;
    if (change.kind == Change::Kind::Written) merged.written = true;
  }
  if (overflow) return RescanAfterOverflow();
  TreatPages(pending);
}

void Watcher::TreatPages(std::vector<Pending>& pending) {
  for (Pending& item : pending) {
    if (!outer_.active) break;
    if (item.newFolder) {
      ScanNewFolder(item);
    } else if (!Treat(item) && ++item.attempts < BusyAttempts) {
      busy_.push_back(std::move(item));
    }
  }
}

// Blocks until the next change; no longer than the stop may wait, and, with pages waiting
// for a writer, no longer than the next try of the earliest.
std::chrono::milliseconds Watcher::NextWait() const {
  std::chrono::milliseconds wait = StopCheckInterval;
  for (const Pending& item : busy_) {
    wait = std::min(wait, FirstBusyWait * (1 << (item.attempts - 1)));
  }
  return wait;
}

void Watcher::TellLimit(const Root& root, const Change& change) {
  std::string path = root.folder->Path();
  for (const std::string& name : change.folder) path += name + "/";
  Tell(outer_.sink, ScanEvent::WatchLimitReached, Shown(path + change.name));
}

void Watcher::RescanAfterOverflow() {
  for (const Root& root : roots_) {
    if (root.live) Tell(outer_.sink, ScanEvent::WatchOverflow, Shown(root.path));
  }
  ScanRoots(nullptr);
}

bool Watcher::Treat(const Pending& page) {
  if (!IsWebPageFile(outer_.fileSystem.Rules(), page.name)) return true;
  std::unique_ptr<fs::Folder> held;
  fs::Folder* folder = Reach(roots_[page.root], page.folder, held);
  if (folder == nullptr) return true;
  const std::string path = folder->Path() + page.name;
  if (!page.written) {
    const std::optional<fs::FileInfo> info = folder->Query(page.name);
    if (!info || sink_.IsOwnRepair(path, info->identity)) return true;
  }
  sink_.ShowScanning(path);
  const PageTest test = TestPage(inner_, scratch_, *folder, page.name);
  if (test.finding == PageTest::Finding::Unreadable) {
    Tell(outer_.sink, ScanEvent::PageNotRead, path, test.error);
    return true;
  }
  if (test.finding != PageTest::Finding::Infected) return true;
  PageOutcome outcome = TreatInfectedPage(inner_, scratch_, *folder, page.name);
  outcome.path = path;
  return sink_.Accept(outcome);
}

// Pages written into a new folder before the watch reached it are found by its scan.
void Watcher::ScanNewFolder(const Pending& item) {
  std::unique_ptr<fs::Folder> held;
  fs::Folder* parent = Reach(roots_[item.root], item.folder, held);
  if (parent == nullptr) return;
  std::unique_ptr<fs::Folder> folder = parent->OpenFolder(item.name);
  // Gone again, or a link put in its place: nothing to scan.
  if (folder) ScanOpenFolder(inner_, std::move(folder), stay_);
}

// The folder the names lead to from the watched folder's own handle, one level at a time
// through no link, held in held unless it is the watched folder; null when they lead nowhere
// now.
fs::Folder* Watcher::Reach(const Root& root, const std::vector<std::string>& names,
                           std::unique_ptr<fs::Folder>& held) {
  fs::Folder* at = root.folder.get();
  for (const std::string& name : names) {
    held = at->OpenFolder(name);
    if (!held) return nullptr;
    at = held.get();
  }
  return at;
}

}  // namespace

WatchEnd ScanAndWatch(const ScanContext& context, const std::vector<std::string>& folders,
                      watch::SourceChoice choice, StayOnFileSystem stay) {
  try {
    return Watcher(context, stay).Run(folders, choice);
  } catch (...) {
    // Only memory can fail here; the watch ends as if stopped.
    return {WatchEnd::Reason::Stopped, 0};
  }
}

}  // namespace pagescour
