#pragma once
// The callback through which the burn engine and the disc compilers report
// to the disc wizard's page: status codes, percent and results become
// WM_WVCD_NOTIFY messages posted to the page's window, and the page's abort
// flag answers every progress call with a cancel.

#include "burnhub/BurnInterfaces.h"

namespace burnhub {

// The wizard's report message (WM_APP + 1); wParam is the kind, lParam the value.
constexpr UINT WM_WVCD_NOTIFY = 0x8001;
constexpr WPARAM kNotifyStatus = 0;    // a status code
constexpr WPARAM kNotifyPercent = 1;
constexpr WPARAM kNotifyEnd = 2;       // 1, or the failure's HRESULT
constexpr WPARAM kNotifyText = 3;      // the address of a status text
constexpr WPARAM kNotifyControls = 4;  // 2 or 5 busy, 3 or 6 idle
constexpr WPARAM kNotifyBusy = 5;      // 1 busy, 0 idle

class ICallBack {
 public:
  virtual HRESULT Function(LONG status) = 0;
  virtual HRESULT Progress(LONG percent, LONG* cancel) = 0;
  virtual HRESULT PostResult(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual IKCDRProgress* GetIKCDRProg() = 0;
  virtual IKdvdProgress* GetIKdvdProg() = 0;
  virtual void Reset() = 0;
  virtual BOOL IsAbort() = 0;
  virtual void SetUserAbort(BOOL flag) = 0;

 protected:
  ~ICallBack() = default;
};

// Lives as long as its owner (the wizard's page); AddRef and Release count
// nothing. Its progress interfaces may be called from any thread.
class CBurnCallback final : public ICallBack, public IKCDRProgress, public IKdvdProgress {
 public:
  CBurnCallback() = default;
  void Init(HWND window) { window_ = window; }
  HWND Window() const { return window_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  // Posts (status) and (percent); Progress answers a cancel while the abort
  // flag is set.
  HRESULT Function(LONG status) override;
  HRESULT Progress(LONG percent, LONG* cancel) override;
  HRESULT PostResult(UINT message, WPARAM wParam, LPARAM lParam) override;
  IKCDRProgress* GetIKCDRProg() override { return this; }
  IKdvdProgress* GetIKdvdProg() override { return this; }
  void Reset() override { abort_ = 0; }
  BOOL IsAbort() override { return abort_; }
  void SetUserAbort(BOOL flag) override { abort_ = flag; }

 private:
  volatile LONG abort_ = 0;
  HWND window_ = nullptr;
};

}  // namespace burnhub
