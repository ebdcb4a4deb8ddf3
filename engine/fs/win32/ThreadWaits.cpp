// A thread's waits on Windows. The system counts no waits of a thread cheaply, but it keeps
// the time the thread spent on a processor: whatever time passed beyond that between two calls
// of the same thread, the thread spent off the processor, waiting (for the disk, most often,
// when it read). A call counts one wait when the thread spent most of the time since its last
// call off the processor. A read from the cache keeps its thread on the processor; one that
// goes to the disk does not.
#include "engine/fs/ThreadWaits.h"

#include <intrin.h>

#include <optional>

#include "platform/win32/WindowsHeaders.h"

namespace pagescour::fs {
namespace {

// Two clocks of one unit: time passed, and time the thread spent on a processor.
struct Clocks {
  std::uint64_t passed = 0;
  std::uint64_t onProcessor = 0;
  // Time off the processor shorter than this is not a wait: a clock that ticks coarsely
  // would show one for nothing.
  std::uint64_t shortestWait = 0;
};

// Windows counts a thread's processor time in cycles of the time-stamp counter, which the
// processor reads as well.
std::optional<Clocks> CycleClocks() {
  ULONG64 cycles = 0;
  if (!::QueryThreadCycleTime(::GetCurrentThread(), &cycles)) return std::nullopt;
  return Clocks{__rdtsc(), cycles, 0};
}

// Where the system keeps no cycle count (Wine), the processor time it gives in 100 ns units,
// which it may only update at each clock tick, against the performance counter.
std::optional<Clocks> TickClocks() {
  FILETIME created{}, exited{}, kernel{}, user{};
  LARGE_INTEGER counter{}, frequency{};
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user) ||
      !::QueryPerformanceCounter(&counter) || !::QueryPerformanceFrequency(&frequency) ||
      frequency.QuadPart <= 0) {
    return std::nullopt;
  }
  const auto units = [](const FILETIME& time) {
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  };
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  constexpr std::uint64_t UnitsPerSecond = 10'000'000;
  const std::uint64_t passed =
      ticks / perSecond * UnitsPerSecond + ticks % perSecond * UnitsPerSecond / perSecond;
  constexpr std::uint64_t HalfAMillisecond = UnitsPerSecond / 2000;
  return Clocks{passed, units(kernel) + units(user), HalfAMillisecond};
}

std::optional<Clocks> Now() {
  static const bool countsCycles = CycleClocks().has_value();
  return countsCycles ? CycleClocks() : TickClocks();
}

struct ThisThread {
  std::optional<Clocks> last;
  std::uint64_t waits = 0;
};
thread_local ThisThread thisThread;

}  // namespace

std::uint64_t ThreadWaits() {
  const std::optional<Clocks> now = Now();
  if (!now) return 0;
  if (const std::optional<Clocks>& last = thisThread.last; last) {
    const std::uint64_t passed = now->passed - last->passed;
    const std::uint64_t onProcessor = now->onProcessor - last->onProcessor;
    const std::uint64_t offProcessor = passed > onProcessor ? passed - onProcessor : 0;
    if (offProcessor > onProcessor && offProcessor >= now->shortestWait) ++thisThread.waits;
  }
  thisThread.last = now;
  return thisThread.waits;
}

}  // namespace pagescour::fs
