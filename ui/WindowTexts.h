#pragma once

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

}  // namespace pagescour::ui::texts
