#pragma once
// The progress interface every long operation of the transfer library
// reports through; each report answers whether the user has cancelled.
// A host may pass its own; otherwise the library shows its own dialog.

#include <string>

#include "platform/WinTypes.h"

class CDSCWProgress {
 public:
  CDSCWProgress() = default;
  CDSCWProgress(const CDSCWProgress&) = default;
  CDSCWProgress& operator=(const CDSCWProgress&) = default;
  virtual ~CDSCWProgress() = default;

  // False: no progress display; the caller goes on without one.
  virtual bool Start(HWND parent, int total, int first) = 0;
  virtual void Finish() = 0;
  virtual bool SetPos(int position) = 0;
  virtual bool Step(int steps) = 0;
  virtual bool SetText(const std::string& text) = 0;
  virtual bool Pump() = 0;
};

// Nothing in the system derives from it or calls it; hosts may.
class CDSCDownloading {
 public:
  CDSCDownloading() = default;
  CDSCDownloading(const CDSCDownloading&) = default;
  CDSCDownloading& operator=(const CDSCDownloading&) = default;
  virtual ~CDSCDownloading() = default;
  virtual void Downloading() = 0;
};
