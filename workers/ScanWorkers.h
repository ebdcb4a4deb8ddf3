#pragma once

#include "engine/state/ScanHost.h"
#include "workers/TThread.h"

namespace pagescour {

// Walks every removable, fixed and network drive.
class TMyThread : public TThread {
 public:
  explicit TMyThread(ScanHost& host) : host_(host) {}
  // The body must end before any part of the worker goes away.
  ~TMyThread() override { WaitFor(); }

 protected:
  void Execute() override { FullDiskScan(); }
  ScanHost& Host() { return host_; }

 private:
  void FullDiskScan();
  ScanHost& host_;
};

// Walks the chosen folder.
class TMyThread2 : public TMyThread {
 public:
  using TMyThread::TMyThread;
  ~TMyThread2() override { WaitFor(); }

 protected:
  void Execute() override { ChosenFolderScan(); }

 private:
  void ChosenFolderScan();
};

}  // namespace pagescour
