// The walking thread appends one step per entry, in walk order, to a ring and publishes the
// count; helpers claim batches of steps with one compare-and-swap on a shared index and test
// the pages among them; the walking thread reaches the steps in order once they are tested,
// testing batches itself whenever it would otherwise wait. A step is claimed by exactly one
// thread and reached only once its claimer has let go of it, so the ring's places are reused
// without locks. Wake-ups are per batch, never per file: a helper sleeps only when nothing is
// left to claim, and the walker wakes it only when a whole batch waits.
#include "engine/OrderedScan.h"

#include <algorithm>

#include "engine/PageTreatment.h"
#include "engine/Repair.h"
#include "engine/fs/ThreadWaits.h"

namespace pagescour {
namespace {

// Steps the walk may run ahead of the display: enough to keep the helpers busy across a
// folder of many files, few enough that their paths stay a small part of the scan's memory.
constexpr std::size_t StepCapacity = 4096;
// Folders held open by waiting steps, one descriptor each: well under the system's usual
// limit of 1024, beside those the walk itself holds.
constexpr std::size_t FolderLimit = 256;
// Steps claimed at a time. Fewer cost more in claims and wake-ups than a second core saves.
constexpr std::uint64_t Batch = 16;
// How often the walker hands the display what is ready while it walks.
constexpr std::uint64_t ReachInterval = 256;
// Room the walker makes when the ring is full, so it does not stop for every entry.
constexpr std::uint64_t RoomWhenFull = 256;

}  // namespace

OrderedScan::OrderedScan(const ScanContext& context, Scratch& scratch, std::size_t helpers)
    : context_(context),
      scratch_(scratch),
      steps_(StepCapacity),
      repairs_(context, RepairThreads),
      readAhead_(context, {published_, claimed_,
                           [this](std::uint64_t index) -> PageFetch& { return At(index).fetch; },
                           [this](std::uint64_t index) { return PageAt(index); }}) {
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back(&OrderedScan::HelperBody, this);
    } catch (...) {
      // No more threads to be had: those started, and the walker, do the work.
      break;
    }
  }
}

// Repairs under way are finished and reported, so that none is made that is not told; the
// entries not yet started are dropped.
OrderedScan::~OrderedScan() {
  try {
    Reach(true, started_);
  } catch (...) {
    // Reaching catches what befalls each entry; only waiting could throw, the repairs finish
    // as the pool closes.
  }
  Abandon();
}

void OrderedScan::AddEntry(const std::shared_ptr<fs::Folder>& folder, const std::string& name,
                           std::string path, EntryKind kind) {
  Step& step = NextFree();
  step.kind = kind;
  step.path = std::move(path);
  step.newFolder = false;
  if (kind == EntryKind::Page) {
    step.name = name;
    step.folder = folder;
    if (folder != lastFolder_) {
      step.newFolder = true;
      ++foldersAhead_;
      lastFolder_ = folder;
    }
  }
  Publish();
}

void OrderedScan::AddNotice(ScanEvent event, std::string path, fs::ErrorNumber error) {
  Step& step = NextFree();
  step.kind = EntryKind::Notice;
  step.newFolder = false;
  step.path = std::move(path);
  step.event = event;
  step.error = error;
  Publish();
}

void OrderedScan::Finish() {
  {
    std::lock_guard lock(mutex_);
    walkOver_ = true;
  }
  workPublished_.notify_all();
  Reach(true, published_.load(std::memory_order_relaxed));
  Abandon();
}

// The place of the next step, made free first when the ring is full or too many folders are
// held open: by reaching steps, testing them here when no helper has.
OrderedScan::Step& OrderedScan::NextFree() {
  const std::uint64_t index = published_.load(std::memory_order_relaxed);
  if (index - reached_ >= steps_.size()) Reach(true, reached_ + RoomWhenFull);
  while (foldersAhead_ >= FolderLimit) Reach(true, reached_ + 1);
  if (index % ReachInterval == 0) Reach(false, index);
  Step& step = At(index);
  step.tested.store(false, std::memory_order_relaxed);
  return step;
}

void OrderedScan::Publish() {
  const std::uint64_t count = published_.load(std::memory_order_relaxed) + 1;
  published_.store(count);
  if (count % Batch != 0 || sleepingHelpers_.load() == 0) return;
  if (count - claimed_.load(std::memory_order_relaxed) < Batch) return;
  { std::lock_guard lock(mutex_); }
  workPublished_.notify_all();
}

OrderedScan::Claim OrderedScan::ClaimBatch() {
  std::uint64_t from = claimed_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t end = published_.load(std::memory_order_acquire);
    if (from >= end) return {};
    const std::uint64_t to = std::min(from + Batch, end);
    if (claimed_.compare_exchange_weak(from, to, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
      return {from, to};
    }
  }
}

// Once a step is marked tested it is the walker's again: nothing here touches it after. A
// batch that waited for the storage asks for reads ahead.
void OrderedScan::TestClaimed(Claim claim, Scratch& scratch) {
  readAhead_.Claimed();
  const std::uint64_t waitsBefore = fs::ThreadWaits();
  for (std::uint64_t index = claim.from; index < claim.to; ++index) {
    Step& step = At(index);
    const std::unique_ptr<fs::ReadableFile> readAhead = step.fetch.Take(index, readAhead_.Waits());
    // After a stop the pages are passed over: none of them will be reached.
    if (step.kind == EntryKind::Page && context_.active.load(std::memory_order_relaxed)) {
      step.test = readAhead ? TestPageReadAhead(context_, scratch, *readAhead)
                            : TestPage(context_, scratch, *step.folder, step.name);
    } else {
      step.test = {};
    }
    step.tested.store(true);
    if (walkerWaiting_.load()) {
      { std::lock_guard lock(mutex_); }
      stepTested_.notify_one();
    }
  }
  if (fs::ThreadWaits() != waitsBefore) readAhead_.TesterWaited();
}

