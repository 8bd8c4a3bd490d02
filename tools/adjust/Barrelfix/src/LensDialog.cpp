// The lens distortion dialog: rotation, two spherical and two trapezoid
// amounts with sliders (in tenths) and edits, lock, the retain and
// proportion switches, and a before/after preview served by the preview
// server, refreshed one second after the last change.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "Barrelfix/LensDialogHost.h"
#include "Barrelfix/LensRun.h"
#include "Dualview/Dualview.h"
#include "k32Base/k32Image.h"
#include "k32Comm/ErrorRecord.h"
#include "kdlgnum/DialogNumbers.h"
#include "k32Comm/Strings.h"
#include "platform/Com.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"

namespace {

constexpr UINT kTemplate = 1030;
constexpr UINT kTitleText = 102;
constexpr UINT kRangeText = 509;
constexpr int kPreviewPlace = 100;
constexpr int kPreviewBar = 102;
constexpr int kRetain = 108;
constexpr int kSwatch = 111;
constexpr int kRotationEdit = 143, kRotationSpin = 144, kRotationSlider = 147;
constexpr int kShowSpherical = 148, kSphericalLabel = 165, kMovedLabel = 166;
constexpr int kAmount1Slider = 149, kAmount1Edit = 150, kAmount1Spin = 151;
constexpr int kAmount2Slider = 152, kAmount2Edit = 153, kAmount2Spin = 154;
constexpr int kLock = 155;
constexpr int kShowTrapezoid = 156, kTrapezoidLabel = 164;
constexpr int kSideSlider = 157, kSideEdit = 158, kSideSpin = 159;
constexpr int kTopSlider = 160, kTopEdit = 161, kTopSpin = 162;
constexpr int kAddDistortion = 163;
constexpr int kReset = 138;
constexpr int kRefreshTimer = 101;
constexpr int kRefreshMs = 1000;
constexpr int kPreviewSide = 500;

// One number field: its slider and up-down, its limit, and where it goes.
struct Field {
  int edit, slider, spin;
  double limit;
  int group;  // active group it selects, -1: none
};
constexpr Field kFields[] = {
    {kRotationEdit, kRotationSlider, kRotationSpin, LENS_ROTATION_LIMIT, -1},
    {kAmount1Edit, kAmount1Slider, kAmount1Spin, LENS_SPHERICAL_LIMIT, 0},
    {kAmount2Edit, kAmount2Slider, kAmount2Spin, LENS_SPHERICAL_LIMIT, 0},
    {kSideEdit, kSideSlider, kSideSpin, LENS_TRAPEZOID_LIMIT, 1},
    {kTopEdit, kTopSlider, kTopSpin, LENS_TRAPEZOID_LIMIT, 1},
};

// A copy whose longer side is at most 500 pixels.
bool MakePreviewCopy(HBUF32 source, HBUF32* out) {
  int w = 0, h = 0;
  *out = nullptr;
  if (!buf32GetWHU(source, &w, &h, nullptr)) return false;
  const int longer = std::max(w, h);
  if (longer <= kPreviewSide) return buf32DupBuf(source, out) != 0;
  const int size[2] = {w == longer ? kPreviewSide : std::max(1, w * kPreviewSide / longer),
                       h == longer ? kPreviewSide : std::max(1, h * kPreviewSide / longer)};
  return k32BufferResample(size, source, out, nullptr) != 0;
}

struct ProxyRelease {
  void operator()(IKpViewProxy* proxy) const {
    if (proxy) proxy->Release();
  }
};

class CLensDialog : public CDialog {
 public:
  CLensDialog(HINSTANCE resources, LENSDIALOGCALL& call)
      : CDialog(kTemplate, platform::ui::GetHandleWindow(call.hWndParent), resources),
        m_resources(resources),
        m_call(call),
        m_timer(this, kRefreshTimer) {
    m_working = *call.pOptions;
    SetDefaultLensOption(&m_defaults);
    char separator[2] = {};
    if (c32GetString(C32_STR_DECIMAL_SEPARATOR, separator, sizeof separator) > 0)
      m_numbers.SetSeparator(separator[0]);
  }
  ~CLensDialog() override {
    m_timer.Stop();
    m_proxy.reset();
    if (s_active == this) s_active = nullptr;
    DropWarpPicture(m_run);
    if (m_preview) buf32Free(m_preview);
  }
  CLensDialog(const CLensDialog&) = delete;
  CLensDialog& operator=(const CLensDialog&) = delete;

