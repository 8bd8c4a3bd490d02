#include "kpibase/KpViewDlgBase.h"

#include <vector>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "k32Base/k32Base.h"
#include "kpibase/KPIPlugin.h"
#include "platform/ComObject.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Messages.h"

namespace {

constexpr size_t kMaxReference = 16;

// A missing record or callback counts as an answer of 0, so callers may report without checking
// pcb first.
int ReportToHost(DSAIK32PCB* pcb, int code, INT_PTR p1, INT_PTR p2, void* data) {
  return pcb && pcb->pProcessCBFct ? pcb->pProcessCBFct(code, p1, p2, data) : 0;
}

// The picture of a buffer of 8 or 24 bits a pixel; not IsOk() for others.
wxImage ImageOf(void* buffer) {
  // bpp holds bytes per pixel here: 1 is grey, 3 is colour. A row 100 pixels wide at 3 bytes needs
  // a 300-byte line buffer.
  int w = 0, h = 0, bpp = 0;
  if (!buffer || !buf32GetWHU(static_cast<HBUF32>(buffer), &w, &h, &bpp) || (bpp != 1 && bpp != 3))
    return wxImage();
  std::vector<BYTE> row(static_cast<size_t>(w) * static_cast<size_t>(bpp));
  // The false leaves the pixels uninitialised, which is fine because the loops write all of them;
  // if a line can't be read, an empty image is returned instead of a half-filled one.
  wxImage image(w, h, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < h; ++y) {
    if (!buf32Line(static_cast<HBUF32>(buffer), y, BUF32_LINE_READ, row.data())) return wxImage();
    for (int x = 0; x < w; ++x, out += 3) {
      const BYTE* p = &row[static_cast<size_t>(x) * static_cast<size_t>(bpp)];
      out[0] = p[0];
      // Grey repeats its one byte in all three channels, since wxImage stores three bytes a pixel.
      out[1] = bpp == 3 ? p[1] : p[0];
      out[2] = bpp == 3 ? p[2] : p[0];
    }
  }
  return image;
}

// Draws `image` scaled into `area`, keeping its proportions.
void DrawFitted(wxDC& dc, const wxImage& image, const wxRect& area) {
  if (!image.IsOk() || area.width <= 0 || area.height <= 0) return;
  // The smaller ratio wins so both sides fit. A 400x200 image in a 96x96 area gets min(0.24, 0.48)
  // = 0.24, is drawn at 96x48 and starts 24 pixels down.
  const double scale = std::min(static_cast<double>(area.width) / image.GetWidth(),
                                static_cast<double>(area.height) / image.GetHeight());
  // Very flat or narrow pictures would round to 0 and wxImage can't scale to that: 1000x1 into
  // 96x96 gives a height of 0.096, raised here to 1.
  const int w = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int h = std::max(1, static_cast<int>(image.GetHeight() * scale));
  dc.DrawBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR)),
                area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
}

// The in-process stand-in server: one object, before and after pictures
// drawn side by side in the dialog's preview control. What it cannot do
// (several objects, palettes, the view's own actions) it refuses.
class CKpViewProxyStandIn : public platform::ComObject<IKpViewProxy> {
 public:
  // The control can outlive this object, so the paint handler has to be unbound or it would run on
  // a destroyed one. The weak reference is null if the control went first.
  ~CKpViewProxyStandIn() override {
    if (wxWindow* area = m_area.get()) area->Unbind(wxEVT_PAINT, &CKpViewProxyStandIn::Paint, this);
    FreeAfter();
  }