std::pair<fs::Folder*, const std::string*> OrderedScan::PageAt(std::uint64_t index) {
  Step& step = At(index);
  if (step.kind != EntryKind::Page) return {nullptr, nullptr};
  return {step.folder.get(), &step.name};
}

void OrderedScan::HelperBody() {
  try {
    Scratch scratch;
    for (;;) {
      const Claim claim = ClaimBatch();
      if (!claim.Empty()) {
        TestClaimed(claim, scratch);
      } else if (!WaitForWork()) {
        return;
      }
    }
  } catch (...) {
    // TestPage throws nothing; only a lock can. The walker tests what is left.
  }
}

// Sleeps until there is something to claim or the walk is over; false when it is over and
// nothing is left.
bool OrderedScan::WaitForWork() {
  std::unique_lock lock(mutex_);
  sleepingHelpers_.fetch_add(1);
  workPublished_.wait(lock, [this] { return walkOver_ || claimed_.load() < published_.load(); });
  sleepingHelpers_.fetch_sub(1);
  return !walkOver_ || claimed_.load() < published_.load();
}

// Reaches the steps in order up to until (or the last one published), starting the repairs of
// those tested as it goes. mayWait: a step not yet tested is tested here or waited for, and a
// repair not yet done is waited for; otherwise reaching ends there.
void OrderedScan::Reach(bool mayWait, std::uint64_t until) {
  until = std::min(until, published_.load(std::memory_order_relaxed));
  while (reached_ < until) {
    StartTested(until);
    Step& step = At(reached_);
    if (reached_ == started_) {
      if (!mayWait) return;
      if (const Claim claim = ClaimBatch(); !claim.Empty()) {
        TestClaimed(claim, scratch_);
      } else {
        WaitUntilTested(step);
      }
      continue;
    }
    if (step.repair && !step.repair->Done()) {
      if (!mayWait) return;
      repairs_.WaitFor(*step.repair);
    }
    Conclude(step);
    ++reached_;
  }
}

// Starts the steps that are tested, in order, while few enough repairs are under way that
// their descriptors and the waiting entries stay within bounds.
void OrderedScan::StartTested(std::uint64_t until) {
  while (started_ < until && repairsAhead_ < 4 * RepairThreads) {
    Step& step = At(started_);
    if (!step.tested.load()) return;
    Start(step);
    ++started_;
  }
}

// The moment the walk on one thread would treat the entry: a stop asked for before it drops
// it; an infected page has its repair handed over.
void OrderedScan::Start(Step& step) {
  if (step.kind != EntryKind::File && step.kind != EntryKind::Page) return;
  if (!context_.active) stopped_ = true;
  step.dropped = stopped_;
  if (step.dropped || step.kind != EntryKind::Page) return;
  if (step.test.finding != PageTest::Finding::Infected) return;
  try {
    const ScanOptions& options = context_.options;
    if (options.dryRun) return;
    step.repair = std::make_unique<PendingRepair>(
        step.folder, step.name, options.BackupWanted() ? BackupFirst::Yes : BackupFirst::No);
  } catch (...) {
    // No memory for the hand-over: the page is repaired here when it is reached.
    return;
  }
  ++repairsAhead_;
  repairs_.Submit(*step.repair);
}

void OrderedScan::WaitUntilTested(Step& step) {
  std::unique_lock lock(mutex_);
  walkerWaiting_ = true;
  stepTested_.wait(lock, [&step] { return step.tested.load(); });
  walkerWaiting_ = false;
}

// The step as the walk on one thread treats its entry, or dropped after a stop: no page is
// shown, repaired or reported once a stop was asked for, but for those whose repair had
// started; folders and notices still are.
void OrderedScan::Conclude(Step& step) {
  if (step.newFolder) --foldersAhead_;
  try {
    switch (step.kind) {
      case EntryKind::Notice:
        Tell(context_.sink, step.event, step.path, step.error);
        break;
      case EntryKind::Folder:
        context_.sink.ShowScanning(step.path);
        break;
      case EntryKind::File:
      case EntryKind::Page:
        // A repair under way when the stop came is finished and told; nothing else is.
        if (!context_.active) stopped_ = true;
        if (step.dropped || (stopped_ && !step.repair)) break;
        context_.sink.ShowScanning(step.path);
        if (step.kind == EntryKind::Page) {
          ConcludeTest(context_, scratch_, *step.folder, step.name, step.path, step.test,
                       step.repair.get());
        }
        break;
    }
  } catch (...) {
    // Whatever befalls one entry (a failed read, a failing display) ends only its treatment.
  }
  if (step.repair) --repairsAhead_;
  step.repair.reset();
  step.folder.reset();
}

// Nothing more is claimed or read ahead; the helpers finish the batches they hold and end.
void OrderedScan::Abandon() {
  readAhead_.Stop();
  std::uint64_t claimed = claimed_.load();
  while (!claimed_.compare_exchange_weak(claimed, published_.load())) {
  }
  {
    std::lock_guard lock(mutex_);
    walkOver_ = true;
  }
  workPublished_.notify_all();
  for (std::thread& helper : helpers_) {
    if (helper.joinable()) helper.join();
  }
  helpers_.clear();
}

}  // namespace pagescour