  // The preview server's effect call: the correction of the picture to warp.
  static int Effect(int quality, void*, int type, void*, void*, void** ppDest, DSAIK32PCB* pcb) {
    CLensDialog* self = s_active;
    if (!self || !ppDest) return 0;
    return RunLensCorrection(quality, self->m_working, self->m_run, type,
                             reinterpret_cast<HBUF32*>(ppDest), pcb);
  }

  BOOL OnInitDialog() override {
    if (!StartPreview()) {
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    SetTitle(wxString::FromUTF8(platform::LoadResourceString(m_resources, kTitleText)));
    for (const Field& f : kFields) {
      OnControl(f.edit, EN_CHANGE, [this, f] { OnEditChange(f); });
      OnControl(f.slider, NM_SLIDERCHANGE, [this, f] { OnSlider(f); });
      if (wxWindow* spin = GetDlgItem(f.spin)) {
        if (auto* button = dynamic_cast<wxSpinButton*>(spin)) button->SetRange(-100000, 100000);
        spin->Bind(wxEVT_SPIN_UP, [this, f](wxSpinEvent&) { OnSpin(f, +1); });
        spin->Bind(wxEVT_SPIN_DOWN, [this, f](wxSpinEvent&) { OnSpin(f, -1); });
      }
    }
    OnControl(kRetain, BN_CLICKED, [this] {
      RestartTimer();
      m_working.correction.bRetainAll = IsDlgButtonChecked(kRetain) == BST_CHECKED;
    });
    OnControl(kLock, BN_CLICKED, [this] { m_working.bLock = IsDlgButtonChecked(kLock) == BST_CHECKED; });
    OnControl(kAddDistortion, BN_CLICKED, [this] {
      m_working.correction.trapezoid.bRescale = IsDlgButtonChecked(kAddDistortion) != BST_CHECKED;
    });
    OnControl(kShowSpherical, BN_CLICKED, [this] {
      m_working.bShowSphericalCentre = IsDlgButtonChecked(kShowSpherical) == BST_CHECKED;
      EnableDlgItem(kSphericalLabel, m_working.bShowSphericalCentre);
    });
    OnControl(kShowTrapezoid, BN_CLICKED, [this] {
      m_working.bShowTrapezoidCentre = IsDlgButtonChecked(kShowTrapezoid) == BST_CHECKED;
      EnableDlgItem(kTrapezoidLabel, m_working.bShowTrapezoidCentre);
    });
    OnControl(kReset, BN_CLICKED, [this] { OnReset(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshPreview(); }, kRefreshTimer);
    InitLensControls();
    m_last = m_working;
    m_timer.StartOnce(kRefreshMs);
    return TRUE;
  }

  void OnOK() override {
    RefreshPreview();
    m_timer.Stop();
    if (!ReadLensFields()) return;
    const bool ok = ApplyToResult();
    m_working.bFitToFrame = 1;
    m_working.nSphericalCentreX = m_working.nSphericalCentreY = 0;
    m_working.nTrapezoidCentreX = m_working.nTrapezoidCentreY = 0;
    if (m_working.nCorrectionSet == LENS_SET_BOTH) m_working.correction.nActiveGroup = 0;
    if (!ok) {
      EndDialog(0);
      return;
    }
    *m_call.pOptions = m_working;
    ClearLensSlots(*m_call.pOptions);
    EndDialog(1);
  }

  void OnCancel() override {
    m_timer.Stop();
    c32SetDLLErrInfo(nullptr, LENS_ERROR_CANCELLED, 0, 0, 0, 0);
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    EndDialog(0);
  }

  // For the tests: what the preview shows now, and how often it was made.
  int Refreshes() const { return m_refreshes; }

 private:
  bool StartPreview() {
    if (!MakePreviewCopy(m_call.hSource, &m_preview)) return false;
    m_run.hSource = m_preview;
    m_run.hWarp = m_preview;
    m_run.crFrameFill = 0xF0F0F0;
    m_working.bRotationPending = m_working.dRotation != 0;
    if (!RotatePreview()) return false;
    m_viewParam = tagKPVIEWPARAM{GetSafeHwnd(), m_run.hWarp, m_call.hMask,
                                 reinterpret_cast<void**>(m_call.phResult), m_call.nImageType,
                                 m_call.nActionParam, m_call.nActionFlags, nullptr, m_call.pPCB, 0,
                                 nullptr};
    IKpViewProxy* proxy = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KpViewProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IKpViewProxy,
                                reinterpret_cast<void**>(&proxy))) ||
        !proxy)
      return false;
    m_proxy.reset(proxy);
    s_active = this;
    if (FAILED(m_proxy->InitKpViewEx(kPreviewPlace, kPreviewBar, GetSafeHwnd(), &m_viewParam,
                                     KPVIEW_EFFECT_PLUGIN, &m_working,
                                     reinterpret_cast<void*>(&CLensDialog::Effect), nullptr)))
      return false;
    m_proxy->EnableColorInfo(0);
    return true;
  }

