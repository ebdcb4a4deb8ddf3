/*
 * Turns a scan event into fixed text equal to its enumerator's spelling, so tests can compare and
 * print events as words instead of numbers.
 */
#pragma once

// The names tests write scan events down by.

#include "engine/ScanEvent.h"

namespace pagescour::testing {

// The returned pointer is to a string literal, so it stays valid for the whole run and the caller
// must not free it. NameOf in FaultyFileSystem.h is an overload for Operation; the argument's type
// picks between them.
inline const char* NameOf(ScanEvent event) {
  // With no default label, a compiler that checks switches over enums can point out an enumerator
  // that has no case here.
  switch (event) {
    case ScanEvent::FolderNotListed:
      return "FolderNotListed";
    case ScanEvent::SubfolderNotEntered:
      return "SubfolderNotEntered";
    case ScanEvent::ListingCut:
      return "ListingCut";
    case ScanEvent::PseudoFileSystem:
      return "PseudoFileSystem";
    case ScanEvent::PageNotRead:
      return "PageNotRead";
    case ScanEvent::BackupFailed:
      return "BackupFailed";
    case ScanEvent::RepairFailed:
      return "RepairFailed";
    case ScanEvent::PageBusy:
      return "PageBusy";
    case ScanEvent::PageChanged:
      return "PageChanged";
    case ScanEvent::OtherLinksInfected:
      return "OtherLinksInfected";
    case ScanEvent::NameUnreachable:
      return "NameUnreachable";
    case ScanEvent::LeftoverRemoved:
      return "LeftoverRemoved";
    case ScanEvent::LeftoverKept:
      return "LeftoverKept";
    case ScanEvent::ChangedSinceRepair:
      return "ChangedSinceRepair";
    case ScanEvent::PageMissing:
      return "PageMissing";
    case ScanEvent::PageOrBackupNotRead:
      return "PageOrBackupNotRead";
    case ScanEvent::BackupNotWritten:
      return "BackupNotWritten";
    case ScanEvent::PageUnreachable:
      return "PageUnreachable";
    case ScanEvent::BackupRefused:
      return "BackupRefused";
    case ScanEvent::BackupFolderRefused:
      return "BackupFolderRefused";
    case ScanEvent::BackupFolderNotRead:
      return "BackupFolderNotRead";
    case ScanEvent::WatchOverflow:
      return "WatchOverflow";
    case ScanEvent::WatchLimitReached:
      return "WatchLimitReached";
    case ScanEvent::WatchedFolderGone:
      return "WatchedFolderGone";
  }
  // Reached for a value that matches no case, such as an integer cast to ScanEvent; without it the
  // function would run off its end without returning a value.
  return "?";
}

}  // namespace pagescour::testing
