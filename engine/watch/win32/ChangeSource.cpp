// The watch on Windows: ReadDirectoryChangesW over each watched folder's subtree, completing on
// one port. The system tells of writes as they happen, not of the writer's close: an entry
// it names is handed on once it can be opened without sharing writing, which fails for as
// long as a writer holds it open.
#include "engine/watch/ChangeSource.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/fs/WideText.h"
#include "engine/fs/win32/SystemPaths.h"
#include "engine/watch/win32/FolderChanges.h"

namespace pagescour::watch {
namespace {

using Clock = std::chrono::steady_clock;
using win32::FolderChanges;
using win32::FolderRecord;
using win32::KernelHandle;

// A page held open for writing is tried again after waits that double from the first up to
// the last, for as long as it is held: the system tells nothing when the writer closes it.
constexpr std::chrono::milliseconds FirstOpenWait{2};
constexpr std::chrono::milliseconds LastOpenWait{1000};
// Completions taken in one wait, so that a writer who never pauses still lets them be acted on.
constexpr int CompletionsPerWait = 64;

// An entry the system named, waiting until it can be opened.
struct Named {
  std::size_t root = 0;
  std::wstring relative;  // from the watched folder, '\'-separated
  bool written = false;   // written to, not only created or renamed in
  bool arrived = false;   // created, renamed or moved in
  Clock::time_point due;
  std::chrono::milliseconds wait{0};
};

// The entry's names from the watched folder, in the engine's text.
void SplitNames(const std::wstring& relative, Change& change) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= relative.size();) {
    const std::size_t end = std::min(relative.find(L'\\', at), relative.size());
    const std::wstring_view part(relative.data() + at, end - at);
    if (!part.empty()) names.push_back(fs::Utf8FromWide(std::u16string(part.begin(), part.end())));
    at = end + 1;
  }
  if (names.empty()) return;
  change.name = std::move(names.back());
  names.pop_back();
  change.folder = std::move(names);
}

class Win32ChangeSource final : public ChangeSource {
 public:
  explicit Win32ChangeSource(KernelHandle port) : port_(std::move(port)) {}

  // Starts watching a folder; false when the system refused (its reason in GetLastError()).
  bool Add(std::wstring system) {
    folders_.push_back(std::make_unique<FolderChanges>(std::move(system), port_.Get(),
                                                       static_cast<ULONG_PTR>(folders_.size())));
    return folders_.back()->Valid();
  }

