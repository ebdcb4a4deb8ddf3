#include "engine/Watch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/Infection.h"
#include "engine/PageTreatment.h"
#include "engine/RepairPool.h"
#include "engine/Scratch.h"
#include "engine/WatchSink.h"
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

// Repairs run beside the watch, as beside the scan's walk, so that the flushes of one page do
// not hold back the pages written after it: the file system commits those under way together.
constexpr std::size_t RepairThreads = 8;
// How often the watch looks at the repairs under way, while there are some, between its waits
// for changes.
constexpr std::chrono::milliseconds RepairCheckInterval{1};

// What makes two changes one: the same entry, as a page or as a new folder.
std::string KeyOf(const Pending& item) {
  std::string key = std::to_string(item.root) + (item.newFolder ? "+" : "-");
  for (const std::string& name : item.folder) key += '/' + name;
  return key + '/' + item.name;
}

// A page under repair on the pool, and what changed on it meanwhile: that waits until the
// repair is told, so that the rename the repair ends with is known for the watch's own.
struct Repairing {
  Pending page;
  std::string path;
  std::unique_ptr<PendingRepair> repair;
  std::optional<Pending> after;
};

class Watcher {
 public:
  Watcher(const ScanContext& context, StayOnFileSystem stay)
      : outer_(context),
        options_(context.options),
        sink_(context),
        inner_(options_, context.fileSystem, context.active, walkCounts_, sink_),
        stay_(stay),
        pool_(inner_, RepairThreads) {
    options_.walkedFolders = nullptr;
  }

  WatchEnd Run(const std::vector<std::string>& folders, watch::SourceChoice choice);

