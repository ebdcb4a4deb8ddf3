#include "engine/watch/ChangeSource.h"

#include <cerrno>

#include "engine/watch/linux/FanotifySource.h"
#include "engine/watch/linux/InotifySource.h"

namespace pagescour::watch {

std::unique_ptr<ChangeSource> OpenChangeSource(const std::vector<std::string>& folders,
                                               SourceChoice choice, std::vector<Change>& changes,
                                               fs::ErrorNumber& error) {
  if (choice == SourceChoice::Best) {
    if (std::unique_ptr<ChangeSource> source = OpenFanotifySource(folders)) return source;
  }
  errno = 0;
  std::unique_ptr<ChangeSource> source = OpenInotifySource(folders, changes);
  if (!source) error = static_cast<fs::ErrorNumber>(errno);
  return source;
}

}  // namespace pagescour::watch
