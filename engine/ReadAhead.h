#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/FirstPiece.h"
#include "engine/Infection.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// Where testers wait for readers: a reader that ends an entry calls every tester waiting, and
// each looks whether its own entry is read. A mutex and a condition, not an atomic's own wait:
// that wait loses wake-ups in the C++ library the Windows build uses, which has no futex.
class FetchWaits {
 public:
  // A reader ended an entry (its ticket is already stored).
  void Ended();
  // Returns once readable() holds, looked at under the lock after every Ended.
  template <class Readable>
  void WaitUntil(Readable readable) {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, readable);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
};

// Where the read of one entry of the walk stands between a reader that starts it ahead and the
// thread that tests the entry. Each entry is settled once by its tester (Take), whether or not
// a reader got to it first; the place is then reused for a later entry, told apart by its
// index.
class PageFetch {
 public:
  // Reader: takes the entry of index to read it ahead; false when its tester came first.
  bool Begin(std::uint64_t index);
  // Reader: hands over the page read ahead, or null when it was not (the tester reads it).
  void End(std::uint64_t index, std::unique_ptr<fs::ReadableFile> page, FetchWaits& waits);
  // Tester: the page read ahead, waiting for a reader that is at it; null when no reader was,
  // and from now on none will be.
  std::unique_ptr<fs::ReadableFile> Take(std::uint64_t index, FetchWaits& waits);

 private:
  enum State : std::uint64_t { Reading = 1, Read = 2, Taken = 3 };
  // (index + 1) << 2 | state: a ticket of an earlier index means nobody touched this entry yet.
  static std::uint64_t Ticket(std::uint64_t index, State state) { return (index + 1) << 2 | state; }
  static bool Earlier(std::uint64_t ticket, std::uint64_t index) { return ticket >> 2 < index + 1; }

  std::atomic<std::uint64_t> ticket_{0};
  std::unique_ptr<fs::ReadableFile> page_;
};

// Opens pages and reads their first piece on threads of its own, ahead of the threads that
// test them, so that a tree that is not in the page cache is read with many reads in flight
// while only the scan's own threads search. Readers start only when a tester is seen waiting
// for the storage; each reader whose read waited starts one more while the readers fall behind
// (much of the window unread); a reader that finds nothing to read sleeps until the testers
// free a good part of the window, and one whose reads stop waiting (the cache serves them)
// parks. So on a warm tree none runs, and on a cold one the reads in flight grow until they
// keep the testers fed, up to MaxReaders.
class ReadAhead {
 public:
  // The entries of the walk, by index, as the scan that owns them shows them to readers.
  struct Entries {
    // Entries before it may be read.
    const std::atomic<std::uint64_t>& published;
    // Where the testers are: readers keep to the entries near it.
    const std::atomic<std::uint64_t>& claimed;
    std::function<PageFetch&(std::uint64_t index)> fetchAt;
    // The folder and name of a page whose fetch a reader began; a null folder for an entry that
    // is no page of an open folder.
    std::function<std::pair<fs::Folder*, const std::string*>(std::uint64_t index)> pageAt;
  };

  ReadAhead(const ScanContext& context, Entries entries);
  // Stops and joins the readers.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // A tester waited for the storage: one more read in flight may help.
  void TesterWaited();
  // A tester claimed entries: readers waiting for entries may find enough now.
  void Claimed();
  // Readers finish the read they are at and end; nothing is read ahead any more.
  void Stop();
  // Where the testers wait for the entries readers are at.
  FetchWaits& Waits() { return fetchWaits_; }

  // Readers at most, whatever the storage takes: their descriptors and first pieces stay
  // well within the scan's bounds.
  static constexpr std::size_t MaxReaders = 32;

 private:
  void ReaderBody();
  bool NextIndex(std::uint64_t& index);
  std::uint64_t Unread() const;
  void Fetch(std::uint64_t index);
  void Grow();
  bool WaitForEntries();
  bool Park();

  const ScanContext& context_;
  Entries entries_;
  // Shared with the pages read ahead, which may outlive the readers.
  std::shared_ptr<FirstPieceBuffers> buffers_;
  std::atomic<std::uint64_t> cursor_{0};  // the next index a reader may take
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> waiting_{0};  // readers waiting for entries
  FetchWaits fetchWaits_;

  std::mutex mutex_;
  std::condition_variable entriesCame_;
  std::condition_variable wanted_;
  std::uint64_t calls_ = 0;  // times the readers waiting for entries were called
  std::size_t parked_ = 0;   // readers no longer needed for now
  std::size_t permits_ = 0;  // parked readers called back
  std::vector<std::thread> readers_;
};

// The infection test of a page that a reader opened and began to read: what TestPage finds.
PageTest TestPageReadAhead(const ScanContext& context, Scratch& scratch, fs::ReadableFile& page);

}  // namespace pagescour
