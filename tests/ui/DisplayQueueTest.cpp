// The ordered queue from workers to the UI thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/DisplayQueue.h"
#include "workers/CallQueue.h"

namespace pagescour::ui {
namespace {

// What the UI side saw, one string per applied entry, batch by batch.
struct Recorder {
  std::vector<std::vector<std::string>> batches;
  void Apply(std::vector<DisplayCall>& batch) {
    auto& seen = batches.emplace_back();
    for (DisplayCall& call : batch) {
      if (auto* shown = std::get_if<ScanningShown>(&call)) {
        seen.push_back("S " + shown->path);
      } else if (auto* result = std::get_if<ResultReported>(&call)) {
        seen.push_back("R " + result->path + (result->cleaned ? " ok" : " failed") + " " +
                       std::to_string(result->infected));
      } else {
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

struct Queue : ::testing::Test {
  CallQueue ui;
  Recorder recorder;
  std::unique_ptr<DisplayQueue> MakeQueue(std::size_t limit) {
    return std::make_unique<DisplayQueue>(
        ui, [this](std::vector<DisplayCall>& batch) { recorder.Apply(batch); }, limit);
  }
};

TEST_F(Queue, ScanningEntriesFoldOnlyUntilTheNextOtherEntry) {
  auto queue = MakeQueue(100);
  queue->ShowScanning("a");
  queue->ShowScanning("b");
  queue->ReportResult("b", true, 1, 1, 0);
  queue->ShowScanning("c");
  queue->ShowScanning("d");
  queue->Post([] {});
  queue->ShowScanning("e");
  ui.RunAll();
  EXPECT_EQ(recorder.All(), (std::vector<std::string>{"S b", "R b ok 1", "S d", "call", "S e"}));
}

TEST_F(Queue, OneDrainIsPostedPerBatchNotPerEntry) {
  auto queue = MakeQueue(30);
  for (int i = 0; i < 100; ++i) queue->ReportResult(std::to_string(i), true, i + 1, i + 1, 0);
  EXPECT_EQ(ui.Posts(), 1u);
  ui.RunAll();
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
  queue->ReportResult("x", false, 1, 0, 1);
  queue->Post([] {});
  queue->ReportResult("y", true, 2, 1, 1);
  ui.RunAll();
  ASSERT_EQ(recorder.batches.size(), 2u);
  EXPECT_EQ(recorder.batches[0], (std::vector<std::string>{"R x failed 1", "call"}));
  EXPECT_EQ(recorder.batches[1], (std::vector<std::string>{"R y ok 2"}));
}

TEST_F(Queue, DrainWaitingAfterTheQueueIsGoneDoesNothing) {
  auto queue = MakeQueue(100);
  queue->ShowScanning("gone");
  queue.reset();
  ui.RunAll();
  EXPECT_TRUE(recorder.batches.empty());
}

// A worker thread floods the queue while the UI side drains it: every result and the final
// call arrive in the order made, the call last.
TEST_F(Queue, ConcurrentProducerKeepsEveryResultInOrder) {
  auto queue = MakeQueue(256);
  constexpr int files = 50000;
  bool producerDone = false;
  std::thread worker([&] {
    for (int i = 0; i < files; ++i) {
      queue->ShowScanning(std::to_string(i));
      if (i % 3 == 0) queue->ReportResult(std::to_string(i), i % 2 == 0, i, 0, 0);
    }
    queue->Post([&] { producerDone = true; });
  });
  while (!producerDone) {
    if (!ui.RunOne()) std::this_thread::yield();
  }
  worker.join();

  std::vector<std::string> results;
  const std::vector<std::string> all = recorder.All();
  for (const std::string& entry : all) {
    if (entry[0] == 'R') results.push_back(entry);
  }
  ASSERT_EQ(results.size(), static_cast<std::size_t>((files + 2) / 3));
  for (std::size_t n = 0; n < results.size(); ++n) {
    const int i = static_cast<int>(n) * 3;
    ASSERT_EQ(results[n],
              "R " + std::to_string(i) + (i % 2 == 0 ? " ok " : " failed ") + std::to_string(i));
  }
  EXPECT_EQ(all.back(), "call");
  for (const auto& batch : recorder.batches) EXPECT_LE(batch.size(), 256u);
}

}  // namespace
}  // namespace pagescour::ui
