#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pagescour {

// Runs the infection tests of the pages a walk will examine next on a second thread, so
// reading and searching one page overlaps with the next. Only the read-only test runs ahead:
// what the walk shows, repairs and reports stays in its own order on its own thread, and a
// test nobody asks for (the walk stopped, the level ended) is simply dropped.
class InfectionLookahead {
 public:
  // Disabled, every test runs on the caller's thread.
  explicit InfectionLookahead(bool enabled);
  ~InfectionLookahead();
  InfectionLookahead(const InfectionLookahead&) = delete;
  InfectionLookahead& operator=(const InfectionLookahead&) = delete;

  bool Enabled() const { return enabled_; }
  // How many tests are queued or done but not yet asked for.
  std::size_t Queued();
  // The walk will ask for this path after those expected before it.
  void Expect(const std::string& path);
  // Drops every test not yet asked for.
  void Forget();
  // The infection test of path: the one run ahead when path is the next expected, otherwise
  // run here.
  bool IsInfected(const std::string& path);

 private:
  enum class JobState { Waiting, Running, Done };
  struct Job {
    std::string path;
    JobState state = JobState::Waiting;
    bool infected = false;
  };

  void Run();
  static bool Test(const std::string& path);

  const bool enabled_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pagescour
