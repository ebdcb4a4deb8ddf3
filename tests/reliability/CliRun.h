#pragma once

// Runs pagescour-cli as its own process, optionally killing it with SIGKILL after a delay,
// and hands back its exit status and output.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Fixture.h"

namespace pagescour::testing {

// How the program is started, beyond its arguments and HOME.
struct CliSetting {
  // "NAME=value", set in its environment.
  std::vector<std::string> environment = {};
  // Runs it as this user and group when not 0 (root runs it as nobody to be refused).
  uid_t user = 0;
  std::string workingFolder = {};
};

struct CliResult {
  int status = -1;  // the exit status; 128 + the signal for a program killed by one
  std::string out;
  std::string err;
  bool Killed() const { return status == 128 + SIGKILL; }
};

// outputFolder receives the program's stdout and stderr as files. HOME is set to home.
inline CliResult RunCli(const std::vector<std::string>& arguments, const std::string& home,
                        const std::string& outputFolder,
                        std::optional<std::chrono::microseconds> killAfter = std::nullopt,
                        const CliSetting& setting = {}) {
  std::vector<std::string> all{PAGESCOUR_CLI};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string outPath = outputFolder + "/cli.out", errPath = outputFolder + "/cli.err";
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string homeVariable = "HOME=" + home;
  std::vector<std::string> variables = setting.environment;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::putenv(const_cast<char*>(homeVariable.c_str()));
    for (std::string& variable : variables) ::putenv(variable.data());
    if (!setting.workingFolder.empty() && ::chdir(setting.workingFolder.c_str()) != 0) {
      ::_exit(126);
    }
    if (setting.user != 0 && (::setgid(setting.user) != 0 || ::setuid(setting.user) != 0)) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(child, SIGKILL);  // a child that has ended but not been waited for ignores it
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  CliResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace pagescour::testing