  HRESULT InitKpView(UINT nStaticID, UINT nBenchmarkCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                     int nEffectID, void* pOption, void* pfnEffectAction) override {
    return InitKpViewEx(nStaticID, nBenchmarkCtrlID, hDlg, pAction, nEffectID, pOption,
                        pfnEffectAction, nullptr);
  }
  HRESULT InitKpViewEx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                       int nEffectID, void* pOption, void* pfnEffectAction,
                       KPVIEW_MSGCALLBACK lpMsgCallback) override {
    return InitKpViewEx2(nStaticID, nCtrlID, hDlg, pAction, nEffectID, pOption, pfnEffectAction,
                         lpMsgCallback, 9);
  }
  HRESULT InitKpViewExx(UINT, UINT, HWND, tagKPVIEWPARAM*, int, void*, void*,
                        KPVIEW_MSGCALLBACK) override {
    return E_NOTIMPL;  // no partial render here
  }
  HRESULT InitKpViewEx2(UINT nStaticID, UINT, HWND hDlg, tagKPVIEWPARAM* pAction, int nEffectID,
                        void* pOption, void* pfnEffectAction, KPVIEW_MSGCALLBACK,
                        DWORD) override {
    wxWindow* dialog = platform::ui::GetHandleWindow(hDlg);
    if (!dialog || !pAction || !pfnEffectAction) return E_FAIL;
    if (nEffectID != KPVIEW_EFFECT_PLUGIN) return E_NOTIMPL;
    // The record is kept by pointer, not copied, so buffers changed in it later are picked up at
    // the next refresh. bSupportMask is the exception: it is read once here and fixes the
    // signature CallEffect uses.
    m_action = pAction;
    m_option = pOption;
    m_supportMask = pAction->bSupportMask != 0;
    m_effect = pfnEffectAction;
    m_objects = 1;
    // The host may overwrite the count through the data pointer. With no callback it stays 1, and
    // an answer below 1 is raised to 1 so that IsLastObj still has a last object.
    ReportToHost(pAction->pdsPCB, KPICB_OBJECT_COUNT, 0, 0, &m_objects);
    if (m_objects < 1) m_objects = 1;
    // A dialog without this control still initialises; the effect runs but nothing is painted.
    if (wxWindow* area = dialog->FindWindow(static_cast<long>(nStaticID))) {
      m_area = area;
      area->Bind(wxEVT_PAINT, &CKpViewProxyStandIn::Paint, this);
    }
    return RefreshKpView();
  }

  // The effect writes into locals first, so a failed run drops its partial output and leaves the
  // previous after picture in place. The old buffers are freed once the new ones exist. The null
  // pcb marks this as a preview run for CallEffect.
  HRESULT RefreshKpView() override {
    if (!m_action) return E_FAIL;
    void* after = nullptr;
    void* afterMask = nullptr;
    if (!CallEffect(m_action->pSrcBuf, m_action->pSrcMask, &after, &afterMask, nullptr)) {
      ResetBuf0(&after);
      ResetBuf0(&afterMask);
      return E_FAIL;
    }
    FreeAfter();
    m_after = after;
    m_afterMask = afterMask;
    Repaint();
    return S_OK;
  }

  HRESULT AddToStylebox(int nOptionSize, const char16_t* title, const char16_t* ref,
                        BOOL bUpdate) override {
    return AddToStylebox2(m_option, nOptionSize, title, ref, bUpdate);
  }
  HRESULT AddToStylebox2(void*, int, const char16_t*, const char16_t* reference, BOOL) override {
    // 16 characters pass this check and 17 are an invalid argument; a reference that passes is
    // still refused below.
    if (reference && std::char_traits<char16_t>::length(reference) > kMaxReference) return E_INVALIDARG;
    return E_FAIL;  // this server keeps no preset palette
  }
  HRESULT OnPreView(int nOptionSize, const char16_t* szTitle, void* pOption) override {
    return OnPreViewEx(nOptionSize, szTitle, pOption, 0, nullptr);
  }
  HRESULT OnPreViewEx(int, const char16_t*, void*, UINT uID, POINT* ID) override {
    // ApplyToDocImg has checked m_action by the time it succeeds, which is why the report below
    // uses it unchecked. The host is told after the result is in the destination slot, not before.
    const HRESULT hr = ApplyToDocImg();
    if (hr < 0) return hr;
    ReportToHost(m_action->pdsPCB, KPICB_RESULT_WRITTEN, static_cast<INT_PTR>(uID),
                 reinterpret_cast<INT_PTR>(ID), m_action->pdsPCB ? m_action->pdsPCB->pData : nullptr);
    return S_OK;
  }

  // Runs the effect again with the host's pcb and writes straight into the caller's destination
  // slot. The preview buffers are not touched, and the result mask is freed because the caller has
  // no slot for it.
  HRESULT ApplyToDocImg() override {
    if (!m_action || !m_action->ppDestBuf) return E_FAIL;
    wxBusyCursor wait;
    void* mask = nullptr;
    const bool ok = CallEffect(m_action->pSrcBuf, m_action->pSrcMask, m_action->ppDestBuf, &mask,
                               m_action->pdsPCB);
    ResetBuf0(&mask);
    return ok ? S_OK : E_FAIL;
  }

  // Reuses the finished preview as the document result when it can. If width, height and bytes per
  // pixel all agree, m_after is merged into the destination; an 800x600 preview against a
  // 1600x1200 destination makes the effect run again instead.
  HRESULT RefreshDocImg() override {
    if (!m_action || !m_action->pdsPCB || !m_action->ppDestBuf) return E_FAIL;
    void* dest = *m_action->ppDestBuf;
    int dw = 0, dh = 0, db = 0, aw = 0, ah = 0, ab = 0;
    const bool same = dest && m_after &&
                      buf32GetWHU(static_cast<HBUF32>(dest), &dw, &dh, &db) &&
                      buf32GetWHU(static_cast<HBUF32>(m_after), &aw, &ah, &ab) && dw == aw &&
                      dh == ah && db == ab;
    // When both handles are the same buffer, there is nothing to copy.
    if (dest != m_after) {
      if (same) {
        if (!buf32MergeBuf(static_cast<HBUF32>(m_after), 0, 0, aw, ah, static_cast<HBUF32>(dest), 0, 0))
          return E_FAIL;
      } else if (ApplyToDocImg() < 0) {
        // A destination of another size gets the whole effect, never a
        // success with nothing copied.
        return E_FAIL;
      }
    }
    ReportToHost(m_action->pdsPCB, KPICB_RESULT_WRITTEN, 0, 0, m_action->pdsPCB->pData);
    return S_OK;
  }

  // Orders count from 0: with 3 objects, order 2 is the last, and with 1 object, order 0 is both
  // first and last.
  int IsFirstObj(int nObjOrder) override { return nObjOrder == 0 ? 1 : 0; }
  int IsLastObj(int nObjOrder) override { return nObjOrder + 1 == m_objects ? 1 : 0; }
  int OnPrevObj() override { return 1; }
  int OnNextObj() override { return 1; }
  int get_NumOfSelectedObjs() override { return m_objects; }
  HRESULT OnPickObjByIIO(UINT, int* currentPos) override {
    if (currentPos) *currentPos = 0;
    return 1;
  }
  // Frees the destination and also clears the slot pointer in the caller's record. From then on
  // ApplyToDocImg and RefreshDocImg fail, so nothing can be written after a cancel.
  HRESULT FreeDestBufOnCancel() override {
    if (!m_action) return E_FAIL;
    if (m_action->ppDestBuf) ResetBuf0(m_action->ppDestBuf);
    m_action->ppDestBuf = nullptr;
    return S_OK;
  }
  // The position is set to 0 even though the call is refused, so the caller doesn't go on with a
  // stale value.
  HRESULT OnThumbnail(const char16_t*, int* currentPos) override {
    if (currentPos) *currentPos = 0;
    return E_FAIL;  // no area picker in this server
  }
  HRESULT OnThumbnailForRGB48(const char16_t* title, int* currentPos) override {
    return OnThumbnail(title, currentPos);
  }
  HRESULT OnThumbnailUnRefresh(RECT* pRect, int* currentPos) override {
    if (pRect) *pRect = RECT{0, 0, 0, 0};
    if (currentPos) *currentPos = 0;
    return E_FAIL;
  }
  HRESULT InvalidateKpView() override {
    Repaint();
    return S_OK;
  }
  // The duplicate belongs to the caller and outlives later refreshes, unlike the handle from
  // get_AfterViewBuffer. FreeDupAfterViewBuffer gives it back.
  HRESULT DupAfterViewBuffer(void** lppBuffer) override {
    if (!lppBuffer) return E_POINTER;
    *lppBuffer = nullptr;
    return m_after && buf32DupBuf(static_cast<HBUF32>(m_after), reinterpret_cast<HBUF32*>(lppBuffer))
               ? S_OK
               : E_FAIL;
  }
  HRESULT FreeDupAfterViewBuffer(void* buffer) override {
    // Asking for the size with null outputs serves as a validity test, so a handle that isn't a
    // buffer is refused instead of freed.
    if (!buffer || !buf32GetWHU(static_cast<HBUF32>(buffer), nullptr, nullptr, nullptr)) return E_FAIL;
    buf32Free(static_cast<HBUF32>(buffer));
    return S_OK;
  }
  HRESULT get_AfterViewPal(HPALETTE* pPal) override { return NoPalette(pPal); }
  HRESULT dup_AfterViewPal(HPALETTE* pPal) override { return NoPalette(pPal); }
  HRESULT get_BeforeViewPal(HPALETTE* pPal) override { return NoPalette(pPal); }
  // The mask flag from the init stays in force, so the new function must have the same signature
  // as the old one. The picture doesn't change until the next refresh.
  HRESULT ResetDoEffectCallBack(void* pfn, void* pItOption) override {
    m_effect = pfn;
    m_option = pItOption;
    return S_OK;
  }
  HRESULT EnableEyeDropBtn(BOOL, BOOL) override { return S_OK; }
  HRESULT EnableEyeDrop(BOOL) override { return S_OK; }
  HRESULT ResetOrgView(void*, void*) override { return E_NOTIMPL; }
  HRESULT get_BeforeViewBuffer(void** ppBuffer) override {
    return Give(ppBuffer, m_action ? m_action->pSrcBuf : nullptr);
  }
  HRESULT get_AfterViewBuffer(void** ppBuffer) override { return Give(ppBuffer, m_after); }
  HRESULT get_BeforeViewMask(void** ppMask) override {
    return Give(ppMask, m_action ? m_action->pSrcMask : nullptr);
  }
  HRESULT get_AfterViewMask(void** ppMask) override { return Give(ppMask, m_afterMask); }
  // The stand-in has no view library: its actions are refused.
  HRESULT EnableColorInfo(BOOL) override { return E_FAIL; }
  HRESULT EnableColorInfoInResizedBuf(BOOL, float) override { return E_FAIL; }
  // Succeeds while the control exists; once the window is destroyed, the weak reference is null
  // and the call fails.
  HRESULT ShowHideKpView(BOOL bShow) override {
    if (wxWindow* area = m_area.get()) area->Show(bShow != 0);
    return m_area ? S_OK : E_FAIL;
  }
  HRESULT GetKpViewCmdWindowHandle(HWND* pHwnd) override {
    if (pHwnd) *pHwnd = nullptr;
    return E_FAIL;
  }
  HRESULT KpviewAction(int, WPARAM, LPARAM) override { return E_FAIL; }
  HRESULT KpviewBarAction(int, WPARAM, LPARAM) override { return E_FAIL; }
  HRESULT SetKpViewProcExtraData(DWORD_PTR) override { return E_FAIL; }
  HRESULT set_AfterViewMask(void*) override { return E_NOTIMPL; }
  HRESULT set_AfterViewBuffer(void*) override { return E_NOTIMPL; }
  HRESULT set_BeforeViewBuffer(void*) override { return E_NOTIMPL; }
  HRESULT set_BeforeViewMask(void*) override { return E_NOTIMPL; }

 private:
  // Lends the handle without copying it, and a null handle still counts as success. The caller
  // must not free it, and a lent after buffer is gone once a later refresh succeeds.
  static HRESULT Give(void** out, void* handle) {
    if (!out) return E_POINTER;
    *out = handle;
    return S_OK;
  }
  // Having no palette is an answer, not an error: the result is S_OK with a null handle.
  static HRESULT NoPalette(HPALETTE* pPal) {
    if (!pPal) return E_POINTER;
    *pPal = nullptr;
    return S_OK;
  }

  // The plug-in shapes of the effect function: with or without a result mask.
  bool CallEffect(void* src, void* srcMask, void** ppDest, void** ppDestMask, DSAIK32PCB* pcb) {
    if (!m_effect || !m_action) return false;
    const int q = m_action->nQualityLevel;
    const int type = m_action->nSrcImageType;
    if (m_supportMask) {
      int r1 = 0, r2 = 0;
      // The two extra int outputs go along on preview runs, where pcb is null. A run for the
      // document passes null for them and the real pcb instead.
      return reinterpret_cast<KPVIEW_PLUGIN_MASK_FN>(m_effect)(q, m_option, type, src, srcMask, ppDest,
                                                               ppDestMask, pcb ? nullptr : &r1,
                                                               pcb ? nullptr : &r2, pcb) != 0;
    }
    return reinterpret_cast<KPVIEW_PLUGIN_FN>(m_effect)(q, m_option, type, src, srcMask, ppDest, pcb) != 0;
  }

  void FreeAfter() {
    ResetBuf0(&m_after);
    ResetBuf0(&m_afterMask);
  }

  void Repaint() {
    if (wxWindow* area = m_area.get()) area->Refresh();
  }

  void Paint(wxPaintEvent& event) {
    auto* area = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!area) return;
    wxPaintDC dc(area);
    const wxSize size = area->GetClientSize();
    dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    // The right half takes the odd pixel. At 201 pixels wide, half is 100: the left picture gets
    // 96 pixels from x = 2, the right one 97 from x = 102. A control too narrow gives a width of 0
    // or less, which DrawFitted skips.
    const int half = size.x / 2;
    DrawFitted(dc, ImageOf(m_action ? m_action->pSrcBuf : nullptr), wxRect(2, 2, half - 4, size.y - 4));
    DrawFitted(dc, ImageOf(m_after), wxRect(half + 2, 2, size.x - half - 4, size.y - 4));
  }

  // Becomes null by itself when the control is destroyed, so each use tests it first.
  wxWeakRef<wxWindow> m_area;
  tagKPVIEWPARAM* m_action = nullptr;
  void* m_option = nullptr;
  void* m_effect = nullptr;
  bool m_supportMask = false;
  int m_objects = 1;
  // Owned by this object, like m_afterMask: freed in FreeAfter and replaced as a pair by
  // RefreshKpView.
  void* m_after = nullptr;
  void* m_afterMask = nullptr;
};

