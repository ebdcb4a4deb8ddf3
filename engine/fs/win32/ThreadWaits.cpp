// Windows keeps a thread's context switches only in its performance counters, too dear to ask
// for at every read: no wait is ever seen, and pages are read by the threads that test them.
#include "engine/fs/ThreadWaits.h"

namespace pagescour::fs {

std::uint64_t ThreadWaits() { return 0; }

}  // namespace pagescour::fs
