#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Infection.h"
#include "engine/ReadAhead.h"
#include "engine/RepairPool.h"
#include "engine/ScanContext.h"
#include "engine/Scratch.h"
#include "engine/fs/FileSystem.h"

namespace pagescour {

// Tests pages ahead of the walk on helper threads while the walking thread goes on listing,
// and hands every entry back to the walking thread in the order the walk met it: its display
// and its report happen there and then, exactly as a walk on one thread makes them. Repairs
// start in that order too, as each infected page is met, but run on a RepairPool so that their
// flushes overlap: the entries after a repair that is not yet durable wait, shown and
// reported only once it is. The walking thread owns the object and makes every call; the
// helpers only test pages.
class OrderedScan {
 public:
  // helpers: threads besides the walking one. Fewer are started when the system refuses more.
  OrderedScan(const ScanContext& context, Scratch& scratch, std::size_t helpers);
  // Whatever was not reached by Finish is dropped unreported; the helpers are joined.
  ~OrderedScan();
  OrderedScan(const OrderedScan&) = delete;
  OrderedScan& operator=(const OrderedScan&) = delete;

  // What an entry is to the walk once it is reached: a folder is shown, a file shown unless
  // a stop came first, a page of an open folder also tested and concluded.
  enum class EntryKind : std::uint8_t { Folder, File, Page, Notice };

  // An entry in walk order; folder and name matter for a page only.
  void AddEntry(const std::shared_ptr<fs::Folder>& folder, const std::string& name,
                std::string path, EntryKind kind);
  // A notice of the walk, told in its place among the entries.
  void AddNotice(ScanEvent event, std::string path, fs::ErrorNumber error);
  // The walk is over: the entries left are tested, here and on the helpers, and reached.
  void Finish();

  // Threads that repair pages; most of their time goes in waiting for the disk.
  static constexpr std::size_t RepairThreads = 8;

 private:
  struct Step {
    EntryKind kind = EntryKind::File;
    bool newFolder = false;  // its folder differs from the step before it
    std::shared_ptr<fs::Folder> folder;
    std::string name;
    std::string path;
    ScanEvent event = ScanEvent::FolderNotListed;
    fs::ErrorNumber error = 0;
    PageTest test;
    std::atomic<bool> tested{false};
    // Decided when the step is started: a stop came first, the entry is passed over.
    bool dropped = false;
    std::unique_ptr<PendingRepair> repair;
    PageFetch fetch;  // the page's read, when a reader starts it ahead of its test
  };
  struct Claim {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool Empty() const { return from == to; }
  };

  Step& At(std::uint64_t index) { return steps_[index % steps_.size()]; }
  Step& NextFree();
  void Publish();
  Claim ClaimBatch();
  void TestClaimed(Claim claim, Scratch& scratch);
  // What a reader ahead reads of the step: its folder and name when it is a page.
  std::pair<fs::Folder*, const std::string*> PageAt(std::uint64_t index);
  void HelperBody();
  bool WaitForWork();
  void Reach(bool mayWait, std::uint64_t until);
  void StartTested(std::uint64_t until);
  void Start(Step& step);
  void WaitUntilTested(Step& step);
  void Conclude(Step& step);
  void Abandon();

  const ScanContext& context_;
  Scratch& scratch_;  // the walking thread's
  std::vector<Step> steps_;
  // Indices grow forever; a step's place in steps_ is its index modulo the size.
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> claimed_{0};
  // The walking thread's alone: steps before started_ have their repair, if any, under way;
  // steps before reached_ are shown and reported. reached_ <= started_ <= published_.
  std::uint64_t started_ = 0;
  std::uint64_t reached_ = 0;
  std::size_t repairsAhead_ = 0;  // started and not yet reached
  std::size_t foldersAhead_ = 0;
  // Kept open, so that no other folder can take its address while pages of it are added.
  std::shared_ptr<fs::Folder> lastFolder_;
  bool stopped_ = false;

  std::mutex mutex_;
  std::condition_variable workPublished_;
  std::condition_variable stepTested_;
  std::atomic<std::size_t> sleepingHelpers_{0};
  std::atomic<bool> walkerWaiting_{false};
  std::atomic<bool> walkOver_{false};
  std::vector<std::thread> helpers_;
  RepairPool repairs_;
  ReadAhead readAhead_;
};

}  // namespace pagescour
