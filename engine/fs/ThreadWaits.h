#pragma once

#include <cstdint>

namespace pagescour::fs {

// How many times the calling thread has given up the processor to wait (for the disk, most
// often, while it reads) since it started. Only its growth means something: a read across
// which it grew waited for the storage. 0 for ever where the system does not count (then
// nothing is ever seen to wait).
std::uint64_t ThreadWaits();

}  // namespace pagescour::fs
