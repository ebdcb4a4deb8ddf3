#include "engine/watch/linux/InotifySource.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <utility>

#include "engine/fs/linux/Beneath.h"
#include "engine/watch/linux/EventBuffer.h"
#include "platform/linux/Descriptor.h"

namespace pagescour::watch {
namespace {

using fs::Descriptor;

constexpr std::uint32_t FolderMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR | IN_EXCL_UNLINK;

// The names joined into a path relative to the watched folder.
std::string Joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "/") + name;
  return path;
}

// Opens the folder beneath a watched one by its names, through no link.
Descriptor OpenFolderBeneath(int root, const std::vector<std::string>& names) {
  return Descriptor(fs::OpenBeneath(root, Joined(names), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
}

// The names of the entries of the open folder that may be folders.
std::vector<std::string> SubfolderCandidates(int folder) {
  std::vector<std::string> names;
  DIR* listing = ::fdopendir(::dup(folder));
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

class InotifySource final : public ChangeSource {
 public:
  InotifySource(Descriptor inotify, std::vector<Descriptor> roots)
      : inotify_(std::move(inotify)), roots_(std::move(roots)) {}

  // Watches every folder of every tree (again: a folder watched already keeps its watch).
  void WatchAll(std::vector<Change>& changes) {
    for (std::size_t root = 0; root < roots_.size(); ++root) {
      if (roots_[root].Valid()) WatchTree(root, {}, changes);
    }
  }

  fs::Result Wait(std::vector<Change>& changes, std::chrono::milliseconds timeout) override {
    return events_.Wait(inotify_.Get(), timeout, [&](const char* data, std::size_t size) {
      TakeEvents(data, size, changes);
    });
  }

 private:
  struct Watched {
    std::size_t root = 0;
    std::vector<std::string> names;
  };

  // Watches the folder and every folder beneath it, each before it is listed, so that a folder
  // made meanwhile is either listed here or reported by its parent's watch.
  void WatchTree(std::size_t root, std::vector<std::string> top, std::vector<Change>& changes) {
    std::vector<std::vector<std::string>> pending{std::move(top)};
    while (!pending.empty()) {
      std::vector<std::string> names = std::move(pending.back());
      pending.pop_back();
      const Descriptor folder = OpenFolderBeneath(roots_[root].Get(), names);
      if (!folder.Valid()) continue;
      if (!AddWatch(folder.Get(), root, names, changes)) return;
      for (std::string& name : SubfolderCandidates(folder.Get())) {
        std::vector<std::string> child = names;
        child.push_back(std::move(name));
        pending.push_back(std::move(child));
      }
    }
  }

  // False once the system allows no more watches, told once.
  bool AddWatch(int folder, std::size_t root, const std::vector<std::string>& names,
                std::vector<Change>& changes) {
    // The open folder itself, whatever its path has become meanwhile.
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(inotify_.Get(), self.c_str(), FolderMask);
    if (watch >= 0) {
      watched_[watch] = Watched{root, names};
      return true;
    }
    if (errno != ENOSPC) return true;
    if (!limitTold_) {
      limitTold_ = true;
      Change limit{Change::Kind::LimitReached, root, names, {}};
      if (!limit.folder.empty()) {
        limit.name = limit.folder.back();
        limit.folder.pop_back();
      }
      changes.push_back(std::move(limit));
    }
    return false;
  }

  void TakeEvents(const char* data, std::size_t size, std::vector<Change>& changes) {
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(data + at);
      at += sizeof(inotify_event) + event->len;
      Take(*event, changes);
    }
  }

  void Take(const inotify_event& event, std::vector<Change>& changes) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      changes.push_back({Change::Kind::Overflow, 0, {}, {}});
      // Folders made while events were lost have no watch yet.
      WatchAll(changes);
      return;
    }
    const auto found = watched_.find(event.wd);
    if (found == watched_.end()) return;
    if ((event.mask & IN_IGNORED) != 0) {
      watched_.erase(found);
      return;
    }
    if (event.len == 0) return;
    const Watched place = found->second;
    Change change{KindOf(event.mask), place.root, place.names, event.name};
    if (change.kind == Change::Kind::NewFolder) {
      std::vector<std::string> names = place.names;
      names.push_back(event.name);
      WatchTree(place.root, std::move(names), changes);
    }
    changes.push_back(std::move(change));
  }

  static Change::Kind KindOf(std::uint32_t mask) {
    if ((mask & IN_ISDIR) != 0) return Change::Kind::NewFolder;
    return (mask & IN_CLOSE_WRITE) != 0 ? Change::Kind::Written : Change::Kind::Arrived;
  }

  Descriptor inotify_;
  std::vector<Descriptor> roots_;
  std::unordered_map<int, Watched> watched_;
  EventBuffer events_;
  bool limitTold_ = false;
};

}  // namespace

fs::Opened<ChangeSource> OpenInotifySource(const std::vector<std::string>& folders,
                                           std::vector<Change>& changes) {
  Descriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify.Valid()) return fs::Opened<ChangeSource>::FailedNow();
  std::vector<Descriptor> roots;
  for (const std::string& folder : folders) {
    roots.emplace_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  auto source = std::make_unique<InotifySource>(std::move(inotify), std::move(roots));
  source->WatchAll(changes);
  return source;
}

}  // namespace pagescour::watch
