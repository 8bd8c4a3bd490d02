#pragma once
// The preview-dialog base class of the settings dialogs with a before/after
// preview.
//
// The preview proper is the in-process component KpViewProxy, created by its
// class id through the registry and never linked in: it replaces the dialog's
// preview control with its before and after views and puts its command bar at
// the object-pick control. When that class is not registered the dialog uses a
// small in-process server of its own (CreateKpViewProxy) that renders the after
// view through the same effect call and draws both pictures side by side in the
// preview control.

#include <memory>

#include <wx/timer.h>

#include "kpibase/KpViewServer.h"
#include "Flexpane/ResizeDlg.h"
#include "kpibase/KpViewParam.h"
#include "platform/Com.h"

// Control numbers of a preview dialog template.
constexpr UINT IDC_KPVIEW_PREVIEW = 220;    // the before/after area
constexpr UINT IDC_KPVIEW_PICKOBJ = 222;    // choose one of several objects
constexpr UINT IDC_KPVIEW_THUMBNAIL = 223;  // choose the area shown
constexpr UINT IDC_KPVIEW_STYLEBOX = 224;   // add the settings to the presets
constexpr UINT IDC_KPVIEW_FULLVIEW = 225;   // full-size preview
// Timer of the preview refresh.
constexpr UINT_PTR KPVIEW_TIMER_ID = 2487;

// Preview servers are released, never deleted.
struct KpViewProxyRelease {
  void operator()(IKpViewProxy* proxy) const {
    if (proxy) proxy->Release();
  }
};
using KpViewProxyPtr = std::unique_ptr<IKpViewProxy, KpViewProxyRelease>;

// The in-process stand-in server, for when KpViewProxy is not registered.
KpViewProxyPtr CreateKpViewProxy();

enum enumTimeMark { TM_IDLE = 0, TM_CHANGED = 1, TM_REFRESH = 2 };

class CKpViewDlgBase : public CResizeDlg {
 public:
  CKpViewDlgBase();
  CKpViewDlgBase(UINT nIDTemplate, wxWindow* pParent);
  ~CKpViewDlgBase() override;

  // Runs the dialog from `templ` of `module` over a copy of `param`.
  virtual INT_PTR DoModal(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, wxWindow* parent);
  using CResizeDlg::DoModal;

  IKpViewProxy* GetKpViewProxyPtr() const { return m_pProxy.get(); }
  // The dialog whose preview runs (one at a time in a process), or null.
  static CKpViewDlgBase* ActiveKpView();
  tagKPVIEWPARAM* GetKpViewParam() { return &m_param; }
  // 0 shows the source in the before view (for applying), 1 the result.
  void SwitchBufferTo(int view) { m_nView = view; }
  int GetShownBuffer() const { return m_nView; }

  void SetKpViewStyle(DWORD style) { m_dwViewStyle = style; }
  void EnablePartialRender(int enable) { m_bPartialRender = enable; }
  void MoveTimeMark(enumTimeMark mark) { m_eTimeMark = mark; }
  enumTimeMark GetTimeMark() const { return m_eTimeMark; }
  void SetPreviewSettings(int first, int second) {
    m_nPreviewSetting1 = first;
    m_nPreviewSetting2 = second;
  }
  void SetDocImgFlag(int flag) { m_bDocImg = flag; }
  int GetDocImgFlag() const { return m_bDocImg; }
  // Keeps the refresh timer running for the dialog's life.
  void SetKeepTimer(int keep) { m_bKeepTimer = keep; }
  void StartTimer(UINT ms);

 protected:
  BOOL OnInitDialog() override;
  virtual void vfnPreInitKpView() {}
  virtual BOOL init_kpview_ctrl();
  virtual void vfnInitKpViewParam() {}
  virtual void vfnGeneralUtilSetting() {}
  // The effect call of the preview; the derived dialog renders here. The
  // callback record is given only when applying; ppDestMask only when the
  // record's bSupportMask is set.
  virtual int vfnDoEffectCallBack(void* src, void* srcMask, void** ppDest, void** ppDestMask,
                                  DSAIK32PCB* pcb) {
    return 0;
  }
  // The effect call of the partial render: writes the result of `rect` into
  // the full-image blocks `image` (and `mask` when given).
  virtual int vfnDoTileEffectCallBack(void* src, void* srcMask, BYTE* image, BYTE* mask, RECT rect,
                                      DSAIK32PCB* pcb) {
    return 0;
  }
  // Renders the after view again when the settings changed.
  virtual void vfnUpdateKpView();
  // The timer: a change waits one tick, then the preview refreshes.
  virtual void OnKpViewTimer();
  // WM_TIMER 2487 refreshes at once (the time mark decides what happens).
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The effect functions handed to the server; they reach the active dialog.
  static int StaticEffect(int quality, void* options, int srcType, void* src, void* srcMask,
                          void** ppDest, DSAIK32PCB* pcb);
  static int StaticMaskEffect(int quality, void* options, int srcType, void* src, void* srcMask,
                              void** ppDest, void** ppDestMask, int* result1, int* result2,
                              DSAIK32PCB* pcb);
  static int StaticTileEffect(int quality, void* options, int srcType, void* src, void* srcMask,
                              BYTE* image, BYTE* mask, RECT rect, DSAIK32PCB* pcb);
  void ReleaseProxy();

  KpViewProxyPtr m_pProxy;
  tagKPVIEWPARAM m_param{};
  int m_bDocImg = 0;
  enumTimeMark m_eTimeMark = TM_IDLE;
  DWORD m_dwViewStyle = 0;
  int m_bPartialRender = 0;
  int m_nPreviewSetting1 = 0;
  int m_nPreviewSetting2 = 1024;
  int m_bKeepTimer = 0;
  int m_nView = 1;
  std::unique_ptr<wxTimer> m_timer;
};
