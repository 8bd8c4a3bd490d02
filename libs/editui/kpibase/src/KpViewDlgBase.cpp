#include "kpibase/KpViewDlgBase.h"

#include <vector>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "k32Base/k32Base.h"
#include "kpibase/KPIPlugin.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Messages.h"

namespace {

constexpr size_t kMaxReference = 16;

int ReportToHost(DSAIK32PCB* pcb, int code, INT_PTR p1, INT_PTR p2, void* data) {
  return pcb && pcb->pProcessCBFct ? pcb->pProcessCBFct(code, p1, p2, data) : 0;
}

// The picture of a buffer of 8 or 24 bits a pixel; not IsOk() for others.
wxImage ImageOf(void* buffer) {
  int w = 0, h = 0, bpp = 0;
  if (!buffer || !buf32GetWHU(static_cast<HBUF32>(buffer), &w, &h, &bpp) || (bpp != 1 && bpp != 3))
    return wxImage();
  std::vector<BYTE> row(static_cast<size_t>(w) * static_cast<size_t>(bpp));
  wxImage image(w, h, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < h; ++y) {
    if (!buf32Line(static_cast<HBUF32>(buffer), y, BUF32_LINE_READ, row.data())) return wxImage();
    for (int x = 0; x < w; ++x, out += 3) {
      const BYTE* p = &row[static_cast<size_t>(x) * static_cast<size_t>(bpp)];
      out[0] = p[0];
      out[1] = bpp == 3 ? p[1] : p[0];
      out[2] = bpp == 3 ? p[2] : p[0];
    }
  }
  return image;
}

// Draws `image` scaled into `area`, keeping its proportions.
void DrawFitted(wxDC& dc, const wxImage& image, const wxRect& area) {
  if (!image.IsOk() || area.width <= 0 || area.height <= 0) return;
  const double scale = std::min(static_cast<double>(area.width) / image.GetWidth(),
                                static_cast<double>(area.height) / image.GetHeight());
  const int w = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int h = std::max(1, static_cast<int>(image.GetHeight() * scale));
  dc.DrawBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR)),
                area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
}

// The in-process preview server: one object, before and after pictures.
class CKpViewProxyStandIn : public IKpViewProxy {
 public:
  ~CKpViewProxyStandIn() override { ResetBuf0(&m_after); }

  HRESULT InitKpView(UINT previewCtrlId, UINT, wxWindow* dialog, tagKPVIEWPARAM* action,
                     KPVIEW_EFFECT effect) override {
    if (!dialog || !action || !effect) return E_INVALIDARG;
    m_dialog = dialog;
    m_previewId = previewCtrlId;
    m_action = action;
    m_effect = std::move(effect);
    m_objects = 1;
    ReportToHost(action->pdsPCB, KPICB_OBJECT_COUNT, 0, 0, &m_objects);
    if (m_objects < 1) m_objects = 1;
    return RefreshKpView();
  }

  HRESULT RefreshKpView() override {
    if (!m_action) return E_FAIL;
    void* after = nullptr;
    void* afterMask = nullptr;
    if (!m_effect(m_action->pSrcBuf, m_action->pSrcMask, &after, &afterMask, nullptr)) {
      ResetBuf0(&after);
      ResetBuf0(&afterMask);
      return E_FAIL;
    }
    ResetBuf0(&afterMask);  // the stand-in shows no masks
    ResetBuf0(&m_after);
    m_after = after;
    Repaint();
    return S_OK;
  }

  HRESULT AddToStylebox2(void*, int, const char16_t*, const char16_t* reference, int) override {
    if (reference && std::char_traits<char16_t>::length(reference) > kMaxReference) return E_INVALIDARG;
    return E_FAIL;  // this server keeps no preset palette
  }

  HRESULT OnPreViewEx(int, const char16_t*, void*, UINT uID, POINT* ID) override {
    const HRESULT hr = ApplyToDocImg();
    if (hr < 0) return hr;
    ReportToHost(m_action->pdsPCB, KPICB_RESULT_WRITTEN, static_cast<INT_PTR>(uID),
           reinterpret_cast<INT_PTR>(ID), m_action->pdsPCB ? m_action->pdsPCB->pData : nullptr);
    return S_OK;
  }

  HRESULT ApplyToDocImg() override {
    if (!m_action || !m_action->ppDestBuf) return E_FAIL;
    wxBusyCursor wait;
    void* mask = nullptr;
    if (!m_effect(m_action->pSrcBuf, m_action->pSrcMask, m_action->ppDestBuf, &mask,
                  m_action->pdsPCB)) {
      ResetBuf0(&mask);
      return E_FAIL;
    }
    ResetBuf0(&mask);
    return S_OK;
  }

