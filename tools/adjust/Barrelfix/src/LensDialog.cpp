// The lens distortion dialog: rotation, two spherical and two trapezoid
// amounts with sliders (in tenths) and edits, lock, the retain and
// proportion switches, and a before/after preview served by the preview
// server, refreshed one second after the last change.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <wx/checkbox.h>
#include <wx/cursor.h>
#include <wx/dc.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "Barrelfix/LensDialogHost.h"
#include "Barrelfix/LensRun.h"
#include "kpibase/KpViewServer.h"
#include "Kl3dui/IconButton.h"
#include "k32Base/k32Image.h"
#include "k32xView/k32xView.h"
#include "warp/GridLines.h"
#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "kdlgnum/DialogNumbers.h"
#include "k32Comm/Strings.h"
#include "platform/Com.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/Dialog.h"
#include "res/Barrelfix.h"

namespace {

constexpr UINT kTemplate = res::Barrelfix::dialog::LensDialog;
constexpr UINT kTitleText = res::Barrelfix::text::ItemName;
constexpr UINT kRangeText = res::Barrelfix::text::ValueMustBeWithinRange;
constexpr int kPreviewPlace = res::Barrelfix::LensDialog::PreviewPlace;
constexpr int kPickObject = res::Barrelfix::LensDialog::PickObject;
constexpr int kPreviewResult = res::Barrelfix::LensDialog::PreviewResult;
constexpr int kSelectRegion = res::Barrelfix::LensDialog::SelectRegion;
constexpr int kAddPreset = res::Barrelfix::LensDialog::AddPreset;
// Tool tips of the preview's command buttons.
struct ToolTip {
  int control;
  UINT text;
};
constexpr ToolTip kToolTips[] = {
    {kSelectRegion, 94}, {kPreviewResult, 93}, {kAddPreset, 92}};
// Kept apart from the table because this tip is added only when the selection is not a single
// object.
constexpr ToolTip kPickToolTip{kPickObject, 95};
constexpr int kHelp = res::Barrelfix::LensDialog::HelpButton;
constexpr unsigned long kHelpTopic = 1191;

// The plug-ins' help book lies beside the plug-in's own library.
void ShowLensHelp() {
  // A function's own address leads to the library that holds this code, whichever program has
  // loaded it.
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowLensHelp));
  if (!module.empty()) platform::ShowHelpFile(module.parent_path(), "kpi.hlp >d", kHelpTopic);
}
constexpr UINT kPresetNameText = res::Barrelfix::text::KPILensDistortion;
constexpr UINT kNoBenchControl = static_cast<UINT>(-1);  // the command bar goes right under the views
constexpr int kRetain = res::Barrelfix::LensDialog::Retain;
constexpr int kSwatch = res::Barrelfix::LensDialog::Swatch;
constexpr int kRotationEdit = res::Barrelfix::LensDialog::RotationEdit,
              kRotationSpin = res::Barrelfix::LensDialog::RotationSpin,
              kRotationSlider = res::Barrelfix::LensDialog::RotationSlider;
constexpr int kShowSpherical = res::Barrelfix::LensDialog::ShowSpherical,
              kSphericalLabel = res::Barrelfix::LensDialog::SphericalLabel,
              kMovedLabel = res::Barrelfix::LensDialog::MovedLabel;
constexpr int kAmount1Slider = res::Barrelfix::LensDialog::Amount1Slider,
              kAmount1Edit = res::Barrelfix::LensDialog::Amount1Edit,
              kAmount1Spin = res::Barrelfix::LensDialog::Amount1Spin;
constexpr int kAmount2Slider = res::Barrelfix::LensDialog::Amount2Slider,
              kAmount2Edit = res::Barrelfix::LensDialog::Amount2Edit,
              kAmount2Spin = res::Barrelfix::LensDialog::Amount2Spin;
constexpr int kLock = res::Barrelfix::LensDialog::Lock;
constexpr int kShowTrapezoid = res::Barrelfix::LensDialog::ShowTrapezoid,
              kTrapezoidLabel = res::Barrelfix::LensDialog::TrapezoidLabel;
constexpr int kSideSlider = res::Barrelfix::LensDialog::SideSlider, kSideEdit = res::Barrelfix::LensDialog::SideEdit,
              kSideSpin = res::Barrelfix::LensDialog::SideSpin;
constexpr int kTopSlider = res::Barrelfix::LensDialog::TopSlider, kTopEdit = res::Barrelfix::LensDialog::TopEdit,
              kTopSpin = res::Barrelfix::LensDialog::TopSpin;
constexpr int kAddDistortion = res::Barrelfix::LensDialog::AddDistortion;
constexpr int kReset = res::Barrelfix::LensDialog::Reset;
constexpr int kRefreshTimer = 101;
// This is also the polling period, since RefreshPreview starts the timer again even when nothing
// has changed.
constexpr int kRefreshMs = 1000;
constexpr int kPreviewSide = 500;
// Measured in view pixels, so the box keeps its size on the screen at any zoom.
constexpr int kMarkerBox = 5;       // half the side of a marker's hit box
constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON of a mouse message
constexpr int kMarkerRadius = 5;
// The hand shown over a centre marker and while one is dragged.
constexpr int kHandCursor = 139;
constexpr int kCrossHalf = 3;
constexpr int kDragLow = -50;       // percent: where a centre may be dragged
constexpr int kDragHigh = 150;
const wxColour kGuideColour(0xBF, 0xBF, 0xFF);  // light blue
const wxColour kSphericalColour(0, 0, 0xFF);    // blue
const wxColour kTrapezoidColour(0xFF, 0, 0);    // red

// One traced guide line: its points, owned here.
using GuideLine = std::vector<std::unique_ptr<GRIDPOINT>>;

