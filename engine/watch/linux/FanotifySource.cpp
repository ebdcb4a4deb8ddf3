#include "engine/watch/linux/FanotifySource.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/watch/linux/EventBuffer.h"
#include "platform/linux/Descriptor.h"

namespace pagescour::watch {
namespace {

using fs::Descriptor;

constexpr std::uint64_t Events = FAN_CLOSE_WRITE | FAN_MOVED_TO | FAN_CREATE | FAN_ONDIR;

// Folders placed so far; past this many the cache starts again rather than grow.
constexpr std::size_t KnownFolderLimit = 65536;

// Folders outside the watched ones whose entries the kernel is told to keep to itself: each
// holds its inode in memory, so past this many they are all dropped and marked anew as their
// events come.
constexpr std::size_t IgnoredFolderLimit = 8192;

// What an open descriptor is now reached by.
std::optional<std::string> PathOf(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string path(4096, '\0');
  const ssize_t length = ::readlink(self.c_str(), path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) == path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

std::string FsidBytes(int fd) {
  struct statfs status {};
  if (::fstatfs(fd, &status) != 0) return {};
  return std::string(reinterpret_cast<const char*>(&status.f_fsid), sizeof status.f_fsid);
}

// The names of path below folder, or none when it does not lie beneath it.
std::optional<std::vector<std::string>> NamesBelow(const std::string& folder,
                                                   const std::string& path) {
  if (path == folder) return std::vector<std::string>{};
  const std::string prefix = folder == "/" ? folder : folder + "/";
  if (!path.starts_with(prefix)) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t at = prefix.size(); at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

struct Root {
  Descriptor fd;
  std::string path;  // as the system resolved it when the watch began
  std::string fsid;
};

// A folder an event came from: which watched folder holds it and the names down to it.
struct Place {
  std::size_t root = 0;
  std::vector<std::string> names;
};

class FanotifySource final : public ChangeSource {
 public:
  FanotifySource(Descriptor fanotify, std::vector<Root> roots)
      : fanotify_(std::move(fanotify)), roots_(std::move(roots)) {}

  fs::Result Wait(std::vector<Change>& changes, std::chrono::milliseconds timeout) override {
    return events_.Wait(fanotify_.Get(), timeout, [&](const char* data, std::size_t size) {
      TakeEvents(data, size, changes);
    });
  }

 private:
  // Records follow one another unaligned (a name's length sets the next one's place): each
  // part is copied out before it is read.
  void TakeEvents(const char* data, std::size_t size, std::vector<Change>& changes) {
    for (std::size_t at = 0; at + sizeof(fanotify_event_metadata) <= size;) {
      fanotify_event_metadata event;
      std::memcpy(&event, data + at, sizeof event);
      if (event.event_len < sizeof event || at + event.event_len > size) return;
      if (event.fd >= 0) ::close(event.fd);
      if ((event.mask & FAN_Q_OVERFLOW) != 0) {
        changes.push_back({Change::Kind::Overflow, 0, {}, {}});
        // The move of a folder in among the watched ones may be among the events lost.
        Forget();
      } else {
        Take(event, data + at + event.metadata_len, data + at + event.event_len, changes);
      }
      at += event.event_len;
    }
  }

  void Take(const fanotify_event_metadata& event, const char* at, const char* end,
            std::vector<Change>& changes) {
    while (at + sizeof(fanotify_event_info_fid) + sizeof(file_handle) <= end) {
      fanotify_event_info_fid info;
      std::memcpy(&info, at, sizeof info);
      if (info.hdr.len == 0 || at + info.hdr.len > end) return;
      if (info.hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME) {
        TakeNamed(event, info, at + sizeof info, at + info.hdr.len, changes);
      }
      at += info.hdr.len;
    }
  }

  // handle: the folder's file handle, then the entry's name, ending in a zero byte.
  void TakeNamed(const fanotify_event_metadata& event, const fanotify_event_info_fid& info,
                 const char* handle, const char* end, std::vector<Change>& changes) {
    file_handle header;
    std::memcpy(&header, handle, sizeof header);
    const char* name = handle + sizeof header + header.handle_bytes;
    if (name >= end) return;
    const std::string entry(name, strnlen(name, static_cast<std::size_t>(end - name)));
    const bool folder = (event.mask & FAN_ONDIR) != 0;
    // A folder renamed anywhere moves every folder beneath it: what was placed may be wrong.
    const bool folderMoved = folder && (event.mask & FAN_MOVED_TO) != 0;
    if (folderMoved) known_.clear();
    const std::optional<Place> place =
        Locate(info, std::string(handle, sizeof header + header.handle_bytes));
    // Moved in among the watched ones, it or a folder beneath it may have been ignored where
    // it was; moved elsewhere, what was ignored stays outside.
    if (folderMoved && place) Forget();
    if (!place) return;
    Change::Kind kind = Change::Kind::Arrived;
    if (folder) {
      kind = Change::Kind::NewFolder;
    } else if ((event.mask & FAN_CLOSE_WRITE) != 0) {
      kind = Change::Kind::Written;
    }
    changes.push_back({kind, place->root, place->names, entry});
  }

  // Where the folder of the handle (a file_handle and its bytes) lies among the watched ones;
  // none outside them. Remembered, so that the events of a busy folder elsewhere on the file
  // system cost a lookup each.
  std::optional<Place> Locate(const fanotify_event_info_fid& info, const std::string& handle) {
    const std::string fsid(reinterpret_cast<const char*>(&info.fsid), sizeof info.fsid);
    std::string key = fsid + handle;
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    std::optional<Place> place;
    for (std::size_t root = 0; root < roots_.size() && !place; ++root) {
      if (roots_[root].fsid == fsid) place = PlaceIn(root, handle);
    }
    if (known_.size() >= KnownFolderLimit) known_.clear();
    if (!place) Ignore(fsid, handle);
    known_.emplace(std::move(key), place);
    return place;
  }

  // A mark on a file system reports every folder of it, and the watch would wake for each
  // build or log elsewhere: a folder found outside the watched ones gets an ignore mark, so
  // that the kernel drops its entries' events (a new folder beneath it is found in its turn).
  // Kernels before 6.0 have no such mark: the events are then dropped here, one by one.
  void Ignore(const std::string& fsid, std::string handle) {
    if (!ignoring_) return;
    if (ignored_ >= IgnoredFolderLimit) Forget();
    for (const Root& root : roots_) {
      if (root.fsid != fsid) continue;
      // An ignore mark is placed by an open folder, not by a path-only one.
      const Descriptor folder(::open_by_handle_at(root.fd.Get(),
                                                  reinterpret_cast<file_handle*>(handle.data()),
                                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!folder.Valid()) return;
      if (::fanotify_mark(fanotify_.Get(),
                          FAN_MARK_ADD | FAN_MARK_IGNORE | FAN_MARK_IGNORED_SURV_MODIFY,
                          Events | FAN_EVENT_ON_CHILD, folder.Get(), nullptr) == 0) {
        ++ignored_;
      } else if (errno == EINVAL) {
        ignoring_ = false;
      }
      return;
    }
  }

  // Drops what was learnt of folders, their ignore marks with it.
  void Forget() {
    known_.clear();
    if (ignored_ == 0) return;
    ::fanotify_mark(fanotify_.Get(), FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
    ignored_ = 0;
  }

  std::optional<Place> PlaceIn(std::size_t root, std::string handle) {
    const Descriptor folder(::open_by_handle_at(roots_[root].fd.Get(),
                                                reinterpret_cast<file_handle*>(handle.data()),
                                                O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return std::nullopt;
    const std::optional<std::string> path = PathOf(folder.Get());
    if (!path) return std::nullopt;
    std::optional<std::vector<std::string>> names = NamesBelow(roots_[root].path, *path);
    if (!names) return std::nullopt;
    return Place{root, std::move(*names)};
  }

  Descriptor fanotify_;
  std::vector<Root> roots_;
  std::unordered_map<std::string, std::optional<Place>> known_;
  bool ignoring_ = true;     // false once the kernel refused an ignore mark
  std::size_t ignored_ = 0;  // ignore marks placed
  EventBuffer events_;
};

}  // namespace

std::unique_ptr<ChangeSource> OpenFanotifySource(const std::vector<std::string>& folders) {
  Descriptor fanotify(
      ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                      O_RDONLY | O_LARGEFILE | O_CLOEXEC));
  if (!fanotify.Valid()) return nullptr;
  std::vector<Root> roots;
  for (const std::string& folder : folders) {
    Root root{Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}, {}};
    if (!root.fd.Valid()) return nullptr;
    const std::optional<std::string> path = PathOf(root.fd.Get());
    root.fsid = FsidBytes(root.fd.Get());
    if (!path || root.fsid.empty()) return nullptr;
    root.path = *path;
    // Marking a file system twice changes nothing.
    if (::fanotify_mark(fanotify.Get(), FAN_MARK_ADD | FAN_MARK_FILESYSTEM, Events, root.fd.Get(),
                        nullptr) != 0) {
      return nullptr;
    }
    roots.push_back(std::move(root));
  }
  return std::make_unique<FanotifySource>(std::move(fanotify), std::move(roots));
}

}  // namespace pagescour::watch