  fs::Result Wait(std::vector<Change>& changes, std::chrono::milliseconds timeout) override {
    const std::size_t before = changes.size();
    OpenDue(changes);
    if (changes.size() > before) timeout = std::chrono::milliseconds{0};
    for (int taken = 0; taken < CompletionsPerWait; ++taken) {
      DWORD bytes = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* overlapped = nullptr;
      const BOOL completed = ::GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped,
                                                         WaitFor(taken == 0 ? timeout : Zero));
      if (overlapped == nullptr) {
        const DWORD error = ::GetLastError();
        if (error == WAIT_TIMEOUT) break;
        return fs::Result::Failed(error);
      }
      if (key >= folders_.size() || !folders_[key]->Owns(overlapped)) continue;
      if (const fs::Result going = Completed(key, completed != FALSE, bytes, changes); !going) {
        return going;
      }
    }
    OpenDue(changes);
    return fs::Result::Done();
  }

 private:
  static constexpr std::chrono::milliseconds Zero{0};

  // Waits no longer than the caller allows, nor past the next try of a held page.
  DWORD WaitFor(std::chrono::milliseconds timeout) const {
    const Clock::time_point now = Clock::now();
    for (const auto& [relative, named] : named_) {
      const auto until =
          std::chrono::ceil<std::chrono::milliseconds>(std::max(named.due, now) - now);
      timeout = std::min(timeout, until);
    }
    return static_cast<DWORD>(std::max(timeout, Zero).count());
  }

  // One completion of folder key's read; a failure when the watch cannot go on.
  fs::Result Completed(std::size_t key, bool succeeded, DWORD bytes, std::vector<Change>& changes) {
    FolderChanges& folder = *folders_[key];
    if (!succeeded) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_NOTIFY_ENUM_DIR) return Lost(folder, error);
      changes.push_back({Change::Kind::Overflow, key, {}, {}});
      const fs::Result rearmed = folder.Rearm();
      return rearmed ? rearmed : Lost(folder, rearmed.error);
    }
    // An empty read: the system had more to say than the buffer held.
    if (bytes == 0) changes.push_back({Change::Kind::Overflow, key, {}, {}});
    std::vector<FolderRecord> records;
    const fs::Result armed = folder.Take(bytes, records);
    for (FolderRecord& record : records) Name(key, record);
    return armed ? armed : Lost(folder, armed.error);
  }

  // A folder whose reads stopped: gone (the watch tells that from its path), or a failure
  // the watch ends on.
  static fs::Result Lost(const FolderChanges& folder, DWORD error) {
    const DWORD attributes =
        ::GetFileAttributesW(fs::win32::WithoutFinalSeparator(folder.System()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return fs::Result::Done();
    }
    return fs::Result::Failed(error);
  }

  void Name(std::size_t key, FolderRecord& record) {
    const bool written = record.action == FILE_ACTION_MODIFIED;
    const bool arrived =
        record.action == FILE_ACTION_ADDED || record.action == FILE_ACTION_RENAMED_NEW_NAME;
    if ((!written && !arrived) || record.name.empty()) return;
    const std::pair<std::size_t, std::wstring> at{key, record.name};
    auto [entry, added] = named_.try_emplace(at, Named{key, std::move(record.name)});
    Named& named = entry->second;
    named.written = named.written || written;
    named.arrived = named.arrived || arrived;
    // A new write starts the waits again.
    named.due = Clock::now();
    named.wait = FirstOpenWait;
  }

  // Hands on every named entry due that can be opened now.
  void OpenDue(std::vector<Change>& changes) {
    const Clock::time_point now = Clock::now();
    for (auto entry = named_.begin(); entry != named_.end();) {
      Named& named = entry->second;
      if (named.due > now || Held(named, now)) {
        ++entry;
        continue;
      }
      HandOn(named, changes);
      entry = named_.erase(entry);
    }
  }

  // Whether a writer holds the entry open still; it is tried again later then.
  bool Held(Named& named, Clock::time_point now) const {
    const std::wstring path = folders_[named.root]->System() + named.relative;
    // Reading without sharing writing conflicts with any handle open for writing; a link is
    // opened as itself, never followed.
    fs::win32::FileHandle probe(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (probe.Valid() || ::GetLastError() != ERROR_SHARING_VIOLATION) return false;
    named.due = now + named.wait;
    named.wait = std::min(named.wait * 2, LastOpenWait);
    return true;
  }

  // A folder created or moved in is scanned whole; a page, tested. Whatever is gone again
  // or cannot be told apart is handed on for the watch to find so.
  void HandOn(const Named& named, std::vector<Change>& changes) const {
    const std::wstring path = folders_[named.root]->System() + named.relative;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (attributes == INVALID_FILE_ATTRIBUTES && fs::IsNoSuchEntry(::GetLastError())) return;
    // A folder's own writes are its entries', each named on its own.
    if (folder && !named.arrived) return;
    Change change{Change::Kind::Arrived, named.root, {}, {}};
    if (folder) {
      change.kind = Change::Kind::NewFolder;
    } else if (named.written) {
      change.kind = Change::Kind::Written;
    }
    SplitNames(named.relative, change);
    if (!change.name.empty()) changes.push_back(std::move(change));
  }

  // Declared first, so that the folders' reads are over before it closes.
  KernelHandle port_;
  std::vector<std::unique_ptr<FolderChanges>> folders_;
  std::map<std::pair<std::size_t, std::wstring>, Named> named_;
};

}  // namespace

fs::Opened<ChangeSource> OpenChangeSource(const std::vector<std::string>& folders,
                                          SourceChoice /*choice*/,
                                          std::vector<Change>& /*changes*/) {
  KernelHandle port(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!port.Valid()) return fs::Opened<ChangeSource>::FailedNow();
  auto source = std::make_unique<Win32ChangeSource>(std::move(port));
  for (const std::string& folder : folders) {
    std::optional<std::wstring> system = fs::win32::LongPath(folder);
    if (!system) return fs::Opened<ChangeSource>::Failed(ERROR_INVALID_NAME);
    if (system->empty() || system->back() != L'\\') system->push_back(L'\\');
    if (!source->Add(std::move(*system))) return fs::Opened<ChangeSource>::FailedNow();
  }
  return source;
}

}  // namespace pagescour::watch