// One number field: its slider and up-down, its limit, and where it goes.
struct Field {
  int edit, slider, spin;
  // The range is symmetric, -limit to +limit. Sliders count tenths, so a limit of 10 means
  // positions -100 to 100.
  double limit;
  int group;  // active group it selects, -1: none
};
// These rows drive the wiring, the first values and the range check alike. A new number field
// needs a row here and a case in Value(), whose default branch would otherwise send it to the
// rotation.
constexpr Field kFields[] = {
    {kRotationEdit, kRotationSlider, kRotationSpin, LENS_ROTATION_LIMIT, -1},
    {kAmount1Edit, kAmount1Slider, kAmount1Spin, LENS_SPHERICAL_LIMIT, 0},
    {kAmount2Edit, kAmount2Slider, kAmount2Spin, LENS_SPHERICAL_LIMIT, 0},
    {kSideEdit, kSideSlider, kSideSpin, LENS_TRAPEZOID_LIMIT, 1},
    {kTopEdit, kTopSlider, kTopSpin, LENS_TRAPEZOID_LIMIT, 1},
};

// A copy whose longer side is at most 500 pixels.
bool MakePreviewCopy(HBUF32 source, HBUF32* out) {
  // Success gives a new picture that the caller must free, even when the source was small enough
  // to need no resizing.
  int w = 0, h = 0;
  *out = nullptr;
  if (!buf32GetWHU(source, &w, &h, nullptr)) return false;
  const int longer = std::max(w, h);
  if (longer <= kPreviewSide) return buf32DupBuf(source, out) != 0;
  // The longer side is set exactly and the other follows in integer arithmetic: 2000 x 1500 gives
  // 500 x 375. For 3000 x 2 the short side would come out as 0, so max lifts it to 1.
  const int size[2] = {w == longer ? kPreviewSide : std::max(1, w * kPreviewSide / longer),
                       h == longer ? kPreviewSide : std::max(1, h * kPreviewSide / longer)};
  return k32BufferResample(size, source, out, nullptr) != 0;
}

// The cursors of the dialog by resource number: the toolkit's own.
wxCursor LensCursor(int id) { return wxCursor(id == kHandCursor ? wxCURSOR_HAND : wxCURSOR_ARROW); }

// Lets unique_ptr give a COM reference back with Release instead of delete.
struct ProxyRelease {
  void operator()(IKpViewProxy* proxy) const {
    if (proxy) proxy->Release();
  }
};

