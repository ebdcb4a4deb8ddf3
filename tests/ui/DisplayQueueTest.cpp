// The ordered queue from workers to the UI thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/support/Treated.h"
#include "ui/DisplayQueue.h"
#include "workers/CallQueue.h"

namespace pagescour::ui {
namespace {

// What the UI side saw, one string per applied entry, batch by batch.
struct Recorder {
  // Kept apart by batch, so a test can check where a batch ended and not just the order of
  // entries.
  std::vector<std::vector<std::string>> batches;
  void Apply(std::vector<DisplayCall>& batch) {
    auto& seen = batches.emplace_back();
    for (DisplayCall& call : batch) {
      if (auto* shown = std::get_if<ScanningShown>(&call)) {
        seen.push_back("S " + shown->path);
      } else if (auto* result = std::get_if<PageTreated>(&call)) {
        const bool cleaned = result->outcome.treatment == Treatment::Cleaned;
        seen.push_back("R " + result->outcome.path + (cleaned ? " ok" : " failed") + " " +
                       std::to_string(result->counts.infected));
      } else {
        // Posted calls run here, in their place among the display entries. std::get throws if the
        // entry is of some further kind, which fails the test.
        std::get<PostedCall>(call).call();
        seen.push_back("call");
      }
    }
  }
  std::vector<std::string> All() const {
    std::vector<std::string> all;
    for (const auto& batch : batches) all.insert(all.end(), batch.begin(), batch.end());
    return all;
  }
};

// A timer the test fires by hand; or, with hasTimers false, a backend that keeps none.
struct ManualTimers {
  bool hasTimers = true;
  // Grows with each timer set and is never cleared, unlike due, which Fire empties.
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> due;

  // The returned function keeps a pointer to this object, so the timers must outlive a queue that
  // uses it. Its result tells the queue whether the call will come at all.
  DisplayQueue::Later Later() {
    return [this](std::chrono::milliseconds delay, std::function<void()> call) {
      if (!hasTimers) return false;
      delays.push_back(delay);
      due.push_back(std::move(call));
      return true;
    };
  }
  // Fires the timers set so far, oldest first; how many.
  std::size_t Fire() {
    std::vector<std::function<void()>> now;
    // Swapped out first: a drain that runs here may set the next timer, which would otherwise grow
    // the vector being looped over. Such a timer waits for the next Fire.
    now.swap(due);
    for (auto& call : now) call();
    return now.size();
  }
};

struct Queue : ::testing::Test {
  CallQueue ui;
  Recorder recorder;
  ManualTimers timers;
  // Without a timer function the queue is unpaced; limit is the largest number of entries in one
  // batch. The queue refers to the fixture's members, so tests hold it in a local that goes before
  // them.
  std::unique_ptr<DisplayQueue> MakeQueue(std::size_t limit) {
    return std::make_unique<DisplayQueue>(
        ui, [this](std::vector<DisplayCall>& batch) { recorder.Apply(batch); }, limit);
  }
  std::unique_ptr<DisplayQueue> MakePacedQueue(std::chrono::milliseconds pace) {
    return std::make_unique<DisplayQueue>(
        ui, [this](std::vector<DisplayCall>& batch) { recorder.Apply(batch); }, 100, timers.Later(),
        pace);
  }
};

TEST_F(Queue, ScanningEntriesFoldOnlyUntilTheNextOtherEntry) {
  auto queue = MakeQueue(100);
  queue->ShowScanning("a");
  queue->ShowScanning("b");
  testing::ReportTreated(*queue, "b", true, 1, 1, 0);
  queue->ShowScanning("c");
  queue->ShowScanning("d");
  queue->Post([] {});
  queue->ShowScanning("e");
  ui.RunAll();
  // "b" replaces the waiting "a", and "d" replaces "c". "c" does not replace "b", because the
  // result between them must keep its place; "e" likewise stays behind the posted call.
  EXPECT_EQ(recorder.All(), (std::vector<std::string>{"S b", "R b ok 1", "S d", "call", "S e"}));
}

TEST_F(Queue, OneDrainIsPostedPerBatchNotPerEntry) {
  auto queue = MakeQueue(30);
  for (int i = 0; i < 100; ++i)
    testing::ReportTreated(*queue, std::to_string(i), true, i + 1, i + 1, 0);
  EXPECT_EQ(ui.Posts(), 1u);
  ui.RunAll();
  // The 100 entries leave as 30, 30, 30 and 10. The first post came with the first entry, and the
  // three drains that left something behind each posted the next.
  EXPECT_EQ(ui.Posts(), 4u);
  ASSERT_EQ(recorder.batches.size(), 4u);
  EXPECT_EQ(recorder.batches[0].size(), 30u);
  EXPECT_EQ(recorder.batches[3].size(), 10u);
  EXPECT_EQ(queue->Waiting(), 0u);

  queue->ShowScanning("later");
  EXPECT_EQ(ui.Posts(), 5u) << "an empty queue asks for a drain again";
}

TEST_F(Queue, ABatchEndsAfterAPostedCall) {
  auto queue = MakeQueue(100);
  testing::ReportTreated(*queue, "x", false, 1, 0, 1);
  queue->Post([] {});
  testing::ReportTreated(*queue, "y", true, 2, 1, 1);
  ui.RunAll();
  // The limit of 100 had room for all three entries, so it is the posted call that split them.
  ASSERT_EQ(recorder.batches.size(), 2u);
  EXPECT_EQ(recorder.batches[0], (std::vector<std::string>{"R x failed 1", "call"}));
  EXPECT_EQ(recorder.batches[1], (std::vector<std::string>{"R y ok 2"}));
}

TEST_F(Queue, DrainWaitingAfterTheQueueIsGoneDoesNothing) {
  auto queue = MakeQueue(100);
  queue->ShowScanning("gone");
  // The drain is already in the UI thread's queue and cannot be taken back; when it runs it must
  // notice that its queue is gone.
  queue.reset();
  ui.RunAll();
  EXPECT_TRUE(recorder.batches.empty());
}

TEST_F(Queue, PacedDisplayCallsWaitForTheTimerAndPostedCallsDoNot) {
  auto queue = MakePacedQueue(std::chrono::milliseconds(40));
  queue->ShowScanning("a");
  EXPECT_EQ(ui.Posts(), 1u) << "the first entry after a quiet spell is shown at once";
  ui.RunAll();
  // The drain that showed "a" set the timer that holds back what follows.
  ASSERT_EQ(timers.delays, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(40)}));