  // Rotates the preview when needed; a rotated picture larger than the
  // preview is brought down to preview size.
  bool RotatePreview() {
    if (!RotateLensSource(m_call.nActionParam, m_working, m_run, m_call.nImageType, nullptr))
      return false;
    if (m_run.hWarp == m_run.hSource) return true;
    int w = 0, h = 0;
    buf32GetWHU(m_run.hWarp, &w, &h, nullptr);
    if (std::max(w, h) <= kPreviewSide) return true;
    HBUF32 smaller = nullptr;
    if (!MakePreviewCopy(m_run.hWarp, &smaller)) return false;
    DropWarpPicture(m_run);
    m_run.hWarp = smaller;
    return true;
  }

  void RestartTimer() {
    m_timer.Stop();
    m_timer.StartOnce(kRefreshMs);
  }

  double& Value(int edit) {
    LENSCORRECTION& c = m_working.correction;
    switch (edit) {
      case kAmount1Edit: return c.spherical.dAmountX;
      case kAmount2Edit: return c.spherical.dAmountY;
      case kSideEdit: return c.trapezoid.dSide;
      case kTopEdit: return c.trapezoid.dTopBottom;
      default: return m_working.dRotation;
    }
  }

  void SetSlider(int id, double value) {
    if (auto* slider = dynamic_cast<wxSlider*>(GetDlgItem(id)))
      slider->SetValue(static_cast<int>(std::trunc(value * 10)));
  }