// The dialog whose preview runs: the effect functions reach it here.
CKpViewDlgBase* g_activeKpView = nullptr;

}  // namespace

KpViewProxyPtr CreateKpViewProxy() {
  IKpViewProxy* proxy = nullptr;
  auto* object = new CKpViewProxyStandIn();
  // This reference holds the object while QueryInterface runs. After the Release, the reference
  // obtained through the interface is the one the returned pointer takes over.
  object->AddRef();
  object->QueryInterface(IID_IKpViewProxy, reinterpret_cast<void**>(&proxy));
  object->Release();
  return KpViewProxyPtr(proxy);
}

// ---- CKpViewDlgBase --------------------------------------------------------------

CKpViewDlgBase::CKpViewDlgBase() = default;
CKpViewDlgBase::CKpViewDlgBase(UINT nIDTemplate, wxWindow* pParent) : CResizeDlg(nIDTemplate, pParent) {}

CKpViewDlgBase::~CKpViewDlgBase() {
  if (m_timer) m_timer->Stop();
  ReleaseProxy();
}

CKpViewDlgBase* CKpViewDlgBase::ActiveKpView() { return g_activeKpView; }

void CKpViewDlgBase::ReleaseProxy() {
  m_pProxy.reset();
  // Clears the pointer only if it is still this dialog, so a dialog that closes late can't cut off
  // the one that took over from it.
  if (g_activeKpView == this) g_activeKpView = nullptr;
}

