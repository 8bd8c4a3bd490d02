#pragma once
// The burn engine's entry for the disc wizard: Burn and Erase start the
// work on a thread of the engine and report through the callback's window
// (WM_WVCD_NOTIFY): control state busy (4, 2) and busy flag (5, 1) first,
// percent while it runs, control state idle (4, 3) and busy flag (5, 0)
// after, and last the end (2, 1 or the failure). A negative result means
// nothing was started and nothing will be posted.

#include <atomic>
#include <string>
#include <thread>

#include "burnhub/BurnSources.h"
#include "burnhub/CBurnCallback.h"
#include "burnhub/CBurnDevUIParam.h"
#include "burnhub/CBurningDeviceMgr.h"

namespace burnhub {

struct BurnRequest {
  CBurnDataSource* source;
  CBurnDevUIParam* params;
  ICallBack* callback;
  CBurningDeviceMgr* devices;
  DWORD reserved[6];
};

struct EraseRequest {
  DWORD kind;  // 2
  CBurnDevUIParam* params;
  ICallBack* callback;
  CBurningDeviceMgr* devices;
  DWORD reserved1;
  DWORD reserved2;
  DWORD fast;  // 1: blank only what reuse needs
  DWORD reserved[6];
};

// A notification of the engine for the burn page's controls: the page's
// window, the objects of the burn, the numbers of its status text, progress
// bar and second text, and the notification (WM_WVCD_NOTIFY's type and value).
struct BurnNotifyRecord {
  HWND window;
  ICallBack* callback;
  CBurningDeviceMgr* devices;
  CBurnDevUIParam* params;
  int statusText;
  int progressBar;
  int secondText;
  WPARAM type;
  LPARAM value;
  DWORD reserved[2];
};

class CXBurnFactory {
 public:
  CXBurnFactory() = default;
  ~CXBurnFactory();
  CXBurnFactory(const CXBurnFactory&) = delete;
  CXBurnFactory& operator=(const CXBurnFactory&) = delete;

  // Names the engine's settings key ("Software\<module>\<version>").
  HRESULT InitReg(const char* module, const char* version);
  HRESULT Burn(const BurnRequest& request);
  HRESULT Erase(const EraseRequest& request);
  bool IsBusy() const { return busy_; }
  // Waits for a running burn or erase to end.
  void Wait();
  // Shows a notification that the page does not handle itself (types other
  // than the control state and busy flag) in the page's controls: a status
  // code starts a step (progress at 0), percent moves the progress bar and
  // shows "n%" in the second text, the end leaves the bar full (1) or empty,
  // a text (type 3, the value its address) goes to the status text. S_FALSE
  // for types it does not show. Called on the user-interface thread; it is
  // part of the window layer's library BurnhubUi.
  HRESULT OnCBNotifyFilter(const BurnNotifyRecord& record);

 private:
  template <class Work>
  HRESULT Run(ICallBack* callback, IBurnDevice* device, Work work);

  std::string settingsKey_;
  std::atomic<bool> busy_{false};
  std::thread worker_;
};

}  // namespace burnhub