  HRESULT RefreshDocImg() override {
    if (!m_action || !m_action->pdsPCB || !m_action->ppDestBuf) return E_FAIL;
    void* dest = *m_action->ppDestBuf;
    int dw = 0, dh = 0, db = 0, aw = 0, ah = 0, ab = 0;
    const bool same = dest && m_after &&
                      buf32GetWHU(static_cast<HBUF32>(dest), &dw, &dh, &db) &&
                      buf32GetWHU(static_cast<HBUF32>(m_after), &aw, &ah, &ab) && dw == aw &&
                      dh == ah && db == ab;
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

  int get_NumOfSelectedObjs() override { return m_objects; }
  HRESULT OnPickObjByIIO(UINT, int* currentPos) override {
    if (currentPos) *currentPos = 0;
    return 1;
  }
  HRESULT OnThumbnail(const char16_t*, int* currentPos) override {
    if (currentPos) *currentPos = 0;
    return E_FAIL;  // no area picker in this server
  }
  void* BeforeBuffer() override { return m_action ? m_action->pSrcBuf : nullptr; }
  void* AfterBuffer() override { return m_after; }

 private:
  void Repaint() {
    if (wxWindow* d = m_dialog.get()) {
      if (wxWindow* area = d->FindWindow(static_cast<long>(m_previewId))) area->Refresh();
    }
  }

  wxWeakRef<wxWindow> m_dialog;
  UINT m_previewId = 0;
  tagKPVIEWPARAM* m_action = nullptr;
  KPVIEW_EFFECT m_effect;
  int m_objects = 1;
  void* m_after = nullptr;
};

}  // namespace

std::unique_ptr<IKpViewProxy> CreateKpViewProxy() { return std::make_unique<CKpViewProxyStandIn>(); }

// ---- CKpViewDlgBase --------------------------------------------------------------

CKpViewDlgBase::CKpViewDlgBase() = default;
CKpViewDlgBase::CKpViewDlgBase(UINT nIDTemplate, wxWindow* pParent) : CResizeDlg(nIDTemplate, pParent) {}

CKpViewDlgBase::~CKpViewDlgBase() {
  if (m_timer) m_timer->Stop();
}

INT_PTR CKpViewDlgBase::DoModal(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, wxWindow*) {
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
  vfnPreInitKpView();
  if (!init_kpview_ctrl()) return FALSE;
  vfnInitKpViewParam();
  vfnGeneralUtilSetting();
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnKpViewTimer(); });
  return TRUE;
}

BOOL CKpViewDlgBase::init_kpview_ctrl() {
  m_pProxy = CreateKpViewProxy();
  if (wxWindow* area = FindWindow(static_cast<long>(IDC_KPVIEW_PREVIEW)))
    area->Bind(wxEVT_PAINT, &CKpViewDlgBase::PaintPreview, this);
  m_param.hWndParent = GetSafeHwnd();
  const HRESULT hr = m_pProxy->InitKpView(
      IDC_KPVIEW_PREVIEW, IDC_KPVIEW_PICKOBJ, this, &m_param,
      [this](void* src, void* mask, void** ppDest, void** ppDestMask, DSAIK32PCB* pcb) {
        return vfnDoEffectCallBack(src, mask, ppDest, ppDestMask, pcb);
      });
  return hr >= 0 ? TRUE : FALSE;
}

void CKpViewDlgBase::StartTimer(UINT ms) {
  if (!m_timer) m_timer = std::make_unique<wxTimer>(this);
  m_timer->Start(static_cast<int>(ms));
}

void CKpViewDlgBase::OnKpViewTimer() {
  if (m_eTimeMark == TM_CHANGED) {
    m_eTimeMark = TM_REFRESH;  // let the typing settle for one tick
  } else if (m_eTimeMark == TM_REFRESH) {
    m_eTimeMark = TM_IDLE;
    vfnUpdateKpView();
  }
}

void CKpViewDlgBase::vfnUpdateKpView() {
  if (m_pProxy) m_pProxy->RefreshKpView();
}

LRESULT CKpViewDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == KPVIEW_TIMER_ID) {
    OnKpViewTimer();
    return 0;
  }
  return CResizeDlg::WindowProc(msg, wParam, lParam);
}

void CKpViewDlgBase::PaintPreview(wxPaintEvent& event) {
  auto* area = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!area) return;
  wxPaintDC dc(area);
  const wxSize size = area->GetClientSize();
  dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, size.x, size.y);
  if (!m_pProxy) return;
  const int half = size.x / 2;
  DrawFitted(dc, ImageOf(m_pProxy->BeforeBuffer()), wxRect(2, 2, half - 4, size.y - 4));
  DrawFitted(dc, ImageOf(m_nView ? m_pProxy->AfterBuffer() : m_pProxy->BeforeBuffer()),
             wxRect(half + 2, 2, size.x - half - 4, size.y - 4));
}