int CKpViewDlgBase::StaticEffect(int, void*, int, void* src, void* srcMask, void** ppDest,
                                 DSAIK32PCB* pcb) {
  return g_activeKpView ? g_activeKpView->vfnDoEffectCallBack(src, srcMask, ppDest, nullptr, pcb) : 0;
}

int CKpViewDlgBase::StaticMaskEffect(int, void*, int, void* src, void* srcMask, void** ppDest,
                                     void** ppDestMask, int*, int*, DSAIK32PCB* pcb) {
  return g_activeKpView ? g_activeKpView->vfnDoEffectCallBack(src, srcMask, ppDest, ppDestMask, pcb)
                        : 0;
}

int CKpViewDlgBase::StaticTileEffect(int, void*, int, void* src, void* srcMask, BYTE* image,
                                     BYTE* mask, RECT rect, DSAIK32PCB* pcb) {
  return g_activeKpView ? g_activeKpView->vfnDoTileEffectCallBack(src, srcMask, image, mask, rect, pcb)
                        : 0;
}

INT_PTR CKpViewDlgBase::DoModal(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, wxWindow*) {
  // Copies the record but not what it points to: the buffers and the destination slot remain the
  // caller's and must last until the dialog closes. A null param keeps the current m_param.
  if (param) m_param = *param;
  SetRCInstance(module);
  if (platform::ResourceTemplateClass(module ? module : AfxGetResourceHandle(),
                                      templ ? templ : GetTemplateId())
          .empty())
    return 0;
  return CResizeDlg::DoModal();
}

