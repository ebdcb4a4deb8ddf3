// Readers take entries in walk order from a cursor that stays near the testers: no further
// ahead than Window, so the pages read ahead hold little memory and few descriptors, and no
// further behind than Lag, so a reader does not spend itself on entries tested long since. A
// reader and a tester settle each entry through its PageFetch, so an entry is read by exactly
// one of them and reused only once its tester has let go of it.
#include "engine/ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "engine/FirstPiece.h"
#include "engine/fs/ThreadWaits.h"

namespace pagescour {
namespace {

// Entries beyond the testers that readers may read: pages waiting with their first piece hold
// a buffer each, and those longer than it a descriptor.
constexpr std::uint64_t Window = 384;
// Entries behind the testers' claims that readers still take: those claimed and not yet tested.
constexpr std::uint64_t Lag = 32;
// Unread entries in the window at which the readers waiting for entries are called back: they
// fill the window in a burst rather than wake for every entry the testers free.
constexpr std::uint64_t WakeAt = Window / 4;
// Reads in a row that did not wait, after which a reader parks: the cache serves the pages.
constexpr std::size_t ParkAfter = 32;
// How long a reader waiting for entries sleeps before it looks again, should nobody call it.
constexpr std::chrono::milliseconds EntriesCheck{20};

}  // namespace

bool PageFetch::Begin(std::uint64_t index) {
  std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
  return Earlier(ticket, index) && ticket_.compare_exchange_strong(ticket, Ticket(index, Reading));
}

void FetchWaits::Ended() {
  // Taken and let go: a tester that looked at the ticket before it was stored holds the lock
  // until it waits, so it is waiting when the call comes.
  { std::lock_guard lock(mutex_); }
  ended_.notify_all();
}

void PageFetch::End(std::uint64_t index, std::unique_ptr<fs::ReadableFile> page,
                    FetchWaits& waits) {
  page_ = std::move(page);
  ticket_.store(Ticket(index, Read), std::memory_order_release);
  waits.Ended();
}

std::unique_ptr<fs::ReadableFile> PageFetch::Take(std::uint64_t index, FetchWaits& waits) {
  std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
  for (;;) {
    if (Earlier(ticket, index)) {
      if (ticket_.compare_exchange_weak(ticket, Ticket(index, Taken))) return nullptr;
    } else if (ticket == Ticket(index, Reading)) {
      waits.WaitUntil([&] {
        ticket = ticket_.load(std::memory_order_acquire);
        return ticket != Ticket(index, Reading);
      });
    } else {
      ticket_.store(Ticket(index, Taken), std::memory_order_relaxed);
      return std::move(page_);
    }
  }
}

ReadAhead::ReadAhead(const ScanContext& context, Entries entries)
    : context_(context),
      entries_(std::move(entries)),
      buffers_(std::make_shared<FirstPieceBuffers>()) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::TesterWaited() {
  if (waiting_.load() == 0) Grow();
}

void ReadAhead::Claimed() {
  if (waiting_.load() == 0 || Unread() < WakeAt) return;
  {
    std::lock_guard lock(mutex_);
    ++calls_;
  }
  entriesCame_.notify_all();
}

void ReadAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  entriesCame_.notify_all();
  wanted_.notify_all();
  for (std::thread& reader : readers_) {
    if (reader.joinable()) reader.join();
  }
  readers_.clear();
}

// A reader whose read waited asks for another while the readers fall behind; one that finds
// no entry waits until a good part of the window is free again; one whose reads come from the
// cache parks until a tester waits again. So the testers find their pages read, and readers
// wake in bursts, not for every entry.
void ReadAhead::ReaderBody() {
  try {
    std::size_t unwaited = 0;
    std::uint64_t waits = fs::ThreadWaits();
    while (!stopping_) {
      std::uint64_t index = 0;
      if (!NextIndex(index)) {
        if (!WaitForEntries()) return;
        waits = fs::ThreadWaits();
        continue;
      }
      Fetch(index);
      const std::uint64_t waitsBefore = std::exchange(waits, fs::ThreadWaits());
      if (waits != waitsBefore) {
        unwaited = 0;
        if (Unread() > Window / 2) Grow();
      } else if (++unwaited == ParkAfter) {
        unwaited = 0;
        if (!Park()) return;
        waits = fs::ThreadWaits();
      }
    }
  } catch (...) {
    // Only a lock can throw here: the testers read what this reader would have.
  }
}