 private:
  struct Root {
    std::string path;
    std::shared_ptr<fs::Folder> folder;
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
  bool Repair(const Pending& page, std::shared_ptr<fs::Folder> folder, const std::string& path);
  void Collect();
  void Drain();
  std::chrono::milliseconds NextWait() const;
  void ScanNewFolder(const Pending& item);
  std::shared_ptr<fs::Folder> Reach(const Root& root, const std::vector<std::string>& names);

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
  std::chrono::steady_clock::time_point nextRootCheck_;
  std::unordered_map<std::string, Repairing> repairing_;  // by KeyOf
  // Declared last: it finishes the repairs under way before anything they use goes.
  RepairPool pool_;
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
  // Watching before the scan: a page written while it runs is not missed.
  fs::Opened<watch::ChangeSource> source = std::unique_ptr<watch::ChangeSource>();
  if (!watched.empty()) source = watch::OpenChangeSource(watched, choice, changes);
  // What the source had to say at its start (a watch limit reached) comes before the scan.
  Act(changes);
  changes.clear();
  WalkedFolders walked;
  ScanRoots(&walked);
  if (watched.empty()) return {WatchEnd::Reason::NoFolderLeft, 0};
  if (!source) return {WatchEnd::Reason::NotWatched, source.Error()};
  if (outer_.active) TellWatchStarted(outer_.sink, watched);
  while (outer_.active) {
    Act(changes);
    changes.clear();
    if (LiveRoots() == 0) return {WatchEnd::Reason::NoFolderLeft, 0};
    if (!outer_.active) break;
    if (const fs::Result waited = source->Wait(changes, NextWait()); !waited) {
      Drain();
      return {WatchEnd::Reason::NotWatched, waited.error};
    }
    Collect();
    CheckRoots();
  }
  // The pages under repair are finished and told.
  Drain();
  return {WatchEnd::Reason::Stopped, 0};
}

void Watcher::OpenRoots(const std::vector<std::string>& folders) {
  for (const std::string& path : folders) {
    Root root{path, outer_.fileSystem.OpenFolder(path).Take(), {}, false};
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
// nowhere, what the watch holds open is no longer what it was asked to watch. Looked at no
// more often than a stop is: the system may wake the watch for changes elsewhere many times
// a second.
void Watcher::CheckRoots() {
  const auto checkedAt = std::chrono::steady_clock::now();
  if (checkedAt < nextRootCheck_) return;
  nextRootCheck_ = checkedAt + StopCheckInterval;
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
  if (!repairing_.empty()) wait = RepairCheckInterval;
  for (const Pending& item : busy_) {
    // Changed while it was repaired: at once.
    if (item.attempts == 0) return std::chrono::milliseconds{0};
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
  // The scan would meet the pages under repair.
  Drain();
  for (const Root& root : roots_) {
    if (root.live) Tell(outer_.sink, ScanEvent::WatchOverflow, Shown(root.path));
  }
  ScanRoots(nullptr);
}

bool Watcher::Treat(const Pending& page) {
  if (!IsWebPageFile(outer_.fileSystem.Rules(), page.name)) return true;
  if (const auto repairing = repairing_.find(KeyOf(page)); repairing != repairing_.end()) {
    std::optional<Pending>& after = repairing->second.after;
    if (!after) after = page;
    after->written = after->written || page.written;
    after->attempts = 0;
    return true;
  }
  const std::shared_ptr<fs::Folder> folder = Reach(roots_[page.root], page.folder);
  if (!folder) return true;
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
  return Repair(page, folder, path);
}

// A dry run's finding is told at once; a repair is handed to the pool.
bool Watcher::Repair(const Pending& page, std::shared_ptr<fs::Folder> folder,
                     const std::string& path) {
  if (options_.dryRun) {
    PageOutcome outcome = TreatInfectedPage(inner_, scratch_, *folder, page.name);
    outcome.path = path;
    return sink_.Accept(outcome);
  }
  const BackupFirst backup = options_.BackupWanted() ? BackupFirst::Yes : BackupFirst::No;
  auto repair = std::make_unique<PendingRepair>(std::move(folder), page.name, backup);
  PendingRepair& submitted = *repair;
  repairing_.emplace(KeyOf(page), Repairing{page, path, std::move(repair), std::nullopt});
  pool_.Submit(submitted);
  return true;
}

// Tells the repairs that are done. One that found a writer still at the page is tried again
// as the others are; what changed on a page meanwhile is acted on now.
void Watcher::Collect() {
  for (auto at = repairing_.begin(); at != repairing_.end();) {
    Repairing& entry = at->second;
    if (!entry.repair->Done()) {
      ++at;
      continue;
    }
    PageOutcome outcome = std::move(entry.repair->Outcome());
    outcome.path = entry.path;
    if (!sink_.Accept(outcome) && ++entry.page.attempts < BusyAttempts) {
      if (entry.after) entry.page.written = entry.page.written || entry.after->written;
      busy_.push_back(std::move(entry.page));
    } else if (entry.after) {
      // A page that arrived (created, say) and was repaired before its writer's close was
      // read: that close is of the write the repair already cleaned, unless the page has
      // changed since the repair left it, which the check of its own repair tells.
      if (!entry.page.written) entry.after->written = false;
      busy_.push_back(std::move(*entry.after));
    }
    at = repairing_.erase(at);
  }
}

void Watcher::Drain() {
  for (const auto& [key, entry] : repairing_) pool_.WaitFor(*entry.repair);
  Collect();
}

// Pages written into a new folder before the watch reached it are found by its scan.
void Watcher::ScanNewFolder(const Pending& item) {
  const std::shared_ptr<fs::Folder> parent = Reach(roots_[item.root], item.folder);
  if (!parent) return;
  // The scan would meet a page under repair, should the folder have been moved from within.
  Drain();
  std::unique_ptr<fs::Folder> folder = parent->OpenFolder(item.name);
  // Gone again, or a link put in its place: nothing to scan.
  if (folder) ScanOpenFolder(inner_, std::move(folder), stay_);
}

// The folder the names lead to from the watched folder's own handle, one level at a time
// through no link; null when they lead nowhere now.
std::shared_ptr<fs::Folder> Watcher::Reach(const Root& root,
                                           const std::vector<std::string>& names) {
  std::shared_ptr<fs::Folder> at = root.folder;
  for (const std::string& name : names) {
    at = at->OpenFolder(name).Take();
    if (!at) return nullptr;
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