BOOL CKpViewDlgBase::OnInitDialog() {
  CResizeDlg::OnInitDialog();
  // Runs before the proxy is created because init_kpview_ctrl reads m_bPartialRender and m_param,
  // and may already call the effect. Settings made later miss that first picture.
  vfnPreInitKpView();
  if (!init_kpview_ctrl()) return FALSE;
  vfnInitKpViewParam();
  vfnGeneralUtilSetting();
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnKpViewTimer(); });
  return TRUE;
}

BOOL CKpViewDlgBase::init_kpview_ctrl() {
  // Drops an earlier proxy first, so repeating the init doesn't leave two of them tied to one
  // dialog.
  ReleaseProxy();
  // The registered preview server; the stand-in when it is not installed.
  IKpViewProxy* proxy = nullptr;
  bool standIn = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_KpViewProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IKpViewProxy,
                                 reinterpret_cast<void**>(&proxy))) &&
      proxy) {
    m_pProxy.reset(proxy);
  } else {
    m_pProxy = CreateKpViewProxy();
    standIn = true;
  }
  if (!m_pProxy) return FALSE;
  m_param.hWndParent = GetSafeHwnd();
  // One preview runs at a time: a dialog opened over another takes over.
  g_activeKpView = this;
  const bool partial = m_bPartialRender != 0 && !standIn;  // the stand-in renders whole
  void* effect = partial ? reinterpret_cast<void*>(&StaticTileEffect)
                 : m_param.bSupportMask ? reinterpret_cast<void*>(&StaticMaskEffect)
                                        : reinterpret_cast<void*>(&StaticEffect);
  HRESULT hr = partial ? m_pProxy->InitKpViewExx(IDC_KPVIEW_PREVIEW, IDC_KPVIEW_PICKOBJ, GetSafeHwnd(),
                                                 &m_param, KPVIEW_EFFECT_PLUGIN, m_param.pOptions,
                                                 effect, nullptr)
                       : m_pProxy->InitKpView(IDC_KPVIEW_PREVIEW, IDC_KPVIEW_PICKOBJ, GetSafeHwnd(),
                                              &m_param, KPVIEW_EFFECT_PLUGIN, m_param.pOptions, effect);
  if (FAILED(hr)) {
    ReleaseProxy();
    return FALSE;
  }
  return TRUE;
}