// The next entry for a reader, near the testers; false when there is none yet.
bool ReadAhead::NextIndex(std::uint64_t& index) {
  if (!context_.active.load(std::memory_order_relaxed)) return false;
  const std::uint64_t claimed = entries_.claimed.load(std::memory_order_relaxed);
  const std::uint64_t end =
      std::min(entries_.published.load(std::memory_order_acquire), claimed + Window);
  const std::uint64_t from = claimed > Lag ? claimed - Lag : 0;
  std::uint64_t current = cursor_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t next = std::max(current, from);
    if (next >= end) return false;
    if (cursor_.compare_exchange_weak(current, next + 1, std::memory_order_relaxed)) {
      index = next;
      return true;
    }
  }
}

// Entries within the window that no reader has taken yet.
std::uint64_t ReadAhead::Unread() const {
  const std::uint64_t claimed = entries_.claimed.load(std::memory_order_relaxed);
  const std::uint64_t end =
      std::min(entries_.published.load(std::memory_order_relaxed), claimed + Window);
  const std::uint64_t from =
      std::max(cursor_.load(std::memory_order_relaxed), claimed > Lag ? claimed - Lag : 0);
  return end > from ? end - from : 0;
}

// Begun means ended: a tester waits for every entry a reader began.
void ReadAhead::Fetch(std::uint64_t index) {
  PageFetch& fetch = entries_.fetchAt(index);
  if (!fetch.Begin(index)) return;
  std::unique_ptr<fs::ReadableFile> page;
  const auto [folder, name] = entries_.pageAt(index);
  if (folder != nullptr && context_.active.load(std::memory_order_relaxed)) {
    page = ReadFirstPiece(*folder, *name, buffers_);
  }
  fetch.End(index, std::move(page), fetchWaits_);
}

// One more reader at work: a parked one called back, or a new one while there are fewer than
// MaxReaders. None while a reader waits for entries: more would find none either.
void ReadAhead::Grow() {
  std::lock_guard lock(mutex_);
  if (stopping_ || waiting_.load() > 0) return;
  if (parked_ > permits_) {
    ++permits_;
    wanted_.notify_one();
    return;
  }
  if (readers_.size() >= MaxReaders) return;
  try {
    readers_.emplace_back(&ReadAhead::ReaderBody, this);
  } catch (...) {
    // No more threads to be had: those running read ahead.
  }
}

// Sleeps until a claim frees a good part of the window or a while has passed; false once
// stopping.
bool ReadAhead::WaitForEntries() {
  std::unique_lock lock(mutex_);
  const std::uint64_t calls = calls_;
  waiting_.fetch_add(1);
  entriesCame_.wait_for(lock, EntriesCheck, [&] { return stopping_ || calls_ != calls; });
  waiting_.fetch_sub(1);
  return !stopping_;
}

// Sleeps until Grow calls the reader back; false once stopping.
bool ReadAhead::Park() {
  std::unique_lock lock(mutex_);
  ++parked_;
  wanted_.wait(lock, [this] { return stopping_ || permits_ > 0; });
  --parked_;
  if (stopping_) return false;
  --permits_;
  return true;
}

PageTest TestPageReadAhead(const ScanContext& context, Scratch& scratch, fs::ReadableFile& page) {
  try {
    if (context.matcher.LongestCode() == 0) return {};
    return SearchPage(page, context.matcher, scratch, context.options.pieceSize);
  } catch (...) {
    // No memory for the buffer, say: the page was not searched.
    return {PageTest::Finding::Unreadable};
  }
}

}  // namespace pagescour
