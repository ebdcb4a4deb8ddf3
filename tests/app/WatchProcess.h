#pragma once

// pagescour-cli --watch as a process of its own, its output gathered while it runs, and the
// writers that play the site's other users.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildOutput.h"

namespace pagescour::testing {

// How long a test waits for what the watcher must do before it gives up: a guard against a
// hang, generous for the sanitizer builds, never a measure.
constexpr std::chrono::seconds Patience{120};

// Runs the action as the user (root: in this process), in a child that ends with it.
inline bool AsUser(uid_t user, const std::function<void()>& action) {
  if (user == 0) {
    action();
    return true;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(126);
    try {
      action();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class WatchProcess {
 public:
  // Starts pagescour-cli with the arguments, as the user (0: root), HOME at home.
  WatchProcess(std::vector<std::string> arguments, const std::string& home, uid_t user) {
    arguments.insert(arguments.begin(), PAGESCOUR_CLI);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string homeVariable = "HOME=" + home;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::putenv(homeVariable.data());
      if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    reader_ = std::thread([this, out = out[0], err = err[0]] { Gather(out, err); });
  }

  ~WatchProcess() {
    if (status_ < 0 && child_ > 0) {
      ::kill(child_, SIGKILL);
      Wait();
    }
    if (reader_.joinable()) reader_.join();
  }

  pid_t Pid() const { return child_; }
  void Signal(int signal) const { ::kill(child_, signal); }

  // Waits until the condition holds; false when it still does not after Patience.
  static bool Until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The JSON records written so far, the summary among them once it is written.
  std::vector<nlohmann::json> Records() const {
    std::vector<nlohmann::json> records;
    const std::string out = Out();
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      records.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    }
    return records;
  }
  // The records of this page.
  std::vector<nlohmann::json> RecordsOf(const std::string& path) const {
    std::vector<nlohmann::json> records;
    for (nlohmann::json& record : Records()) {
      if (record.value("path", "") == path) records.push_back(std::move(record));
    }
    return records;
  }
  std::string Out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string Err() const {
    std::lock_guard lock(mutex_);
    return err_;
  }

  // Asks it to stop as a service manager does; its exit status.
  int Stop() {
    Signal(SIGTERM);
    return Wait();
  }
  // Its exit status once it has ended (128 + the signal that ended it).
  int Wait() {
    if (status_ >= 0) return status_;
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) return -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (reader_.joinable()) reader_.join();
    return status_;
  }

  // The kind of each notification descriptor it holds: "fanotify", "inotify".
  std::vector<std::string> Notifiers() const {
    std::vector<std::string> kinds;
    std::error_code ignored;
    const std::string folder = "/proc/" + std::to_string(child_) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
      for (const char* kind : {"fanotify", "inotify"}) {
        if (target.find(kind) != std::string::npos) kinds.push_back(kind);
      }
    }
    return kinds;
  }

 private:
  void Gather(int out, int err) {
    ReadUntilClosed(out, err, [this](Stream stream, const char* data, std::size_t size) {
      std::lock_guard lock(mutex_);
      (stream == Stream::Out ? out_ : err_).append(data, size);
    });
  }

  pid_t child_ = -1;
  int status_ = -1;
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
  std::thread reader_;
};

}  // namespace pagescour::testing
