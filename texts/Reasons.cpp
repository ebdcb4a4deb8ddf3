/*
 * Turns a scan event and a system error number into the Chinese text shown to the user. WhatText
 * gives the opening words, and ReasonText the explanation after them. ReasonText tries the restore
 * table first, then the table of fixed reasons, and falls back to the system's description of the
 * error. Both tables signal "no entry" with null, and the functions keep no state between calls.
 */
#include "texts/Reasons.h"

#include "texts/ResultTexts.h"

namespace pagescour::texts {
namespace {

// The reason of an event that no system call gives; null for those it does.
const char* OwnReason(ScanEvent event) {
  switch (event) {
    case ScanEvent::PseudoFileSystem:
      return "这是内核生成的伪文件系统（proc、sysfs 等），其中没有网页文件";
    case ScanEvent::PageBusy:
      return "网页正被其他程序打开写入";
    case ScanEvent::PageChanged:
      return "网页在清除期间被其他程序改动";
    case ScanEvent::OtherLinksInfected:
      return "网页还有其他硬链接，它们仍指向未清除的内容";
    case ScanEvent::NameUnreachable:
      return "名称含本机代码页没有的字符，且没有短名称可用";
    case ScanEvent::LeftoverRemoved:
      return "清除中途被终止时留下的副本，只有本用户能读；网页本身完好";
    case ScanEvent::LeftoverKept:
      return "其中有清除时另存的文件（网页在清除期间被改动），请查看后自行删除";
    case ScanEvent::BackupFolderRefused:
      return "它不属于本用户，或其他用户可以写入";
    case ScanEvent::WatchOverflow:
      return "系统的事件队列已满，丢失的变化由重新扫描补上";
    case ScanEvent::WatchedFolderGone:
      return "监视的文件夹已被删除或替换";
    case ScanEvent::WatchLimitReached:
      return "系统允许的监视数已达上限，此后的文件夹未被监视（已监视的照常监视）";
    // An event without a case here gets its reason from the error number, so a new event that
    // comes with no system error needs its own case, or ReasonText reports an unknown reason.
    default:
      return nullptr;
  }
}

// Why a restore did not put a page back, in its own words; null for the other events.
const char* RestoreReason(ScanEvent event) {
  switch (event) {
    case ScanEvent::ChangedSinceRepair:
      return "网页在清除后又被改动过，既不同于备份，也不同于备份清除后的样子（用 --force "
             "仍然恢复）";
    case ScanEvent::PageMissing:
      return "网页已不存在";
    case ScanEvent::PageOrBackupNotRead:
      return "无法读取网页或其备份，或网页正被写入";
    case ScanEvent::BackupNotWritten:
      return "无法把备份写回网页，网页保持原样";
    case ScanEvent::PageUnreachable:
      return "无法从所给的文件夹逐级到达网页所在的文件夹（路径中有符号链接或不是文件夹），网页未动";
    case ScanEvent::BackupRefused:
      return "备份不可信（不属于本用户、有其他硬链接或不是普通文件），未使用";
    default:
      return nullptr;
  }
}

}  // namespace

// What happened, in the words a notice begins with.
const char* WhatText(ScanEvent event) {
  switch (event) {
    case ScanEvent::FolderNotListed:
      return "无法读取文件夹";
    case ScanEvent::SubfolderNotEntered:
      return "无法进入子文件夹";
    case ScanEvent::ListingCut:
      return "文件夹未能读完";
    case ScanEvent::PseudoFileSystem:
      return "未扫描文件夹";
    case ScanEvent::PageNotRead:
      return "无法读取网页（可能仍被感染）";
    case ScanEvent::BackupFailed:
      return "无法备份（照常清除）";
    case ScanEvent::RepairFailed:
    case ScanEvent::PageBusy:
    case ScanEvent::PageChanged:
      return NotCleaned;
    case ScanEvent::OtherLinksInfected:
      return "只清除了这一个名字";
    case ScanEvent::NameUnreachable:
      return "无法打开（名称超出本机代码页）";
    case ScanEvent::LeftoverRemoved:
      return "已删除上次运行留下的临时文件夹";
    case ScanEvent::LeftoverKept:
      return "上次运行留下的临时文件夹未删除";
    // These are the same six events RestoreReason has a case for; they share one heading, and only
    // the reason tells them apart.
    case ScanEvent::ChangedSinceRepair:
    case ScanEvent::PageMissing:
    case ScanEvent::PageOrBackupNotRead:
    case ScanEvent::BackupNotWritten:
    case ScanEvent::PageUnreachable:
    case ScanEvent::BackupRefused:
      return "恢复失败";
    case ScanEvent::BackupFolderRefused:
      return "备份文件夹不可信，其中的备份未使用";
    case ScanEvent::BackupFolderNotRead:
      return "无法读取备份文件夹";
    case ScanEvent::WatchOverflow:
      return "监视事件丢失，重新扫描";
    case ScanEvent::WatchLimitReached:
      return "无法监视更多文件夹";
    case ScanEvent::WatchedFolderGone:
      return "停止监视";
  }
  // Reached only by a value without a case above. With no default label, a compiler's switch
  // warning can point out an enumerator that was left out.
  return "";
}

std::string SystemReason(fs::ErrorNumber error) {
  if (error == 0) return "原因不明";
  const std::string described = fs::DescribeSystemError(error);
  // An error the system has no words for still shows its number: 5 becomes "系统错误 5".
  return described.empty() ? "系统错误 " + std::to_string(error) : described;
}

std::string ReasonText(ScanEvent event, fs::ErrorNumber error) {
  if (const char* restore = RestoreReason(event)) {
    // A page that is gone needs no system's word; a folder out of reach always has one.
    const bool systemSaidWhy = error != 0 && event != ScanEvent::PageMissing;
    // With error 0, BackupNotWritten returns its own sentence alone; with a nonzero error the
    // system's words follow after "：". PageUnreachable gets that suffix even for 0, which then
    // reads "原因不明".
    if (event != ScanEvent::PageUnreachable && !systemSaidWhy) return restore;
    return std::string(restore) + "：" + SystemReason(error);
  }
  // A fixed reason wins over the error number: PageBusy reads the same whatever error is passed.
  const char* own = OwnReason(event);
  return own != nullptr ? std::string(own) : SystemReason(error);
}

}  // namespace pagescour::texts
