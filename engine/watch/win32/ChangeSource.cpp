#include "engine/watch/ChangeSource.h"

#include "platform/win32/WindowsHeaders.h"

namespace pagescour::watch {

// Not built yet on this system: the watch is refused with the system's own word for it.
std::unique_ptr<ChangeSource> OpenChangeSource(const std::vector<std::string>& /*folders*/,
                                               SourceChoice /*choice*/,
                                               std::vector<Change>& /*changes*/,
                                               fs::ErrorNumber& error) {
  error = ERROR_NOT_SUPPORTED;
  return nullptr;
}

}  // namespace pagescour::watch