  void OnEditChange(const Field& f) {
    m_timer.Stop();
    double value = 0;
    if (m_numbers.ReadDialogNumber(this, f.edit, &value, FALSE, FALSE)) {
      if (value < -f.limit || value > f.limit) {
        value = value < -f.limit ? -f.limit : f.limit;
        m_numbers.WriteDialogNumberTenths(this, f.edit, value, FALSE);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(f.edit))) edit->SetSelection(-1, -1);
      }
      double& stored = Value(f.edit);
      if (!m_initialising && value != stored) {
        stored = value;
        if (f.edit == kRotationEdit) m_working.bRotationPending = 1;
        if (f.group >= 0) m_working.correction.nActiveGroup = f.group;
        SetSlider(f.slider, value);
        if (m_working.bLock && f.edit == kAmount1Edit)
          m_numbers.WriteDialogNumberTenths(this, kAmount2Edit, value, FALSE);
        else if (m_working.bLock && f.edit == kAmount2Edit)
          m_numbers.WriteDialogNumberTenths(this, kAmount1Edit, value, FALSE);
      }
    }
    m_timer.StartOnce(kRefreshMs);
  }

  void OnSlider(const Field& f) {
    m_timer.Stop();
    auto* slider = dynamic_cast<wxSlider*>(GetDlgItem(f.slider));
    if (slider) {
      const double value = slider->GetValue() * 0.1;
      m_numbers.WriteDialogNumberTenths(this, f.edit, value, FALSE);
      if (f.slider == kAmount2Slider && m_working.bLock)
        m_numbers.WriteDialogNumberTenths(this, kAmount1Edit, value, FALSE);
    }
    m_timer.StartOnce(kRefreshMs);
  }

  void OnSpin(const Field& f, int delta) {
    m_timer.Stop();
    DLGNUMSPIN spin{0, delta};
    double value = 0;
    m_numbers.SpinDialogNumber(this, &spin, f.edit, &value, -f.limit, f.limit, FALSE, TRUE);
    m_timer.StartOnce(kRefreshMs);
  }

  void InitLensControls() {
    m_initialising = true;
    m_working.nCorrectionSet = LENS_SET_BOTH;
    for (const Field& f : kFields) {
      const int range = static_cast<int>(f.limit * 10);
      SetupTrackbar(this, f.slider, -range, range, 1, f.limit > LENS_SPHERICAL_LIMIT ? 50 : 25,
                    static_cast<int>(std::trunc(Value(f.edit) * 10)));
      if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(f.edit))) edit->SetMaxLength(5);
      m_numbers.WriteDialogNumberTenths(this, f.edit, Value(f.edit), FALSE);
    }
    EnableDlgItem(kMovedLabel, FALSE);
    CheckDlgButton(kRetain, m_working.correction.bRetainAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kShowSpherical, m_working.bShowSphericalCentre ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(kSphericalLabel, m_working.bShowSphericalCentre);
    CheckDlgButton(kShowTrapezoid, m_working.bShowTrapezoidCentre ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(kTrapezoidLabel, m_working.bShowTrapezoidCentre);
    CheckDlgButton(kLock, m_working.bLock ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAddDistortion,
                   m_working.correction.trapezoid.bRescale ? BST_UNCHECKED : BST_CHECKED);
    if (wxWindow* swatch = GetDlgItem(kSwatch)) {
      const COLORREF c = m_working.correction.crBackground;
      swatch->SetBackgroundColour(wxColour(GetRValue(c), GetGValue(c), GetBValue(c)));
      swatch->Refresh();
    }
    m_initialising = false;
  }

  void RefreshPreview() {
    m_timer.Stop();
    if (!m_proxy) return;
    if (LensOptionsEqual(m_working, m_last)) {
      m_timer.StartOnce(kRefreshMs);
      return;
    }
    HRESULT hr = S_OK;
    if (m_working.bRotationPending) {
      if (RotatePreview()) {
        m_viewParam.pSrcBuf = m_run.hWarp;
        m_proxy->ResetOrgView(m_run.hWarp, m_call.hMask);
        hr = m_proxy->RefreshKpView();
      }
    } else {
      hr = m_proxy->RefreshKpView();
    }
    ++m_refreshes;
    if (FAILED(hr)) {
      m_working = m_last;
      EndDialog(0);
      return;
    }
    m_last = m_working;
    m_timer.StartOnce(kRefreshMs);
  }

  void OnReset() {
    m_timer.Stop();
    SetDefaultLensOption(&m_working);
    InitLensControls();
    m_working.bRotationPending = 1;
    RefreshPreview();
  }

  // Reads the five fields with their ranges; a field out of range is shown
  // to the user and keeps the dialog open.
  bool ReadLensFields() {
    const std::string rangeText = platform::LoadResourceString(m_resources, kRangeText);
    for (const Field& f : kFields) {
      double value = 0;
      const int limit = static_cast<int>(f.limit);
      if (!m_numbers.ReadRangedNumber(this, f.edit, -limit, limit, &value, rangeText)) return false;
      Value(f.edit) = value;
    }
    if (m_working.dRotation != 0) m_working.bRotationPending = 1;
    return true;
  }

  // The corrected full-size picture into the host's result; with every
  // setting at its default (or a dialog that only sets options) a copy of
  // the source, never the blank picture the result was allocated as.
  bool ApplyToResult() {
    HBUF32* result = m_call.phResult;
    if (!result || !*result) return false;
    if (!(m_call.nActionFlags & KPIACT_PREVIEW) || LensOptionIsIdentity(m_working)) {
      int w = 0, h = 0;
      buf32GetWHU(m_call.hSource, &w, &h, nullptr);
      return buf32MergeBuf(m_call.hSource, 0, 0, w, h, *result, 0, 0) != 0;
    }
    LENSOPTION full = m_working;
    full.bFitToFrame = 0;
    if (full.nCorrectionSet == LENS_SET_BOTH) full.correction.nActiveGroup = 0;
    full.bRotationPending = full.dRotation != 0;
    LENSRUNTIME run;
    run.hSource = m_call.hSource;
    run.hWarp = m_call.hSource;
    bool ok = RotateLensSource(m_call.nActionParam, full, run, m_call.nImageType, m_call.hMask) &&
              RunLensCorrection(m_call.nActionParam, full, run, m_call.nImageType, result,
                                m_call.pPCB);
    DropWarpPicture(run);
    return ok;
  }

  static inline CLensDialog* s_active = nullptr;
  HINSTANCE m_resources;
  LENSDIALOGCALL& m_call;
  wxTimer m_timer;
  CDialogNumbers m_numbers;
  LENSOPTION m_working{};
  LENSOPTION m_last{};
  LENSOPTION m_defaults{};
  LENSRUNTIME m_run;
  HBUF32 m_preview = nullptr;
  tagKPVIEWPARAM m_viewParam{};
  std::unique_ptr<IKpViewProxy, ProxyRelease> m_proxy;
  bool m_initialising = false;
  int m_refreshes = 0;
};

}  // namespace

int RunLensDialog(HINSTANCE resources, LENSDIALOGCALL& call) {
  if (!call.pOptions || !call.hSource) return -1;
  CLensDialog dialog(resources, call);
  return static_cast<int>(dialog.DoModal());
}
