/*
 * Tests pages on one worker thread ahead of the caller, through a queue guarded by mutex_. Expect
 * appends a job, Run tests the first waiting one with the lock released, and IsInfected takes the
 * front job if its path matches or else tests on the calling thread.
 */
#include "engine/InfectionLookahead.h"

#include <algorithm>

#include "engine/Infection.h"

namespace pagescour {

InfectionLookahead::InfectionLookahead(bool enabled) : enabled_(enabled) {}

InfectionLookahead::~InfectionLookahead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool InfectionLookahead::Test(const std::string& path) {
  try {
    return pagescour::IsInfected(path);
  } catch (...) {
    // A test that throws counts as not infected; an exception leaving Run's thread would end the
    // program.
    return false;
  }
}

std::size_t InfectionLookahead::Queued() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void InfectionLookahead::Expect(const std::string& path) {
  if (!enabled_) return;
  try {
    auto job = std::make_shared<Job>();
    job->path = path;
    std::lock_guard lock(mutex_);
    // Started on first use: a walk of an empty folder costs no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    jobs_.push_back(std::move(job));
  } catch (...) {
    return;  // no memory or no thread: the test will simply run on the walk's thread
  }
  changed_.notify_one();
}

void InfectionLookahead::Forget() {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  jobs_.clear();
}

bool InfectionLookahead::IsInfected(const std::string& path) {
  std::shared_ptr<Job> job;
  if (enabled_) {
    std::unique_lock lock(mutex_);
    // Only the front is compared, so paths must be asked for in the order expected: with a and b
    // queued, asking for b tests it here and leaves both queued.
    if (!jobs_.empty() && jobs_.front()->path == path) {
      job = std::move(jobs_.front());
      jobs_.pop_front();
      if (job->state != JobState::Waiting) {
        // The job has left the queue, but the shared pointers keep it alive for both threads.
        changed_.wait(lock, [&] { return job->state == JobState::Done; });
        return job->infected;
      }
      // Not started yet: this thread takes it rather than wait for the other.
      job->state = JobState::Running;
    }
  }
  return Test(path);
}

void InfectionLookahead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    changed_.wait(lock, [&] {
      if (stopping_) return true;
      auto waiting = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& candidate) {
        return candidate->state == JobState::Waiting;
      });
      if (waiting == jobs_.end()) return false;
      job = *waiting;
      return true;
    });
    if (stopping_) return;
    // Marked before the lock is released, so IsInfected waits for this test instead of running it
    // twice.
    job->state = JobState::Running;
    lock.unlock();
    const bool infected = Test(job->path);
    lock.lock();
    job->infected = infected;
    job->state = JobState::Done;
    changed_.notify_all();
  }
}

}  // namespace pagescour