// Control handlers change m_working and restart a one-second timer. When it fires, RefreshPreview
// compares m_working with m_last, the settings last shown, and asks the preview server to draw;
// the server calls back into Effect, which warps m_run.hWarp. Traced guide lines return through
// the queues in m_run and are painted over the after view. The host's option block is written only
// in OnOK. Effect and the view hooks get no object pointer they use, so s_active names the dialog
// they serve, and only one dialog can be served at a time.
class CLensDialog : public CDialog {
 public:
  CLensDialog(HINSTANCE resources, LENSDIALOGCALL& call)
      : CDialog(kTemplate, platform::ui::GetHandleWindow(call.hWndParent), resources),
        m_resources(resources),
        m_call(call),
        m_timer(this, kRefreshTimer) {
    // Working on a copy leaves the host's block untouched when the user cancels.
    m_working = *call.pOptions;
    SetDefaultLensOption(&m_defaults);
    char separator[2] = {};
    if (c32GetString(C32_STR_DECIMAL_SEPARATOR, separator, sizeof separator) > 0)
      m_numbers.SetSeparator(separator[0]);
  }
  // The order matters. The timer stops first so that no refresh starts, then the proxy goes,
  // because the server works on the pictures, and only then are they freed. DropWarpPicture frees
  // hWarp only when it is a rotated copy, so m_preview is not freed twice.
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
    // The picture and the settings come from the dialog's members, not from the parameters,
    // because hWarp already contains the rotation. OnPreviewResult relies on this: it exchanges
    // the members for full-size ones, and the same function then corrects the whole picture.
    CLensDialog* self = s_active;
    if (!self || !ppDest) return 0;
    return RunLensCorrection(quality, self->m_working, self->m_run, type,
                             reinterpret_cast<HBUF32*>(ppDest), pcb);
  }

  // The preview comes first because the command buttons ask its proxy for the number of objects
  // and for tool tips. The handlers are attached before InitLensControls fills the fields, which
  // is why that method raises m_initialising.
  BOOL OnInitDialog() override {
    if (!StartPreview()) {
      // The dialog is still being set up here, so closing it is put off until the event loop runs.
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    SetTitle(wxString::FromUTF8(platform::LoadResourceString(m_resources, kTitleText)));
    for (const Field& f : kFields) {
      OnControl(f.edit, EN_CHANGE, [this, f] { OnEditChange(f); });
      OnControl(f.slider, NM_SLIDERCHANGE, [this, f] { OnSlider(f); });
      if (wxWindow* spin = GetDlgItem(f.spin)) {
        // The up-down's own position is not used. The wide range keeps it from reaching an end,
        // where it would stop sending steps; the real limits are applied in OnSpin.
        if (auto* button = dynamic_cast<wxSpinButton*>(spin)) button->SetRange(-100000, 100000);
        spin->Bind(wxEVT_SPIN_UP, [this, f](wxSpinEvent&) { OnSpin(f, +1); });
        spin->Bind(wxEVT_SPIN_DOWN, [this, f](wxSpinEvent&) { OnSpin(f, -1); });
      }
    }
    OnControl(kRetain, BN_CLICKED, [this] {
      RestartTimer();
      m_working.correction.bRetainAll = IsDlgButtonChecked(kRetain) == BST_CHECKED;
    });
    // Takes effect with the next change of an amount; two different amounts are not made equal at
    // the moment of locking.
    OnControl(kLock, BN_CLICKED, [this] { m_working.bLock = IsDlgButtonChecked(kLock) == BST_CHECKED; });
    OnControl(kAddDistortion, BN_CLICKED, [this] {
      // The check box is inverted: checked stores 0 in bRescale. The overlay draws guide lines
      // only while it is 1, hence the repaint at once.
      m_working.correction.trapezoid.bRescale = IsDlgButtonChecked(kAddDistortion) != BST_CHECKED;
      RepaintAfterView();
    });
    OnControl(kShowSpherical, BN_CLICKED, [this] {
      // The marker belongs to the overlay, so a repaint shows or hides it without a new
      // correction.
      m_working.bShowSphericalCentre = IsDlgButtonChecked(kShowSpherical) == BST_CHECKED;
      EnableDlgItem(kSphericalLabel, m_working.bShowSphericalCentre);
      RepaintAfterView();
    });
    OnControl(kShowTrapezoid, BN_CLICKED, [this] {
      m_working.bShowTrapezoidCentre = IsDlgButtonChecked(kShowTrapezoid) == BST_CHECKED;
      EnableDlgItem(kTrapezoidLabel, m_working.bShowTrapezoidCentre);
      RepaintAfterView();
    });
    OnControl(kReset, BN_CLICKED, [this] { OnReset(); });
    OnControl(kPreviewResult, BN_CLICKED, [this] { OnPreviewResult(); });
    OnControl(kAddPreset, BN_CLICKED, [this] { OnAddPreset(); });
    OnControl(kPickObject, BN_CLICKED, [this] { OnPickObject(); });
    OnControl(kSelectRegion, BN_CLICKED, [this] { OnSelectRegion(); });
    OnControl(kHelp, BN_CLICKED, [] { ShowLensHelp(); });
    AttachIconButtons(this, m_resources);
    SetUpCommandButtons();
    // The host's action flags: 8 and 32 disable and hide the preset button,
    // 16 and 64 the help button.
    const int flags = m_call.nActionFlags;
    if (flags & 8) EnableDlgItem(kAddPreset, FALSE);
    if (flags & 16) EnableDlgItem(kHelp, FALSE);
    if (wxWindow* w = GetDlgItem(kAddPreset); w && (flags & 32)) w->Hide();
    if (wxWindow* w = GetDlgItem(kHelp); w && (flags & 64)) w->Hide();
    if (wxWindow* swatch = GetDlgItem(kSwatch)) {
      swatch->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnSwatch(false); });
      swatch->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { OnSwatch(true); });
    }
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RefreshPreview(); }, kRefreshTimer);
    InitLensControls();
    // Takes the preview made by StartPreview as current, so the first timer tick finds no
    // difference. This must follow InitLensControls, which may change the correction set.
    m_last = m_working;
    m_timer.StartOnce(kRefreshMs);
    return TRUE;
  }

  void OnOK() override {
    RefreshPreview();
    // The refresh normally starts the timer again, so the stop has to come after it. If a field is
    // then refused, the dialog stays open and the next edit starts the timer.
    m_timer.Stop();
    if (!ReadLensFields()) return;
    bool ok = ApplyToResult();
    // A dialog that only collects settings for the preset palette adds them.
    const int flags = m_call.nActionFlags;
    // This applies when the preview flag is missing or the settings change nothing. A preset that
    // is not added turns ok to false, and the dialog then ends with 0.
    if (ok && (flags & KPIACT_DIALOG) && (flags & KPIACT_STYLEBOX) &&
        (!(flags & KPIACT_PREVIEW) || LensOptionIsIdentity(m_working)))
      ok = AddPreset(TRUE);
    // Brings the block into the form in which it is stored. The marker positions are preview
    // pixels of this run and mean nothing to the next one, so they go back to 0.
    m_working.bFitToFrame = 1;
    m_working.nSphericalCentreX = m_working.nSphericalCentreY = 0;
    m_working.nTrapezoidCentreX = m_working.nTrapezoidCentreY = 0;
    if (m_working.nCorrectionSet == LENS_SET_BOTH) m_working.correction.nActiveGroup = 0;
    // A failed correction or preset leaves before the host's block is written.
    if (!ok) {
      EndDialog(0);
      return;
    }
    *m_call.pOptions = m_working;
    ClearLensSlots(*m_call.pOptions);
    EndDialog(1);
  }

  // The recorded code marks this end as a cancel. The 0 makes LensAction return 0 without copying
  // the settings to the host.
  void OnCancel() override {
    m_timer.Stop();
    c32SetDLLErrInfo(nullptr, LENS_ERROR_CANCELLED, 0, 0, 0, 0);
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    EndDialog(0);
  }

  // For the tests: what the preview shows now, and how often it was made.
  int Refreshes() const { return m_refreshes; }

 private:
  // Each step needs the one before it. The reduced copy must exist before it can be rotated, and
  // the rotated picture before the view parameters name it. Hooks and guide lines come last
  // because they need the server's views. On failure OnInitDialog closes the dialog, and the
  // destructor frees whatever was made so far.
  bool StartPreview() {
    if (!MakePreviewCopy(m_call.hSource, &m_preview)) return false;
    m_run.hSource = m_preview;
    m_run.hWarp = m_preview;
    m_run.crFrameFill = 0xF0F0F0;
    m_run.pHorzLines = m_horzQueues.get();
    m_run.pVertLines = m_vertQueues.get();
    m_working.bRotationPending = m_working.dRotation != 0;
    if (!RotatePreview()) return false;
    // InitKpViewEx receives the address of this member, and later steps change pSrcBuf in place,
    // so it must live as long as the proxy.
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
    // Must be set before InitKpViewEx: from there on the server may call Effect, which returns 0
    // while no dialog is active.
    s_active = this;
    if (FAILED(m_proxy->InitKpViewEx(kPreviewPlace, kNoBenchControl, GetSafeHwnd(), &m_viewParam,
                                     KPVIEW_EFFECT_PLUGIN, &m_working,
                                     reinterpret_cast<void*>(&CLensDialog::Effect), nullptr)))
      return false;
    m_proxy->EnableColorInfo(0);
    HookAfterView();
    CollectGuideLines();
    return true;
  }

  // Rotates the preview when needed; a rotated picture larger than the
  // preview is brought down to preview size.
  bool RotatePreview() {
    if (!RotateLensSource(m_call.nActionParam, m_working, m_run, m_call.nImageType, nullptr))
      return false;
    // The same handle means that no rotated copy exists, so there is nothing to bring down.
    if (m_run.hWarp == m_run.hSource) return true;
    int w = 0, h = 0;
    buf32GetWHU(m_run.hWarp, &w, &h, nullptr);
    // The box around a 500 x 375 picture turned by 10 degrees is about 557 x 456, so a result that
    // holds all of it exceeds the limit.
    if (std::max(w, h) <= kPreviewSide) return true;
    HBUF32 smaller = nullptr;
    if (!MakePreviewCopy(m_run.hWarp, &smaller)) return false;
    // The drop follows the resampling because that reads hWarp. Afterwards hWarp differs from
    // hSource again, which marks the smaller copy as owned.
    DropWarpPicture(m_run);
    m_run.hWarp = smaller;
    return true;
  }

  // The timer fires once, so a run of quick changes keeps pushing the refresh back until a whole
  // second passes without one.
  void RestartTimer() {
    m_timer.Stop();
    m_timer.StartOnce(kRefreshMs);
  }

  // Gives a reference, so callers both read and write the setting through it. An id that is not
  // listed ends up at the rotation.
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

  // Stores the value of a changed edit in m_working. OnSlider and OnSpin set no setting
  // themselves; they work on the edit and count on its change notice to bring the value here.
  void OnEditChange(const Field& f) {
    m_timer.Stop();
    double value = 0;
    // When the field does not read as a number, the stored setting stays as it was and only the
    // timer is restarted.
    if (m_numbers.ReadDialogNumber(this, f.edit, &value, FALSE, FALSE)) {
      if (value < -f.limit || value > f.limit) {
        // A 12 in a field limited to 10 is rewritten as 10. SetSelection(-1, -1) then selects the
        // whole text, so the next key replaces it.
        value = value < -f.limit ? -f.limit : f.limit;
        m_numbers.WriteDialogNumberTenths(this, f.edit, value, FALSE);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(f.edit))) edit->SetSelection(-1, -1);
      }
      double& stored = Value(f.edit);
      // Ignoring an equal value ends the chain of notices between two locked edits. Amount 1
      // writes amount 2, whose notice writes amount 1 again, and the chain stops once both hold
      // the same number. While the controls are being filled nothing is stored at all.
      if (!m_initialising && value != stored) {
        stored = value;
        // The angle is part of the picture in hWarp, so a new one needs a new rotated picture. The
        // other amounts are applied by the warp itself.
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
      // Position 25 stands for 2.5.
      const double value = slider->GetValue() * 0.1;
      m_numbers.WriteDialogNumberTenths(this, f.edit, value, FALSE);
      if (f.slider == kAmount2Slider && m_working.bLock)
        m_numbers.WriteDialogNumberTenths(this, kAmount1Edit, value, FALSE);
    }
    m_timer.StartOnce(kRefreshMs);
  }

  // Only the direction, +1 or -1, comes from the control; the number is stepped from the edit's
  // text within the field's limits.
  void OnSpin(const Field& f, int delta) {
    m_timer.Stop();
    DLGNUMSPIN spin{0, delta};
    double value = 0;
    m_numbers.SpinDialogNumber(this, &spin, f.edit, &value, -f.limit, f.limit, FALSE, TRUE);
    m_timer.StartOnce(kRefreshMs);
  }

  // Runs at the start and again after a reset, so it sets the fields and check boxes from
  // m_working and does not rely on what they showed before.
  void InitLensControls() {
    m_initialising = true;
    // The dialog offers both groups of amounts, so a block that came with a single correction goes
    // on with both.
    m_working.nCorrectionSet = LENS_SET_BOTH;
    for (const Field& f : kFields) {
      // In tenths: a limit of 10 gives -100 to 100, a limit of 50 gives -500 to 500.
      const int range = static_cast<int>(f.limit * 10);
      SetupTrackbar(this, f.slider, -range, range, 1, f.limit > LENS_SPHERICAL_LIMIT ? 50 : 25,
                    static_cast<int>(std::trunc(Value(f.edit) * 10)));
      // Five characters are enough for the longest value in tenths, such as -50.0.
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

  // The paths that keep the dialog open start the one-shot timer again, which turns it into a
  // check once a second. Without a proxy, or after a failed refresh, it stays stopped.
  void RefreshPreview() {
    m_timer.Stop();
    if (!m_proxy) return;
    // While the spherical marker is held, the correction is put off by another second instead of
    // running in the middle of the drag.
    if (m_dragSpherical) {
      m_timer.StartOnce(kRefreshMs);
      return;
    }
    // The comparison sees settings only. A new picture under the same settings, as after a region
    // choice, needs m_forceRefresh to get past it.
    if (!m_forceRefresh && LensOptionsEqual(m_working, m_last)) {
      m_timer.StartOnce(kRefreshMs);
      return;
    }
    HRESULT hr = S_OK;
    if (m_working.bRotationPending) {
      if (RotatePreview()) {
        // Rotating replaces the handle in hWarp, so the view parameters and the server's original
        // view must get the new one before the server draws.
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
    m_forceRefresh = false;
    // The correction has filled the queues in m_run; they are moved into the lists before the
    // repaint that draws them.
    CollectGuideLines();
    RepaintAfterView();
    m_timer.StartOnce(kRefreshMs);
  }

  // The background colour: the host may choose it (a right click asks only
  // the host); otherwise the colour chooser. A new colour makes the rotation
  // again, since the rotated corners take it.
  void OnSwatch(bool right) {
    m_timer.Stop();
    COLORREF colour = m_working.correction.crBackground;
    // A positive answer means that the host has chosen. With 0, a left click goes on to the colour
    // chooser, while a right click ends without a choice. A negative answer counts as no choice
    // for either button.
    int answer = 0;
    if (m_call.pPCB && m_call.pPCB->pProcessCBFct)
      answer = m_call.pPCB->pProcessCBFct(KPICB_CHOOSE_COLOR, reinterpret_cast<INT_PTR>(GetSafeHwnd()),
                                          right ? 1 : 0, &colour);
    const bool chosen = answer > 0 || (answer == 0 && !right && k32ChooseColor(GetSafeHwnd(), &colour));
    if (!chosen) {
      m_timer.StartOnce(kRefreshMs);
      return;
    }
    // Clears the top byte, so the comparison and the stored value use the three colour bytes
    // alone.
    colour &= 0xFFFFFF;
    if (colour != m_working.correction.crBackground) {
      m_working.correction.crBackground = colour;
      m_working.bRotationPending = 1;
      if (wxWindow* swatch = GetDlgItem(kSwatch)) {
        swatch->SetBackgroundColour(wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        swatch->Refresh();
      }
    }
    if (m_proxy) m_proxy->InvalidateKpView();
    RefreshPreview();
  }

  // Hands the current settings to the host's preset palette under the name
  // "KPI Lens Distortion-<set>"; `ask` lets the server ask the user first.
  bool AddPreset(BOOL ask) {
    // AddToStylebox receives the block's size but no block; the server got the address of
    // m_working from InitKpViewEx. The settings are therefore brought into their stored form in
    // place, and both copies are put back after the call.
    const LENSOPTION saved = m_working;
    const LENSOPTION savedLast = m_last;
    m_working.nSphericalCentreX = m_working.nSphericalCentreY = 0;
    m_working.nTrapezoidCentreX = m_working.nTrapezoidCentreY = 0;
    if (m_working.nCorrectionSet == LENS_SET_BOTH) m_working.correction.nActiveGroup = 0;
    ClearLensSlots(m_working);
    char name[128] = {};
    // The resource text is the format string and takes one int, the correction set.
    // InitLensControls sets both corrections, so the name ends in 2.
    std::snprintf(name, sizeof name,
                  platform::LoadResourceString(m_resources, kPresetNameText).c_str(),
                  static_cast<int>(m_working.nCorrectionSet));
    const std::string title = platform::LoadResourceString(m_resources, kTitleText);
    // Each byte becomes one UTF-16 unit, so the name and the title come through unchanged only as
    // ASCII text.
    const std::u16string name16(name, name + std::strlen(name));
    const std::u16string title16(title.begin(), title.end());
    // With both copies equal, a timer refresh during the call would find no difference to act on.
    m_last = m_working;
    const bool added = m_proxy && SUCCEEDED(m_proxy->AddToStylebox(LENSOPTION_SIZE, name16.c_str(),
                                                                   title16.c_str(), ask));
    m_working = saved;
    m_last = savedLast;
    return added;
  }

  void OnAddPreset() {
    // Refreshing first brings the preview up to the settings about to be added. It also starts the
    // timer again, which is why the stop follows.
    RefreshPreview();
    m_timer.Stop();
    if (!ReadLensFields()) return;
    AddPreset(FALSE);
    m_timer.StartOnce(kRefreshMs);
  }

  // The whole picture corrected, in the server's large preview. The user may
  // stop the correction with Esc; the dialog then simply stays open.
  void OnPreviewResult() {
    m_timer.Stop();
    if (!ReadLensFields()) return;
    // Effect reads the members, so a full-size run cannot use local variables. The settings and
    // m_run are exchanged for the whole picture, the server is called, and both are put back
    // before the outcome is examined.
    const LENSOPTION saved = m_working;
    const LENSRUNTIME savedRun = m_run;
    // The large preview shows the result at its own size, not fitted into the frame of the source.
    m_working.bFitToFrame = 0;
    if (m_working.nCorrectionSet == LENS_SET_BOTH) m_working.correction.nActiveGroup = 0;
    m_working.bRotationPending = m_working.dRotation != 0;
    m_run = LENSRUNTIME{};  // no guide lines for the picture itself
    m_run.hSource = m_call.hSource;
    m_run.hWarp = m_call.hSource;
    const bool rotated =
        RotateLensSource(m_call.nActionParam, m_working, m_run, m_call.nImageType, m_call.hMask) != 0;
    HRESULT hr = E_FAIL;
    if (rotated) {
      m_viewParam.pSrcBuf = m_run.hWarp;
      const std::string title = platform::LoadResourceString(m_resources, kTitleText);
      const std::u16string title16(title.begin(), title.end());
      hr = m_proxy->OnPreView(LENSOPTION_SIZE, title16.c_str(), &m_defaults);
      // Must happen while m_run still names the full-size rotated copy; the restore below would
      // lose its handle.
      DropWarpPicture(m_run);
    }
    m_run = savedRun;
    m_working = saved;
    m_viewParam.pSrcBuf = m_run.hWarp;
    if (FAILED(hr)) {
      // The dialog goes on only after a stop with Esc, which leaves error 5200 on record. A failed
      // rotation or a different error closes it. The record is cleared because the user is still
      // working.
      if (!rotated ||
          c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr) != LENS_ERROR_CANCELLED) {
        EndDialog(0);
        return;
      }
      c32ResetDLLErrInfo();
    }
    // A stopped preview gives up the host's result: it needs one again.
    m_viewParam.ppDestBuf = reinterpret_cast<void**>(m_call.phResult);
    if (!*m_call.phResult) {
      BUFINFO info{};
      // Made as LensAction makes the first one, with the size and depth of the source.
      // ApplyToResult fails when the slot is empty, so OK would not work without this.
      if (!buf32GetInfo(m_call.hSource, &info) ||
          !buf32Alloc(m_call.phResult, static_cast<int>(info.bitsPerPixel), info.width, info.height,
                      BUF32_KIND_PLAIN, nullptr)) {
        EndDialog(0);
        return;
      }
    }
    RepaintAfterView();
    m_forceRefresh = true;  // the after view may show the large picture's result
    RefreshPreview();
  }

  // The pick button serves only when the host handed over several objects;
  // every command button gets its tool tip from the server.
  void SetUpCommandButtons() {
    const bool single = m_proxy && m_proxy->get_NumOfSelectedObjs() == 1;
    EnableDlgItem(kPickObject, !single);
    if (wxWindow* pick = GetDlgItem(kPickObject)) pick->Show(!single);
    IGeneralUtil* util = nullptr;
    if (!m_proxy || FAILED(m_proxy->QueryInterface(IID_IGeneralUtil, reinterpret_cast<void**>(&util))) ||
        !util)
      return;
    if (!single) util->AddCtrlToolTipEx(m_resources, GetSafeHwnd(), kPickToolTip.control, kPickToolTip.text);
    for (const ToolTip& tip : kToolTips) util->AddCtrlToolTipEx(m_resources, GetSafeHwnd(), tip.control, tip.text);
    // Gives back the reference that QueryInterface added.
    util->Release();
  }

  // One of several selected objects becomes the one previewed.
  void OnPickObject() {
    if (!m_proxy || m_proxy->get_NumOfSelectedObjs() <= 1) return;
    int position = 0;
    if (FAILED(m_proxy->OnPickObjByIIO(kPickObject, &position))) EndDialog(0);
  }

  // The preview shows a region of the picture that the user chooses on the
  // whole picture (an empty choice: the whole picture again).
  void OnSelectRegion() {
    m_timer.Stop();
    if (!m_proxy || !ReadLensFields()) return;
    // The user chooses on the whole picture, so the view parameters name the full source during
    // the call. The ways out that keep the dialog open set them back to hWarp, or to the new copy
    // through UsePreview.
    m_viewParam.pSrcBuf = m_call.hSource;
    RECT r{};
    int position = 0;
    // E_FAIL counts as no choice: the present preview stays and the timer goes on.
    if (m_proxy->OnThumbnailUnRefresh(&r, &position) == E_FAIL) {
      m_viewParam.pSrcBuf = m_run.hWarp;
      m_timer.StartOnce(kRefreshMs);
      return;
    }
    HBUF32 copy = nullptr;
    if (r.right > r.left && r.bottom > r.top) {
      // The region as the server answered it, kept inside the picture.
      int w = 0, h = 0;
      buf32GetWHU(m_call.hSource, &w, &h, nullptr);
      // In a picture 800 pixels wide, a left of -20 and a right of 900 become 0 and 800. A region
      // wholly outside shrinks to no width or height and is refused below.
      const LONG left = std::clamp<LONG>(r.left, 0, w), top = std::clamp<LONG>(r.top, 0, h);
      const LONG right = std::clamp<LONG>(r.right, 0, w), bottom = std::clamp<LONG>(r.bottom, 0, h);
      HBUF32 cut = nullptr;
      if (right <= left || bottom <= top ||
          !buf32GetBuf(m_call.hSource, left, top, right - left, bottom - top, &cut) || !cut) {
        m_viewParam.pSrcBuf = m_run.hWarp;
        m_timer.StartOnce(kRefreshMs);
        return;
      }
      const bool made = MakePreviewCopy(cut, &copy);
      // The cut is only a step towards the preview copy, so it is freed whether or not that copy
      // was made.
      buf32Free(cut);
      if (!made) {
        EndDialog(0);
        return;
      }
    } else if (!MakePreviewCopy(m_call.hSource, &copy)) {
      EndDialog(0);
      return;
    }
    UsePreview(copy);
    m_working.nApplied = 0;
    // The new picture has not been rotated yet. With an angle of 0, RotateLensSource simply clears
    // the flag again.
    m_working.bRotationPending = 1;
    m_forceRefresh = true;
    RefreshPreview();
  }

  // A new preview picture in place of the old ones (the server lets go of
  // the old picture before it is freed).
  void UsePreview(HBUF32 copy) {
    if (m_proxy) m_proxy->ResetOrgView(copy, m_call.hMask);
    // Must run before hSource changes, because DropWarpPicture compares hWarp with it. Without a
    // rotation hWarp is m_preview itself; compared with the new source it would be freed here and
    // once more on the next line.
    DropWarpPicture(m_run);
    if (m_preview) buf32Free(m_preview);
    m_preview = copy;
    m_run.hSource = m_run.hWarp = copy;
    m_viewParam.pSrcBuf = copy;
  }

  // Back to the defaults, on the whole picture (the preview may show a
  // region of it).
  void OnReset() {
    m_timer.Stop();
    HBUF32 copy = nullptr;
    // The copy is made before the old preview is given up, so a failure leaves the present
    // pictures in place until the dialog closes.
    if (!MakePreviewCopy(m_call.hSource, &copy)) {
      EndDialog(0);
      return;
    }
    UsePreview(copy);
    SetDefaultLensOption(&m_working);
    InitLensControls();
    // Has to follow SetDefaultLensOption, which writes the whole set of defaults over m_working.
    m_working.bRotationPending = 1;
    m_forceRefresh = true;
    RefreshPreview();
  }

  // Reads the five fields with their ranges; a field out of range is shown
  // to the user and keeps the dialog open.
  bool ReadLensFields() {
    // The values are stored one by one, so when a field is refused, those before it in kFields are
    // already in m_working.
    const std::string rangeText = platform::LoadResourceString(m_resources, kRangeText);
    for (const Field& f : kFields) {
      double value = 0;
      // The limits are whole numbers, so the cast loses nothing.
      const int limit = static_cast<int>(f.limit);
      if (!m_numbers.ReadRangedNumber(this, f.edit, -limit, limit, &value, rangeText)) return false;
      Value(f.edit) = value;
    }
    // An angle other than 0 is marked as pending even when it has not changed, so the next refresh
    // that draws makes the rotation again.
    if (m_working.dRotation != 0) m_working.bRotationPending = 1;
    return true;
  }

  // The corrected full-size picture into the host's result; with every
  // setting at its default (or a dialog that only sets options) a copy of
  // the source, never the blank picture the result was allocated as.
  bool ApplyToResult() {
    HBUF32* result = m_call.phResult;
    // The result picture must already exist; it comes from LensAction or, after a stopped large
    // preview, from OnPreviewResult.
    if (!result || !*result) return false;
    if (!(m_call.nActionFlags & KPIACT_PREVIEW) || LensOptionIsIdentity(m_working)) {
      int w = 0, h = 0;
      buf32GetWHU(m_call.hSource, &w, &h, nullptr);
      return buf32MergeBuf(m_call.hSource, 0, 0, w, h, *result, 0, 0) != 0;
    }
    // This run does not go through the server, so a local block and a local LENSRUNTIME will do,
    // and m_working stays as OnOK is going to store it. The fit into the frame is for the preview
    // only.
    LENSOPTION full = m_working;
    full.bFitToFrame = 0;
    if (full.nCorrectionSet == LENS_SET_BOTH) full.correction.nActiveGroup = 0;
    full.bRotationPending = full.dRotation != 0;
    LENSRUNTIME run;  // no guide lines for the picture itself
    run.hSource = m_call.hSource;
    run.hWarp = m_call.hSource;
    bool ok = RotateLensSource(m_call.nActionParam, full, run, m_call.nImageType, m_call.hMask) &&
              RunLensCorrection(m_call.nActionParam, full, run, m_call.nImageType, result,
                                m_call.pPCB);
    // Needed on failure too, since the rotated copy may exist although the warp did not succeed.
    DropWarpPicture(run);
    return ok;
  }

  // ---- overlay: centre markers and guide lines on the after view ----

  static int ViewNotify(INT_PTR user, int code, void* pointer, INT_PTR) {
    auto* self = reinterpret_cast<CLensDialog*>(user);
    if (code == XVN_ZOOM || code == XVN_SCROLL) self->FollowAfterView();
    if (code == XVN_PAINT && pointer) {
      const auto* paint = static_cast<const _XVPaintInfo*>(pointer);
      // Drawing at the end stage puts the markers and lines on top of the picture.
      if (paint->stage == XVPS_END && paint->dc) self->DrawLensOverlay(*static_cast<wxDC*>(paint->dc));
    }
    return 0;
  }
  static int ViewHook(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CLensDialog* self = s_active;
    if (!self) return 0;
    const int handled = self->DragLensCentre(msg, wParam, lParam);
    if (handled && result) *result = 0;
    return handled;
  }

  // After the view has handled a mouse move (and set its own cursor), the
  // hand over a shown marker and during a drag.
  static int ViewAfterHook(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
    CLensDialog* self = s_active;
    if (!self || msg != WM_MOUSEMOVE) return 0;
    // The coordinates are signed 16-bit halves: 0xFFFF must read as -1. During a drag the captured
    // mouse can go left of or above the view, where they are negative.
    const POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
    if (self->m_dragSpherical || self->m_dragTrapezoid || self->OverMarker(at)) self->ShowHand();
    return 0;
  }

  void ShowHand() {
    if (wxWindow* view = kxvWindow(m_afterView)) view->SetCursor(LensCursor(kHandCursor));
  }

  // Whether a view point lies within a shown marker's box.
  bool OverMarker(POINT at) const {
    int w = 0, h = 0;
    if (!ShownSize(w, h)) return false;
    const LENSCORRECTION& c = m_working.correction;
    return (m_working.bShowSphericalCentre &&
            Near(at, ToView(CentreOf(c.spherical.dCenterX, c.spherical.dCenterY, w, h)))) ||
           (m_working.bShowTrapezoidCentre &&
            Near(at, ToView(CentreOf(c.trapezoid.dRefX, c.trapezoid.dRefY, w, h))));
  }

  void HookAfterView() {
    if (!m_proxy) return;
    // Index 1 asks for the after view and 0 for the before view. Only the after view gets
    // callbacks, so it leads and the before view follows.
    m_proxy->KpviewAction(KPVIEW_ACTION_GETVIEW, 1, reinterpret_cast<LPARAM>(&m_afterView));
    m_proxy->KpviewAction(KPVIEW_ACTION_GETVIEW, 0, reinterpret_cast<LPARAM>(&m_beforeView));
    if (!m_afterView) return;
    _XVCallbacks cb{sizeof(_XVCallbacks), reinterpret_cast<INT_PTR>(this), &CLensDialog::ViewNotify,
                    &CLensDialog::ViewHook, &CLensDialog::ViewAfterHook};
    kxvAction(m_afterView, XVA_SETCALLBACKS, &cb, 0);
  }

  // The before view follows the after view's zoom and scrolling.
  void FollowAfterView() {
    if (!m_beforeView || m_following) return;
    // Keeps a notice raised by the calls below from starting a second pass.
    m_following = true;
    const int zoom = kxvAction(m_afterView, XVA_GETZOOM, nullptr, 0);
    // Zoom is set before the scroll position, so that the position is applied at the scale it was
    // read at.
    if (kxvAction(m_beforeView, XVA_GETZOOM, nullptr, 0) != zoom)
      kxvAction(m_beforeView, XVA_SETZOOM, nullptr, zoom);
    int32_t pos[2] = {};
    kxvAction(m_afterView, XVA_GETSCROLLPOS, pos, 0);
    kxvAction(m_beforeView, XVA_SETSCROLLPOS, pos, 0);
    m_following = false;
  }

  // False also stands for an empty picture. DragLensCentre divides by both sides, so neither may
  // be 0.
  bool ShownSize(int& w, int& h) const {
    _XVImageInfo info{sizeof(_XVImageInfo), 0, 0, 0, nullptr, nullptr, {}};
    if (!m_afterView || !kxvAction(m_afterView, XVA_GETIMAGE, &info, 0)) return false;
    w = info.width;
    h = info.height;
    return w > 0 && h > 0;
  }

  POINT ToView(POINT picture) const {
    POINT view{};
    kxvAction(m_afterView, XVA_IMAGETOVIEWPOINT, &picture, reinterpret_cast<INT_PTR>(&view));
    return view;
  }

  // For a width of 400, 50 % gives 200 and -50 % gives -200; a centre may lie outside the picture.
  POINT CentreOf(double xPercent, double yPercent, int w, int h) const {
    return POINT{static_cast<LONG>(w * xPercent * 0.01), static_cast<LONG>(h * yPercent * 0.01)};
  }

  // Moves the traced guide lines out of the engine's queues into the lists
  // that the overlay draws; each list owns its points.
  void CollectGuideLines() {
    // The lists are emptied even when the queues bring nothing, so lines of an earlier correction
    // never stay on the view.
    for (GuideLine& line : m_horzLines) line.clear();
    for (GuideLine& line : m_vertLines) line.clear();
    auto collect = [](CPointQueue* queues, GuideLine* lines) {
      if (!queues) return;
      for (int i = 0; i < LENS_GUIDE_LINES; ++i)
        while (GRIDPOINT* point = queues[i].Pop()) lines[i].emplace_back(point);
    };
    collect(m_run.pHorzLines, m_horzLines);
    collect(m_run.pVertLines, m_vertLines);
  }

  void DrawLensOverlay(wxDC& dc) {
    int w = 0, h = 0;
    if (!ShownSize(w, h)) return;
    // The traced points are picture coordinates. Passing each one through ToView makes the lines
    // follow zoom and scrolling without being traced again.
    if (m_working.correction.trapezoid.bRescale == 1) {
      dc.SetPen(wxPen(kGuideColour, 1));
      for (const GuideLine* set : {m_horzLines, m_vertLines})
        for (int i = 0; i < LENS_GUIDE_LINES; ++i) {
          const GuideLine& line = set[i];
          // Starts at 1 because each segment joins a point to the one before it; a line with fewer
          // than two points draws nothing.
          for (size_t k = 1; k < line.size(); ++k) {
            const POINT a = ToView(POINT{line[k - 1]->x, line[k - 1]->y});
            const POINT b = ToView(POINT{line[k]->x, line[k]->y});
            dc.DrawLine(a.x, a.y, b.x, b.y);
          }
        }
    }
    // With no fill, the ellipse is a ring and the picture shows through.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const LENSCORRECTION& c = m_working.correction;
    if (m_working.bShowSphericalCentre) {
      const POINT p = ToView(CentreOf(c.spherical.dCenterX, c.spherical.dCenterY, w, h));
      dc.SetPen(wxPen(kSphericalColour, 2));
      dc.DrawEllipse(p.x - kMarkerRadius, p.y - kMarkerRadius, 2 * kMarkerRadius, 2 * kMarkerRadius);
    }
    if (m_working.bShowTrapezoidCentre) {
      const POINT p = ToView(CentreOf(c.trapezoid.dRefX, c.trapezoid.dRefY, w, h));
      dc.SetPen(wxPen(kTrapezoidColour, 2));
      dc.DrawLine(p.x - kCrossHalf, p.y - kCrossHalf, p.x + kCrossHalf, p.y + kCrossHalf);
      dc.DrawLine(p.x + kCrossHalf, p.y - kCrossHalf, p.x - kCrossHalf, p.y + kCrossHalf);
    }
  }

  void RepaintAfterView() {
    if (wxWindow* view = kxvWindow(m_afterView)) view->Refresh(false);
  }

  // The box is square and includes its edges, so it covers 11 x 11 pixels around the marker.
  static bool Near(POINT a, POINT b) {
    return std::abs(a.x - b.x) <= kMarkerBox && std::abs(a.y - b.y) <= kMarkerBox;
  }

  // Mouse messages of the after view: a marker is picked up, moved within
  // -50 % .. 150 % of the picture, and put down. 1 when the view must not
  // act on the message itself.
  int DragLensCentre(UINT msg, WPARAM wParam, LPARAM lParam) {
    const POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
    int w = 0, h = 0;
    if (!ShownSize(w, h)) return 0;
    // A reference into m_working, so the label test further down sees the centre that the same
    // message has just stored.
    const LENSCORRECTION& c = m_working.correction;
    const POINT spherical = ToView(CentreOf(c.spherical.dCenterX, c.spherical.dCenterY, w, h));
    const POINT trapezoid = ToView(CentreOf(c.trapezoid.dRefX, c.trapezoid.dRefY, w, h));
    wxWindow* view = kxvWindow(m_afterView);
    switch (msg) {
      case WM_LBUTTONDOWN:
        // The spherical marker is tested first and is the one picked up where the two overlap.
        if (m_working.bShowSphericalCentre && Near(at, spherical)) {
          m_dragSpherical = true;
          m_working.correction.nActiveGroup = 0;
        } else if (m_working.bShowTrapezoidCentre && Near(at, trapezoid)) {
          m_dragTrapezoid = true;
          m_working.correction.nActiveGroup = 1;
        } else {
          return 0;
        }
        ShowHand();
        // Capturing the mouse keeps the move and release messages coming when the pointer leaves
        // the view.
        if (view && !view->HasCapture()) view->CaptureMouse();
        return 1;
      case WM_MOUSEMOVE: {
        if (!(m_dragSpherical || m_dragTrapezoid) || !(wParam & kLeftButtonDown)) return 0;
        POINT picture{};
        POINT viewPoint = at;
        kxvAction(m_afterView, XVA_VIEWTOIMAGEPOINT, &viewPoint, reinterpret_cast<INT_PTR>(&picture));
        // Whole percent, multiplied before dividing: 300 of 400 pixels gives 30000 / 400 = 75,
        // while 300 / 400 alone would be 0.
        const int px = picture.x * 100 / w, py = picture.y * 100 / h;
        // Beyond the range the message is still taken from the view, but the marker stays where it
        // last was.
        if (px < kDragLow || px > kDragHigh || py < kDragLow || py > kDragHigh) return 1;
        if (m_dragSpherical) {
          m_working.correction.spherical.dCenterX = px;
          m_working.correction.spherical.dCenterY = py;
        } else {
          m_working.correction.trapezoid.dRefX = px;
          m_working.correction.trapezoid.dRefY = py;
        }
        EnableDlgItem(kMovedLabel, c.spherical.dCenterX != 50 || c.spherical.dCenterY != 50);
        RepaintAfterView();
        // Each move pushes the refresh back, so the correction waits until the pointer rests.
        RestartTimer();
        return 1;
      }
      case WM_LBUTTONUP:
        if (!(m_dragSpherical || m_dragTrapezoid)) return 0;
        m_dragSpherical = m_dragTrapezoid = false;
        if (view && view->HasCapture()) view->ReleaseMouse();
        return 1;
      default:
        return 0;
    }
  }

 public:
  // For the tests: the after view's handle and the last drawn guide lines.
  HWND AfterView() const { return m_afterView; }
  size_t GuidePoints() const {
    size_t n = 0;
    for (const GuideLine* set : {m_horzLines, m_vertLines})
      for (int i = 0; i < LENS_GUIDE_LINES; ++i) n += set[i].size();
    return n;
  }

 private:
  // Set in StartPreview and cleared by the destructor, but only if it still names the same dialog.
  static inline CLensDialog* s_active = nullptr;
  HWND m_afterView = nullptr;
  HWND m_beforeView = nullptr;
  bool m_following = false;
  bool m_forceRefresh = false;
  bool m_dragSpherical = false;
  bool m_dragTrapezoid = false;
  // Owned here, while m_run holds plain pointers to them. The warp fills them and
  // CollectGuideLines empties them.
  std::unique_ptr<CPointQueue[]> m_horzQueues{new CPointQueue[LENS_GUIDE_LINES]};
  std::unique_ptr<CPointQueue[]> m_vertQueues{new CPointQueue[LENS_GUIDE_LINES]};
  GuideLine m_horzLines[LENS_GUIDE_LINES];
  GuideLine m_vertLines[LENS_GUIDE_LINES];
  HINSTANCE m_resources;
  // Refers to the caller's structure, which must outlive the dialog; the modal call in
  // RunLensDialog sees to that.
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
  // This -1 stands for a missing block or source. A preview that cannot start ends with 0 instead,
  // through OnInitDialog.
  if (!call.pOptions || !call.hSource) return -1;
  CLensDialog dialog(resources, call);
  return static_cast<int>(dialog.DoModal());
}
