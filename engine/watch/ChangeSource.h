#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/Result.h"

namespace pagescour::watch {

// One thing the system said happened beneath a watched folder. Names only guide: whoever acts
// on a change reaches its entry from the watched folder's own handle, one name at a time.
struct Change {
  enum class Kind {
    Written,       // a page was closed after writing: test it
    Arrived,       // a page was renamed, moved or linked in: test it, unless it is our own
    NewFolder,     // a folder was created or moved in: scan it whole
    Overflow,      // the system dropped events: rescan every watched folder
    LimitReached,  // the system allows no more watches; what has one is still watched
  };
  Kind kind = Kind::Written;
  std::size_t root = 0;  // which watched folder, as given
  // The names from the watched folder down to the folder holding the entry.
  std::vector<std::string> folder;
  std::string name;  // the entry: a page or a new folder (LimitReached: the folder not watched)
};

// The system's events for a set of watched folders, in the order it gave them.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Waits until the system reports changes, or until timeout has passed, and appends every
  // change reported so far; fails, with the system's reason, when the source has failed for
  // good.
  virtual fs::Result Wait(std::vector<Change>& changes, std::chrono::milliseconds timeout) = 0;
};

// Which of the system's ways of watching may be used.
enum class SourceChoice {
  Best,       // the system's cheapest one this process is allowed to use
  PerFolder,  // one watch per folder, the way that needs no privilege (the bench)
};

// A source watching the folders (absolute paths) and everything beneath them; a failure, with
// its reason, when the system offers none this process may use. Changes the source has to say
// at its start (a watch limit reached) are appended to changes.
fs::Opened<ChangeSource> OpenChangeSource(const std::vector<std::string>& folders,
                                          SourceChoice choice, std::vector<Change>& changes);

}  // namespace pagescour::watch
