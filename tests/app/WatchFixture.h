#pragma once

// What the watch's tests share: the code and its pages, the two watchers (root through
// fanotify, nobody through inotify) and a fixture that starts one over a site.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "tests/app/WatchProcess.h"
#include "tests/support/Fixture.h"

namespace pagescour::testing {

inline const std::string Code = "<script src=http://bad.example/x.js></script>";
inline const std::string Infected = "<html>" + Code + "<body></body></html>";
inline const std::string Cleaned = "<html><body></body></html>";
constexpr uid_t Nobody = 65534;

// Who watches, and so by which means.
struct Watcher {
  const char* name;
  uid_t user;
  const char* notifier;
};
inline const Watcher Watchers[] = {{"root", 0, "fanotify"}, {"nobody", Nobody, "inotify"}};

// So that test names and failures say which watcher.
inline void PrintTo(const Watcher& watcher, std::ostream* out) { *out << watcher.name; }

inline std::string WatcherName(const ::testing::TestParamInfo<Watcher>& info) {
  return info.param.name;
}

// Rewrites the file in place, as an editor or an upload does.
inline void Overwrite(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::write(fd, content.data(), content.size()) < 0) ::perror("write");
  ::close(fd);
}

inline void Append(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

inline bool IsClean(const std::string& path) { return ReadFile(path) == Cleaned; }

// A sysctl set for a while and put back as it was.
class ScopedSetting {
 public:
  ScopedSetting(std::string path, const std::string& value) : path_(std::move(path)) {
    old_ = ReadFile(path_);
    set_ = !old_.empty() && WriteFile(path_, value);
  }
  ~ScopedSetting() { Restore(); }
  bool Set() const { return set_; }
  void Restore() {
    if (set_) WriteFile(path_, old_);
    set_ = false;
  }

 private:
  std::string path_;
  std::string old_;
  bool set_ = false;
};

class CliWatch : public ::testing::TestWithParam<Watcher> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: fanotify, and dropping privileges";
    site = fixture / "site";
    outside = fixture / "outside";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(outside);
    WriteFile(site + "/seed.htm", Infected);
    // The dropped watcher may enter the fixture and write the site; its pages are its own.
    ::chmod(fixture.Path().c_str(), 0755);
    for (const std::string& path : {site, outside, site + "/seed.htm"}) {
      ASSERT_EQ(::chown(path.c_str(), User(), User()), 0) << path;
    }
  }

  uid_t User() const { return GetParam().user; }

  // Starts the watcher and waits for the scan's record of the seed page: from then on it
  // watches, since it watches before it scans.
  std::unique_ptr<WatchProcess> Start(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"--watch", "--json", "-q", "-c", Code};
    arguments.insert(arguments.end(), more.begin(), more.end());
    auto watch = std::make_unique<WatchProcess>(arguments, home.Path(), User());
    EXPECT_TRUE(WatchProcess::Until([&] { return !watch->RecordsOf(site + "/seed.htm").empty(); }))
        << watch->Err();
    EXPECT_EQ(watch->Notifiers(), std::vector<std::string>{GetParam().notifier});
    return watch;
  }

  // Runs the writes as the watcher's user, so that its repairs may keep their owner.
  void Write(const std::function<void()>& writes) { ASSERT_TRUE(AsUser(User(), writes)); }

  TempFolder fixture;
  TempFolder home;
  std::string site;
  std::string outside;
};

}  // namespace pagescour::testing
