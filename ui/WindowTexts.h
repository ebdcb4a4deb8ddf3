#pragma once

#include <chrono>
#include <string>

#include "texts/ResultTexts.h"

// The window's texts, in UTF-8 like every text of the controls layer; each backend converts
// them to what its toolkit takes.
namespace pagescour::ui::texts {

inline constexpr const char* FullDiskIdle = "全盘扫描";
inline constexpr const char* ChosenFolderIdle = "扫描特定路径";
inline constexpr const char* Stop = "停止扫描";
inline constexpr const char* FolderPrompt = "选择扫描路径";
inline constexpr const char* CloseQuestion = "扫描尚未结束，确定要关闭程序吗？";
inline constexpr const char* QuestionCaption = "pagescour";
inline constexpr const char* WholeFileSystemQuestion = "确定要扫描整个 / 吗？";

using pagescour::texts::Cleaned;
using pagescour::texts::NotCleaned;
// The rows of what a scan could not look at, and of a page repaired without its backup.
inline constexpr const char* NotRead = "无法读取";
inline constexpr const char* NotBackedUp = "未备份";
inline constexpr const char* ScanningPrefix = "正在扫描：";
inline constexpr const char* ScanStarted = "扫描开始";
inline constexpr const char* HintScanStarted = "status: begin";
inline constexpr const char* Idle = "空闲";
inline constexpr const char* HintIdle = "status:idle";
// Asked before the first scan with a code of several lines, which follows it line by line.
inline constexpr const char* MultiLineCodeQuestion =
    "要清除的代码有多行，将逐字查找下面这几行（换行按 LF 与 CRLF 两种都查找）：";

using pagescour::texts::Counts;
using pagescour::texts::Found;
using pagescour::texts::NotRestored;
using pagescour::texts::Restorable;
using pagescour::texts::Restored;

inline constexpr const char* CheckFolderPrompt = "选择只检查的路径（不做修改）";
inline constexpr const char* RestoreFolderPrompt = "选择要恢复备份的路径";
inline constexpr const char* ExportPrompt = "导出结果";
inline constexpr const char* ExportName = "pagescour-结果.csv";
// The result list's context menu.
inline constexpr const char* MenuCheckOnly = "只检查…";
inline constexpr const char* MenuRestore = "恢复备份…";
inline constexpr const char* MenuCopy = "复制";
inline constexpr const char* MenuExport = "导出…";
inline constexpr const char* HintOpenBackups = "单击打开备份文件夹：";

// A span of time as the status bar tells it: "3.2 秒" below a minute, "2 分 5 秒" below an hour,
// "1 小时 2 分 5 秒" beyond.
std::string Duration(std::chrono::milliseconds elapsed);
// The last status of a scan that ran to its end or was stopped: "已完成，用时 3.2 秒".
inline std::string Finished(std::chrono::milliseconds elapsed) {
  return "已完成，用时 " + Duration(elapsed);
}
inline std::string Stopped(std::chrono::milliseconds elapsed) {
  return "已停止，用时 " + Duration(elapsed);
}
// Told after the last status where the scan made backups.
inline std::string BackupsIn(const std::string& shownFolder) { return "；备份在 " + shownFolder; }
inline std::string ExportFailed(const std::string& shownFile) { return "无法写入 " + shownFile; }
inline std::string Exported(const std::string& shownFile) { return "已导出到 " + shownFile; }
using pagescour::texts::RestoreCounts;

// The watch: its check box, the status while it waits for changes (a folder, or every drive
// in short, the drives in the hint), the rows of what it could not see, and how it ended
// when nobody stopped it.
inline constexpr const char* WatchBoxCaption = "持续监视";
inline constexpr const char* WatchingPrefix = "正在监视：";
inline constexpr const char* AllDrives = "所有磁盘";
inline constexpr const char* WatchedFolderGone = "停止监视";
inline constexpr const char* NotWatched = "未监视";
inline constexpr const char* Rescanned = "重新扫描";
inline std::string WatchEndedNoFolder(std::chrono::milliseconds elapsed) {
  return "监视已结束：没有可监视的文件夹了，用时 " + Duration(elapsed);
}
inline std::string WatchFailed(const std::string& reason, std::chrono::milliseconds elapsed) {
  return "无法监视文件夹（" + reason + "），用时 " + Duration(elapsed);
}

}  // namespace pagescour::ui::texts
