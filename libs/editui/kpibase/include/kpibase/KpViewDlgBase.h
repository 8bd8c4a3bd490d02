#pragma once
// The preview-dialog base class of the settings dialogs with a before/after
// preview, and what it needs of the preview server.
//
// The preview server proper (a component of its own) is not part of this
// library; until it is built, CKpViewDlgBase uses a small in-process server
// (CreateKpViewProxy) that renders the after view through the dialog's
// effect call and shows the before and after pictures side by side in the
// dialog's preview control. Only the calls below cross between dialog and
// server, so the component can take its place without touching the dialogs.

#include <functional>
#include <memory>

#include <wx/timer.h>
#include <wx/weakref.h>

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

// The effect call of a dialog: renders `src` (and its mask) into *ppDest
// (and *ppDestMask); the callback record is given only when applying.
using KPVIEW_EFFECT = std::function<int(void* src, void* srcMask, void** ppDest,
                                        void** ppDestMask, DSAIK32PCB* pcb)>;

class IKpViewProxy {
 public:
  virtual ~IKpViewProxy() = default;
  // Binds the server to the dialog's record, preview control and effect.
  virtual HRESULT InitKpView(UINT previewCtrlId, UINT benchmarkCtrlId, wxWindow* dialog,
                             tagKPVIEWPARAM* action, KPVIEW_EFFECT effect) = 0;
  // Renders the after view again from the current options.
  virtual HRESULT RefreshKpView() = 0;
  // Adds settings to the preset palette; a reference of more than 16
  // characters is E_INVALIDARG.
  virtual HRESULT AddToStylebox2(void* options, int size, const char16_t* title,
                                 const char16_t* reference, int update) = 0;
  // Renders the whole result into the caller's destination, reports code 8
  // with (uID, ID) and shows it.
  virtual HRESULT OnPreViewEx(int size, const char16_t* title, void* options, UINT uID,
                              POINT* ID) = 0;
  // Applies the effect to the caller's image(s) with progress.
  virtual HRESULT ApplyToDocImg() = 0;
  // Copies the after view into the caller's destination (or applies when
  // it cannot), then reports code 8.
  virtual HRESULT RefreshDocImg() = 0;
  virtual int get_NumOfSelectedObjs() = 0;
  virtual HRESULT OnPickObjByIIO(UINT benchmarkCtrlId, int* currentPos) = 0;
  virtual HRESULT OnThumbnail(const char16_t* title, int* currentPos) = 0;
  // The pictures shown (the server's own; null before the first render).
  virtual void* BeforeBuffer() = 0;
  virtual void* AfterBuffer() = 0;
};

// The in-process stand-in server.
std::unique_ptr<IKpViewProxy> CreateKpViewProxy();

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
  // The effect call of the preview; the derived dialog renders here.
  virtual int vfnDoEffectCallBack(void* src, void* srcMask, void** ppDest, void** ppDestMask,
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
  void PaintPreview(wxPaintEvent& event);

  std::unique_ptr<IKpViewProxy> m_pProxy;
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