  queue->ShowScanning("b");
  testing::ReportTreated(*queue, "b", true, 1, 1, 0);
  queue->ShowScanning("c");
  queue->ShowScanning("d");
  EXPECT_EQ(ui.Posts(), 1u) << "display calls wait for the paced drain";
  // Four calls but three entries, as "d" took the place of "c".
  EXPECT_EQ(queue->Waiting(), 3u);

  // The timer drains directly on this thread, without a post: the count of posts is still 1 until
  // the posted call below.
  EXPECT_EQ(timers.Fire(), 1u);
  EXPECT_EQ(queue->Waiting(), 0u);
  EXPECT_EQ(timers.due.size(), 1u) << "what was shown paces what comes next";

  // This result alone would wait for the timer. The posted call brings the drain forward, and the
  // result goes with it, since a call may not overtake entries made before it.
  testing::ReportTreated(*queue, "e", false, 2, 1, 1);
  queue->Post([] {});
  EXPECT_EQ(ui.Posts(), 2u) << "a posted call does not wait for the pace";
  // A timer is still due from the drain before, and this one adds no second: the next Fire finds
  // exactly one.
  ui.RunAll();
  EXPECT_EQ(recorder.All(),
            (std::vector<std::string>{"S a", "S b", "R b ok 1", "S d", "R e failed 2", "call"}));

  // The next paced drain finds nothing, the drain of the posted call having taken it all:
  // pacing ends and no timer is set again.
  EXPECT_EQ(timers.Fire(), 1u);
  EXPECT_TRUE(timers.due.empty());
  queue->ShowScanning("f");
  EXPECT_EQ(ui.Posts(), 3u) << "after a quiet spell the next entry is shown at once";
  ui.RunAll();
  EXPECT_EQ(recorder.All().back(), "S f");
}

