// Measures how the window's event loop keeps up during a large real scan: a timer asks to
// run every few milliseconds, and each time it is late the delay is noted. Also notes the
// process's resident memory as the scan goes. Prints figures; asserts nothing.
// Usage: pagescour-ui-latency [FILES [INFECTED_EVERY]]   (defaults 100000 and 4)
//        pagescour-ui-latency --folder DIR CODE          (an existing tree; it gets repaired)
#include <time.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ui/support/InfectedTree.h"
#include "tests/ui/support/QtWindowDriver.h"

using namespace pagescour;
using namespace pagescour::ui::testing;

namespace {

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// CPU time this thread has used: what the UI thread itself spent, whatever else the machine
// was running.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Writes FILES pages, a thousand to a folder, every INFECTED_EVERY-th carrying the code.
void WritePages(const TemporaryFolder& tree, int files, int infectedEvery) {
  for (int n = 0; n < files; ++n) {
    std::string name = "d";
    name += std::to_string(n / 1000);
    name += '/';
    name += std::to_string(n);
    name += ".htm";
    const bool infected = n % infectedEvery == 0;
    tree.Write(name, infected ? std::string("<p>") + InjectedCode + "</p>" : "<p>clean</p>");
  }
}

// A timer that asks to run every few milliseconds and notes, each time, how late it came and
// how much CPU the UI thread used since the last time.
class LoopRecorder {
 public:
  static constexpr int TickMilliseconds = 5;

  LoopRecorder() {
    ticker_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    rssBefore_ = rssMost_ = ResidentKilobytes();
    cpuAtTick_ = ThreadCpuMilliseconds();
    sinceTick_.start();
    ticker_.start(TickMilliseconds);
  }
  void Stop() { ticker_.stop(); }
  void Print() const;

 private:
  void Tick() {
    lateness_.push_back(std::max(0.0, sinceTick_.nsecsElapsed() / 1e6 - TickMilliseconds));
    sinceTick_.restart();
    const double cpu = ThreadCpuMilliseconds();
    busy_.push_back(cpu - cpuAtTick_);
    cpuAtTick_ = cpu;
    // Reading /proc costs time of its own; now and then is enough.
    if (busy_.size() % 50 == 0) rssMost_ = std::max(rssMost_, ResidentKilobytes());
  }

  QTimer ticker_;
  QElapsedTimer sinceTick_;
  double cpuAtTick_ = 0;
  std::vector<double> lateness_;
  std::vector<double> busy_;
  long rssBefore_ = 0;
  long rssMost_ = 0;
};

void LoopRecorder::Print() const {
  std::printf(
      "event loop: %zu ticks of %d ms; lateness median %.2f ms, 99th %.2f ms, "
      "worst %.2f ms\n",
      lateness_.size(), TickMilliseconds, Percentile(lateness_, 0.5), Percentile(lateness_, 0.99),
      Percentile(lateness_, 1.0));
  const auto worst = std::max_element(lateness_.begin(), lateness_.end()) - lateness_.begin();
  std::printf(
      "UI thread CPU between ticks: median %.2f ms, 99th %.2f ms, most %.2f ms; "
      "in the worst-late interval %.2f ms\n",
      Percentile(busy_, 0.5), Percentile(busy_, 0.99), Percentile(busy_, 1.0),
      busy_.empty() ? 0.0 : busy_[static_cast<std::size_t>(worst)]);
  std::printf("resident memory: %ld kB before, %ld kB at most, %ld kB after\n", rssBefore_,
              rssMost_, ResidentKilobytes());
}

}  // namespace

int main(int argc, char** argv) {
  // A given tree and code time the window against the command-line scanner on the same tree.
  const bool givenTree = argc > 3 && std::string(argv[1]) == "--folder";
  const int files = argc > 1 && !givenTree ? std::stoi(argv[1]) : 100000;
  const int infectedEvery = argc > 2 && !givenTree ? std::max(1, std::stoi(argv[2])) : 4;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::qt::QtApplication application(argc, argv);

  TemporaryFolder tree;
  if (!givenTree) WritePages(tree, files, infectedEvery);
  QtWindow window(application);
  window.form->SetWorkerFactory(ui::EngineWorkers());
  window.form->CodeBox.SetText(givenTree ? argv[3] : InjectedCode);
  window.Dialogs().AnswerFolder(givenTree ? argv[2] : tree.String());

  LoopRecorder recorder;
  QElapsedTimer scan;
  scan.start();
  recorder.Start();
  window.form->FolderButton.Click();
  const bool ended = window.WaitForIdle(15 * 60 * 1000);
  recorder.Stop();

  std::printf("files %d, infected rows %d, scan %.2f s%s\n", givenTree ? -1 : files,
              window.Rows().rowCount(), scan.elapsed() / 1000.0, ended ? "" : " (not ended)");
  recorder.Print();
  std::printf("status: %s | %s\n", window.PanelText(0).toStdString().c_str(),
              window.PanelText(1).toStdString().c_str());
  return 0;
}