void CKpViewDlgBase::StartTimer(UINT ms) {
  // Created on first use and owned by the dialog, so ticks arrive at the handler bound in
  // OnInitDialog. The timer repeats; calling StartTimer again restarts it with the new interval.
  if (!m_timer) m_timer = std::make_unique<wxTimer>(this);
  m_timer->Start(static_cast<int>(ms));
}

// Delays the refresh until input pauses. With 200 ms ticks, a change at 50 ms moves to TM_REFRESH
// at 200 and updates at 400; setting TM_CHANGED again in between restarts the wait.
void CKpViewDlgBase::OnKpViewTimer() {
  if (m_eTimeMark == TM_CHANGED) {
    m_eTimeMark = TM_REFRESH;  // let the typing settle for one tick
  } else if (m_eTimeMark == TM_REFRESH) {
    // Reset before the update, so a change marked while the effect runs isn't overwritten
    // afterwards.
    m_eTimeMark = TM_IDLE;
    vfnUpdateKpView();
  }
}

void CKpViewDlgBase::vfnUpdateKpView() {
  if (m_pProxy) m_pProxy->RefreshKpView();
}

LRESULT CKpViewDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A second way in for ticks that arrive as window messages; they go through the same state steps
  // as those of the wxTimer.
  if (msg == WM_TIMER && wParam == KPVIEW_TIMER_ID) {
    OnKpViewTimer();
    return 0;
  }
  return CResizeDlg::WindowProc(msg, wParam, lParam);
}