// When the timer function returns false, the queue must not count on a paced drain. If it did, "b"
// would wait for a timer that never fires.
TEST_F(Queue, WithoutTimersEveryEntryAfterADrainAsksForOne) {
  timers.hasTimers = false;
  auto queue = MakePacedQueue(std::chrono::milliseconds(40));
  for (const char* path : {"a", "b", "c"}) {
    queue->ShowScanning(path);
    ui.RunAll();
  }
  EXPECT_EQ(ui.Posts(), 3u);
  EXPECT_EQ(recorder.All(), (std::vector<std::string>{"S a", "S b", "S c"}));
}

TEST_F(Queue, PacedDrainAfterTheQueueIsGoneDoesNothing) {
  auto queue = MakePacedQueue(std::chrono::milliseconds(40));
  queue->ShowScanning("shown");
  ui.RunAll();
  // Held back for the timer, so it is still waiting when the queue goes; the timer's call outlives
  // the queue and must not touch it.
  queue->ShowScanning("never");
  queue.reset();
  EXPECT_EQ(timers.Fire(), 1u);
  // Catches a drain that the timer's call might have posted instead of running it itself.
  ui.RunAll();
  EXPECT_EQ(recorder.All(), (std::vector<std::string>{"S shown"}));
}

// A worker thread floods the queue while the UI side drains it: every result and the final
// call arrive in the order made, the call last. Paced, the timer runs its drain through the
// UI thread's queue at once, so the pacing's hand-overs race the worker as often as can be.
class ConcurrentProducer : public Queue, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrentProducer, KeepsEveryResultInOrder) {
  const bool paced = GetParam();
  // Left empty, it makes the queue unpaced.
  DisplayQueue::Later later;
  if (paced) {
    later = [this](std::chrono::milliseconds, std::function<void()> call) {
      ui.Post(std::move(call));
      return true;
    };
  }
  auto queue = std::make_unique<DisplayQueue>(
      ui, [this](std::vector<DisplayCall>& batch) { recorder.Apply(batch); }, 256, later);
  constexpr int files = 50000;
  // A plain bool is enough: the worker only posts the call that sets it, and the call runs in
  // RunOne on this thread, which is also the one that reads it.
  bool producerDone = false;
  std::thread worker([&] {
    for (int i = 0; i < files; ++i) {
      queue->ShowScanning(std::to_string(i));
      // The results carry the file's number as their count, so a lost or swapped one shows. How
      // many scanning entries fold depends on timing, so those are not compared.
      if (i % 3 == 0) testing::ReportTreated(*queue, std::to_string(i), i % 2 == 0, i, 0, 0);
    }
    queue->Post([&] { producerDone = true; });
  });
  // This thread plays the UI thread. It yields when nothing is queued, as the worker may be
  // between two entries.
  while (!producerDone) {
    if (!ui.RunOne()) std::this_thread::yield();
  }
  // The flag can be set while the worker is still returning from Post, so the join must come
  // before the queue is destroyed.
  worker.join();

  std::vector<std::string> results;
  const std::vector<std::string> all = recorder.All();
  for (const std::string& entry : all) {
    if (entry[0] == 'R') results.push_back(entry);
  }
  // Files 0, 3, up to 49998 are reported: 50002 / 3 rounded down is 16667.
  ASSERT_EQ(results.size(), static_cast<std::size_t>((files + 2) / 3));
  for (std::size_t n = 0; n < results.size(); ++n) {
    // Result n belongs to file 3n; n = 1 gives file 3, which is odd and so reads "R 3 failed 3".
    const int i = static_cast<int>(n) * 3;
    ASSERT_EQ(results[n],
              "R " + std::to_string(i) + (i % 2 == 0 ? " ok " : " failed ") + std::to_string(i));
  }
  EXPECT_EQ(all.back(), "call");
  for (const auto& batch : recorder.batches) EXPECT_LE(batch.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(PacedOrNot, ConcurrentProducer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs by what they do instead of by their index.
                           return info.param ? "Paced" : "Unpaced";
                         });

}  // namespace
}  // namespace pagescour::ui
