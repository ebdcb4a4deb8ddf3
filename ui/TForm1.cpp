#include "ui/TForm1.h"

#include <chrono>
#include <random>
#include <utility>

#include "ui/ScanState.h"
#include "ui/ShownPath.h"
#include "ui/WindowTexts.h"
#include "workers/ScanWorkers.h"

#ifndef PAGESCOUR_HOMEPAGE
#error "PAGESCOUR_HOMEPAGE is a build setting; the build passes it"
#endif

namespace pagescour::ui {

WorkerFactory EngineWorkers() {
  return [](ScanKind kind, DisplayThread& display, TThread::CompletionHandler onTerminate,
            ScanJob job) -> std::unique_ptr<TThread> {
    if (kind == ScanKind::FullDisk) {
      return TThread::Create<FullDiskScanThread>(display, std::move(onTerminate), std::move(job));
    }
    return TThread::Create<ChosenFolderScanThread>(display, std::move(onTerminate), std::move(job));
  };
}

TForm1::TForm1(Application& application)
    : Form(application, "Form1", {261, 198, 472, 368}),
      Panel1(*this, "Panel1", {8, 8, 457, 249}, "Panel1"),
      Image1(Panel1, "Image1", {8, 8, 441, 85}),
      ListView1(Panel1, "ListView1", {8, 96, 441, 145}, {{"感染文件", 340}, {"处理结果", 95}}),
      Label1(*this, "Label1", {8, 264, 108, 12}, "要清除的网页代码："),
      CheckBox1(*this, "CheckBox1", {384, 260, 80, 17}, "创建备份"),
      Edit1(*this, "Edit1", {8, 280, 457, 20}),
      Button3(*this, "Button3", {40, 304, 89, 41}, texts::FullDiskIdle),
      Button1(*this, "Button1", {176, 304, 121, 41}, texts::ChosenFolderIdle),
      StatusBar1(*this, "StatusBar1", {0, 349, 472, 19}, {{300, texts::Idle}, {50, ""}}),
      makeWorker_(EngineWorkers()),
      display_(
          application, [this](std::vector<DisplayCall>& batch) { ApplyDisplayBatch(batch); },
          DisplayQueue::DefaultBatchLimit,
          [&application](std::chrono::milliseconds delay, std::function<void()> call) {
            return application.RunLater(delay, std::move(call));
          }) {
  ListView1.SetFont({12, Navy});
  Label1.SetFont({12, 0x000000});
  Edit1.SetFont({12, Navy});
  StatusBar1.SetHint(texts::HintIdle);
  SetTabOrder({&Button3, &Panel1, &Button1, &Edit1, &CheckBox1});

  OnCreate = [this] { FormCreate(); };
  OnCloseQuery = [this](bool& CanClose) { FormCloseQuery(CanClose); };
  Image1.OnClick = [this] { Image1Click(); };
  Edit1.OnChange = [this] { Edit1Change(); };
  Edit1.OnLinesDropped = [this] { ShowFirstLineOnly(); };
  Button3.OnClick = [this] { Button3Click(); };
  Button1.OnClick = [this] { Button1Click(); };
  CheckBox1.OnChange = [this] { backupWanted_ = CheckBox1.Checked(); };
}

TForm1::~TForm1() {
  // A window that goes away stops its scan and waits for the worker, which still reports
  // into this window until its body ends. The wait comes before the worker is destroyed:
  // a body that has not begun yet must not find its object half gone.
  if (!worker_) return;
  TheScanState().ScanActive = false;
  worker_->WaitFor();
  worker_.reset();
}

void TForm1::FormCreate() {
  ScanState& state = TheScanState();
  state.ScanDone = true;
  state.CloseRequested = false;

  const std::string title = RandomTitle();
  App().SetTitle(title);
  SetCaption(title);

  state.ResetCounts();
  StatusBar1.SetPanelText(1, texts::Counts(0, 0, 0));
  state.ScanActive = false;

  Button1.SetCaption(texts::ChosenFolderIdle);
  Button1.SetEnabled(false);
  Button3.SetEnabled(false);

  Image1.LoadBitmapResource("Bmp1");
  Refresh();
}

std::string TForm1::RandomTitle() {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string title;
  for (int draw = 0; draw < 10; ++draw) {
    // Seeded afresh from the finest clock before every draw.
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::mt19937 generator(static_cast<std::mt19937::result_type>(ticks));
    title += digits[std::uniform_int_distribution<int>(0, 15)(generator)];
  }
  return title;
}

void TForm1::Image1Click() { App().OpenUrl(PAGESCOUR_HOMEPAGE); }

void TForm1::ShowScanning(const std::string& path) { display_.ShowScanning(path); }

void TForm1::Treated(const PageOutcome& outcome, const Tally& counts) {
  display_.Treated(outcome, counts);
}

void TForm1::ShowScanStart() {
  firstLineNoticeShown_ = false;
  StatusBar1.SetPanelText(0, texts::ScanStarted);
  StatusBar1.SetHint(texts::HintScanStarted);
  StatusBar1.SetPanelText(1, texts::Counts(0, 0, 0));
}

void TForm1::ShowIdle() {
  if (firstLineNoticeShown_) return;
  StatusBar1.SetPanelText(0, texts::Idle);
  StatusBar1.SetHint(texts::HintIdle);
}

// Only the first line of the code would be removed from each page; the user must know.
void TForm1::ShowFirstLineOnly() {
  firstLineNoticeShown_ = true;
  StatusBar1.SetPanelText(0, texts::CodeFirstLineOnly);
  StatusBar1.SetHint(texts::CodeFirstLineOnly);
}

// Applies a batch as the calls would have one by one, but touches each control once:
// panel texts that a later call of the batch overwrites are never shown anyway.
void TForm1::ApplyDisplayBatch(std::vector<DisplayCall>& batch) {
  std::vector<ListRow> rows;
  const std::string* scanning = nullptr;  // the last path of panel 0
  const std::string* hinted = nullptr;    // the last path of the hint
  const Tally* counts = nullptr;

  auto flush = [&] {
    ListView1.AppendRows(std::move(rows));
    rows.clear();
    if (firstLineNoticeShown_) scanning = hinted = nullptr;
    if (scanning) StatusBar1.SetPanelText(0, texts::ScanningPrefix + ShownPath(*scanning));
    if (hinted) StatusBar1.SetHint(texts::ScanningPrefix + ShownPath(*hinted));
    if (counts) {
      StatusBar1.SetPanelText(1, texts::Counts(counts->infected, counts->cleaned, counts->failed));
    }
    scanning = hinted = nullptr;
    counts = nullptr;
  };

  for (DisplayCall& call : batch) {
    if (auto* shown = std::get_if<ScanningShown>(&call)) {
      scanning = hinted = &shown->path;
    } else if (auto* treated = std::get_if<PageTreated>(&call)) {
      const PageOutcome& outcome = treated->outcome;
      // A failed repair stands out in red among thousands of cleaned rows.
      if (outcome.Failed()) {
        rows.push_back({ShownPath(outcome.path), {texts::NotCleaned}, Red});
      } else {
        rows.push_back({ShownPath(outcome.path), {texts::Cleaned}, std::nullopt});
      }
      scanning = &outcome.path;
      counts = &treated->counts;
    } else {
      flush();
      std::get<PostedCall>(call).call();
    }
  }
  flush();
}

}  // namespace pagescour::ui
