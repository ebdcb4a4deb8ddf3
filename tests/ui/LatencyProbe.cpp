// Measures how the window's event loop keeps up during a large real scan: a timer asks to
// run every few milliseconds, and each time it is late the delay is noted. Also notes the
// process's resident memory as the scan goes. Prints figures; asserts nothing.
// Usage: pagescour-ui-latency [FILES [INFECTED_EVERY]]   (defaults 100000 and 4)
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

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::stoi(argv[1]) : 100000;
  const int infectedEvery = argc > 2 ? std::max(1, std::stoi(argv[2])) : 4;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::qt::QtApplication application(argc, argv);

  TemporaryFolder tree;
  for (int n = 0; n < files; ++n) {
    const bool infected = n % infectedEvery == 0;
    std::string name = "d";  // a thousand pages a folder
    name += std::to_string(n / 1000);
    name += '/';
    name += std::to_string(n);
    name += ".htm";
    tree.Write(name, infected ? std::string("<p>") + InjectedCode + "</p>" : "<p>clean</p>");
  }
  QtWindow window(application);
  window.form->SetWorkerFactory(ui::EngineWorkers());
  window.form->Edit1.SetText(InjectedCode);
  window.Dialogs().AnswerFolder(tree.String());

  constexpr int tickMilliseconds = 5;
  std::vector<double> lateness;
  long rssBefore = ResidentKilobytes(), rssMost = rssBefore;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  std::vector<double> busy;  // the UI thread's CPU time between two ticks
  double cpuAtTick = ThreadCpuMilliseconds();
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    lateness.push_back(std::max(0.0, sinceTick.nsecsElapsed() / 1e6 - tickMilliseconds));
    sinceTick.restart();
    const double cpu = ThreadCpuMilliseconds();
    busy.push_back(cpu - cpuAtTick);
    cpuAtTick = cpu;
    // Reading /proc costs time of its own; now and then is enough.
    if (busy.size() % 50 == 0) rssMost = std::max(rssMost, ResidentKilobytes());
  });

  QElapsedTimer scan;
  scan.start();
  sinceTick.start();
  ticker.start(tickMilliseconds);
  window.form->Button1.Click();
  const bool ended = window.WaitForIdle(15 * 60 * 1000);
  ticker.stop();

  std::printf("files %d, infected rows %d, scan %.2f s%s\n", files, window.Rows().rowCount(),
              scan.elapsed() / 1000.0, ended ? "" : " (not ended)");
  std::printf(
      "event loop: %zu ticks of %d ms; lateness median %.2f ms, 99th %.2f ms, "
      "worst %.2f ms\n",
      lateness.size(), tickMilliseconds, Percentile(lateness, 0.5), Percentile(lateness, 0.99),
      Percentile(lateness, 1.0));
  const auto worst = std::max_element(lateness.begin(), lateness.end()) - lateness.begin();
  std::printf(
      "UI thread CPU between ticks: median %.2f ms, 99th %.2f ms, most %.2f ms; "
      "in the worst-late interval %.2f ms\n",
      Percentile(busy, 0.5), Percentile(busy, 0.99), Percentile(busy, 1.0),
      busy.empty() ? 0.0 : busy[static_cast<std::size_t>(worst)]);
  std::printf("resident memory: %ld kB before, %ld kB at most, %ld kB after\n", rssBefore, rssMost,
              ResidentKilobytes());
  std::printf("status: %s | %s\n", window.PanelText(0).toStdString().c_str(),
              window.PanelText(1).toStdString().c_str());
  return 0;
}
