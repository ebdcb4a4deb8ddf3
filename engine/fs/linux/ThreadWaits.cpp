// A thread's waits on Linux: its voluntary context switches, which a read that goes to the
// disk makes and a read from the page cache does not.
#include "engine/fs/ThreadWaits.h"

#include <sys/resource.h>

namespace pagescour::fs {

std::uint64_t ThreadWaits() {
  struct rusage usage {};
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_nvcsw);
}

}  // namespace pagescour::fs
