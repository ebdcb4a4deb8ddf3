/*
 * Picks the Linux source of folder changes: fanotify if the caller wants the best and it opens,
 * otherwise inotify.
 */
#include "engine/watch/ChangeSource.h"

#include "engine/watch/linux/FanotifySource.h"
#include "engine/watch/linux/InotifySource.h"

namespace pagescour::watch {

fs::Opened<ChangeSource> OpenChangeSource(const std::vector<std::string>& folders,
                                          SourceChoice choice, std::vector<Change>& changes) {
  if (choice == SourceChoice::Best) {
    // Null from any failed setup step falls through to inotify.
    if (std::unique_ptr<ChangeSource> source = OpenFanotifySource(folders)) return source;
  }
  return OpenInotifySource(folders, changes);
}

}  // namespace pagescour::watch
