// The "Open Camera RAW File" dialog: the file decoded once at reduced
// quality and shown zoomable and turnable, a histogram of the developed
// picture, and the development settings with their edits, spin buttons and
// sliders. Every change is developed within a tenth of a second of quiet;
// a typed temperature waits half a second before it makes the scenario
// "Custom".

#include <wx/combobox.h>
#include <wx/cursor.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Flexpane/ResizeDlg.h"
#include "Kl3dui/IconButton.h"
#include "RawHistogramWnd.h"
#include "RawOptionDialog.h"
#include "RawOptionObject.h"
#include "k32Base/k32Base.h"
#include "k32RawAdjust/RawAdjust.h"
#include "k32xView/k32xView.h"
#include "kdlgnum/DialogNumbers.h"
#include "klibraw/KLibRaw.h"
#include "ktx/CTxEngine.h"
#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "platform/uiframe/DialogControls.h"
#include "res/k32RawOptionRes.h"

// One integer setting: its edit, spin button and slider, its range and
// whether an empty or sign-only text keeps the value.
struct IntGroup {
  // Control numbers within the dialog. The edit is the master: the spin button and the slider
  // write into it, and its change handler stores the value.
  int edit, spin, slider;
  // Both limits are inclusive. They bound the typed text as well as the slider and the spin
  // button.
  int lo, hi;
  // A pointer to member lets one set of handlers serve all the table's settings through
  // m_o.*value.
  int CRawOptionObject::*value;
  bool emptyKeeps;
  bool custom;  // a new value makes the scenario "Custom"
};

namespace {

constexpr UINT kTemplate = res::k32RawOptionRes::dialog::RawOptionsDialog;
constexpr int kView = res::k32RawOptionRes::RawOptionsDialog::View;
constexpr int kHistogram = res::k32RawOptionRes::RawOptionsDialog::Histogram;
constexpr int kScenario = res::k32RawOptionRes::RawOptionsDialog::Scenario;
constexpr int kTempEdit = res::k32RawOptionRes::RawOptionsDialog::TempEdit,
              kTempSpin = res::k32RawOptionRes::RawOptionsDialog::TempSpin,
              kTempSlider = res::k32RawOptionRes::RawOptionsDialog::TempSlider;
constexpr int kTintEdit = res::k32RawOptionRes::RawOptionsDialog::TintEdit,
              kTintSpin = res::k32RawOptionRes::RawOptionsDialog::TintSpin,
              kTintSlider = res::k32RawOptionRes::RawOptionsDialog::TintSlider;
constexpr int kExposureEdit = res::k32RawOptionRes::RawOptionsDialog::ExposureEdit,
              kExposureSpin = res::k32RawOptionRes::RawOptionsDialog::ExposureSpin;
constexpr int kRadio24 = res::k32RawOptionRes::RawOptionsDialog::Radio24,
              kRadio48 = res::k32RawOptionRes::RawOptionsDialog::Radio48,
              kApplyAll = res::k32RawOptionRes::RawOptionsDialog::ApplyAll;
constexpr int kZoomIn = res::k32RawOptionRes::RawOptionsDialog::ZoomIn,
              kZoomOut = res::k32RawOptionRes::RawOptionsDialog::ZoomOut,
              kActualSize = res::k32RawOptionRes::RawOptionsDialog::ActualSize,
              kFit = res::k32RawOptionRes::RawOptionsDialog::Fit,
              kCenter = res::k32RawOptionRes::RawOptionsDialog::Center;
constexpr int kRotateLeft = res::k32RawOptionRes::RawOptionsDialog::RotateLeft,
              kRotateRight = res::k32RawOptionRes::RawOptionsDialog::RotateRight;
// The three timers share the dialog as their owner, so the numbers decide which handler an event
// reaches.
constexpr int kDecodeTimer = 1111, kRefreshTimer = 1112, kTempTimer = 1113;
constexpr int kDecodeMs = 200, kRefreshMs = 100, kTempMs = 500;
// Only the first number of each run of texts is named; the others are reached by adding an index,
// so the resource numbers must stay consecutive and in control order.
constexpr UINT kFirstScenarioText = res::k32RawOptionRes::text::AsShot, kFirstToolTipText = res::k32RawOptionRes::text::ZoomIn;

// OnInitDialog wires a row completely and OnIntEdit finds it by its edit. A further integer
// setting therefore needs a row here, its controls in the template and a line in
// HandOverRawSettings.
constexpr IntGroup kGroups[] = {
    {kTempEdit, kTempSpin, kTempSlider, 2000, 20000, &CRawOptionObject::temperature, false, true},
    {kTintEdit, kTintSpin, kTintSlider, -100, 100, &CRawOptionObject::tint, true, true},
    {3017, 3033, 3011, 0, 100, &CRawOptionObject::brightness, false, false},
    {3018, 3034, 3012, -100, 100, &CRawOptionObject::saturation, true, false},
    {3040, 3044, 3014, 0, 100, &CRawOptionObject::shadow, true, false},
    {3041, 3062, 3059, 0, 100, &CRawOptionObject::sharpness, true, false},
    {3042, 3063, 3060, 0, 100, &CRawOptionObject::luminanceNoise, true, false},
    {3043, 3064, 3061, 0, 100, &CRawOptionObject::colorNoise, true, false},
};
// The controls of the right-hand column, which keep their distance from the
// right edge.
constexpr int kRightColumn[] = {3058, 3045, 3046, 3013, 3047, 3049, 3015, 3030, 3019, 3048, 3050, 3022,
                                3031, 3020, 3051, 3052, 3016, 3032, 3053, 3054, 3017, 3033, 3011, 3055, 3056,
                                3018, 3034, 3012, 3021, 3026, 3040, 3044, 3014, 3027, 3029, 3041, 3062, 3059};
// The controls under the picture and the buttons, which keep their distance
// from the bottom right corner. The noise settings sit under the picture,
// beside the colour type, so that the dialog fits a screen 768 pixels high.
constexpr int kBottomRight[] = {IDCANCEL, IDOK, kRotateLeft, kRotateRight, 3057, kRadio24, kRadio48, kApplyAll,
                                3069, 3035, 3036, 3042, 3063, 3060, 3037, 3038, 3043, 3064, 3061};
constexpr int kViewButtons[] = {kZoomIn, kZoomOut, kActualSize, kFit, kCenter};

// The sign is not counted: -100 gives 3. The caller adds one character for it.
int Digits(int v) { return static_cast<int>(std::to_string(std::abs(v)).size()); }

// The dialog whose view is ready. ViewCursorHook is static and receives no user pointer, so it
// finds the dialog through this.
CRawOptionDlg* s_running = nullptr;
// Outlives the dialog, so that the caller can still tell an unreadable file from a cancel after
// the window is gone.
bool s_couldNotRead = false;

// The control `id` among the dialog's children: the 24-bit radio button
// shares its number with the dialog's template, so a search that starts at
// the dialog itself would find the dialog.
wxWindow* Child(wxWindow* dialog, int id) {
  for (wxWindow* w : dialog->GetChildren())
    if (w->GetId() == id) return w;
  return nullptr;
}

}  // namespace

// Accepts blanks, one optional sign, digits and blanks again, and writes *value only when the
// result is Valid. With limits -100 to 100, " -5 " gives -5, while "12a" and "101" are Invalid. A
// lone "-" is Keep or Invalid depending on emptyKeeps, which lets a user begin a negative number.
RawFieldCheck CheckRawIntField(const std::string& text, int lo, int hi, bool emptyKeeps, int* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    v = v * 10 + (text[i++] - '0');
    // Stops long before a row of digits could overflow v.
    if (v > 1000000000LL) return RawFieldCheck::Invalid;
  }
  if (i == digits) {
    // Nothing but blanks and a sign.
    if (i == text.size()) return emptyKeeps ? RawFieldCheck::Keep : RawFieldCheck::Invalid;
    return RawFieldCheck::Invalid;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return RawFieldCheck::Invalid;
  if (negative) v = -v;
  if (v < lo || v > hi) return RawFieldCheck::Invalid;
  *value = static_cast<int>(v);
  return RawFieldCheck::Valid;
}

CRawOptionDlg::CRawOptionDlg(CRawOptionObject& options, HINSTANCE resources)
    : CResizeDlg(kTemplate, options.parent),
      m_o(options),
      m_resources(resources),
      m_decodeTimer(this, kDecodeTimer),
      m_refreshTimer(this, kRefreshTimer),
      m_tempTimer(this, kTempTimer) {
  SetRCInstance(resources);
}

// Stopping the timers first keeps a pending event from starting work on a dialog that is being
// taken down, and clearing s_running stops the cursor hook from using it.
CRawOptionDlg::~CRawOptionDlg() {
  m_decodeTimer.Stop();
  m_refreshTimer.Stop();
  m_tempTimer.Stop();
  if (s_running == this) s_running = nullptr;
  if (m_preview) buf32Free(m_preview);
  if (m_display) buf32Free(m_display);
}

CRawOptionDlg* CRawOptionDlg::Running() { return s_running; }

BOOL CRawOptionDlg::OnInitDialog() {
  // Filling the controls below can fire their change handlers. While this is set, those handlers
  // neither store values nor start a refresh.
  m_initialising = true;
  CResizeDlg::OnInitDialog();
  m_fit = true;
  // The title names the file.
  const std::string& path = m_o.path;
  const size_t slash = path.find_last_of('/');
  SetTitle(GetTitle() + " - " + wxString::FromUTF8(slash == std::string::npos ? path : path.substr(slash + 1)));

  if (auto* radio = dynamic_cast<wxRadioButton*>(Child(this, m_o.colorType == kRawColor24 ? kRadio24 : kRadio48)))
    radio->SetValue(true);
  CheckDlgButton(kApplyAll, m_o.applyToAll ? BST_CHECKED : BST_UNCHECKED);
  if (m_o.disableApplyToAll) EnableDlgItem(kApplyAll, FALSE);
  if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kScenario))) {
    for (UINT i = 0; i < 9; ++i)
      combo->Append(wxString::FromUTF8(platform::LoadResourceString(m_resources, kFirstScenarioText + i)));
    // A stored mode outside the nine entries selects the nearest valid one; m_o.mode itself is not
    // altered.
    combo->SetSelection(std::clamp(m_o.mode, 0, 8));
  }
  for (const IntGroup& g : kGroups) {
    const int width = g.hi - g.lo;
    // The temperature passes 5 percent of its range, 900 of 18000, where the other settings pass a
    // tenth, 20 of 200 for the tint.
    SetupTrackbar(this, g.slider, g.lo, g.hi, width / 8, g.edit == kTempEdit ? 5 * width / 100 : width / 10,
                  m_o.*g.value);
    // One character more than the longest limit leaves room for a sign: 6 for the temperature, 4
    // for the tint.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(g.edit)))
      edit->SetMaxLength(std::max(Digits(g.lo), Digits(g.hi)) + 1);
    SetDlgItemInt(g.edit, static_cast<UINT>(m_o.*g.value), TRUE);
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(g.spin))) {
      spin->SetRange(g.lo, g.hi);
      spin->SetValue(m_o.*g.value);
      // Only the text is written here. Its change handler checks and stores the number and brings
      // the slider along, so there is a single path for typing, spinning and sliding.
      spin->Bind(wxEVT_SPIN, [this, g](wxSpinEvent& e) { SetDlgItemInt(g.edit, static_cast<UINT>(e.GetPosition()), TRUE); });
    }
    OnControl(g.slider, NM_SLIDERCHANGE, [this, g] {
      if (auto* slider = dynamic_cast<wxSlider*>(GetDlgItem(g.slider)))
        SetDlgItemInt(g.edit, static_cast<UINT>(slider->GetValue()), TRUE);
    });
    if (g.edit == kTempEdit) {
      // A temperature is checked only after a pause, since typing 5500 passes through 5, 55 and
      // 550, which all lie below 2000 and would be refused one by one. Each change starts the wait
      // again.
      OnControl(g.edit, EN_CHANGE, [this] {
        if (!m_initialising) m_tempTimer.StartOnce(kTempMs);
      });
    } else {
      OnControl(g.edit, EN_CHANGE, [this, g] { OnIntEdit(g.edit); });
    }
  }
  m_numbers.WriteDialogNumberTenths(this, kExposureEdit, m_o.exposure, FALSE);
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kExposureSpin))) {
    // The button serves only as a pair of arrows. Vetoing both events keeps its position at 0, so
    // neither arrow runs into the end of the range, and the real value lives in the edit.
    spin->SetRange(-3, 3);
    spin->SetValue(0);
    spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) { OnExposureSpin(+1), e.Veto(); });
    spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) { OnExposureSpin(-1), e.Veto(); });
  }
  // Four characters are enough for the longest value in range, such as "-3.0".
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kExposureEdit))) edit->SetMaxLength(4);
  OnControl(kExposureEdit, EN_CHANGE, [this] { OnExposureEdit(); });
  if (auto* combo = GetDlgItem(kScenario))
    combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
      if (m_initialising) return;
      // Only the mode changes here. The temperature and tint that belong to it come back from the
      // engine after the refresh, through ShowEngineWhiteBalance.
      m_o.mode = e.GetSelection();
      RestartRefresh();
    });
  if (auto* radio = Child(this, kRadio24)) radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_o.colorType = kRawColor24; });
  if (auto* radio = Child(this, kRadio48)) radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_o.colorType = kRawColor48; });
  OnControl(kApplyAll, BN_CLICKED, [this] { m_o.applyToAll = IsDlgButtonChecked(kApplyAll) == BST_CHECKED; });
  OnControl(kZoomIn, BN_CLICKED, [this] { ViewCommand(XVA_ZOOMIN, 0); });
  OnControl(kZoomOut, BN_CLICKED, [this] { ViewCommand(XVA_ZOOMOUT, 0); });
  OnControl(kActualSize, BN_CLICKED, [this] { ViewCommand(XVA_SETZOOM, 10000); });
  OnControl(kCenter, BN_CLICKED, [this] { ViewCommand(XVA_CENTER, 0); });
  // Does not go through ViewCommand, because that would switch fit mode off.
  OnControl(kFit, BN_CLICKED, [this] {
    if (m_view) kxvAction(m_view, XVA_FIT, nullptr, 0);
    m_fit = true;
  });
  // Adding 270 instead of subtracting 90 keeps the angle from going negative: 0 becomes 270.
  OnControl(kRotateLeft, BN_CLICKED, [this] { Rotate((m_o.rotation + 270) % 360); });
  OnControl(kRotateRight, BN_CLICKED, [this] { Rotate(m_o.rotation + 90); });
  // In fit mode the picture follows the view's size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    // The fit waits until the current event has been handled, so that the layout can resize the
    // view first. The condition is tested again because fit mode may have ended in between.
    if (m_fit && m_view && !m_initialising) CallAfter([this] {
      if (m_fit && m_view) kxvAction(m_view, XVA_FIT, nullptr, 0);
    });
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnDecodeTimer(); }, kDecodeTimer);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRefreshTimer(); }, kRefreshTimer);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTempTimer(); }, kTempTimer);

  // The histogram box takes the place of its static control.
  if (wxWindow* place = GetDlgItem(kHistogram)) {
    // The rectangle must be read before the placeholder is destroyed. The new box takes over its
    // number as well as its place.
    const wxRect r = place->GetRect();
    place->Destroy();
    m_histogram = new CRawHistogramWnd(this, kHistogram, r.GetPosition(), r.GetSize());
  }
  AttachIconButtons(this, m_resources);
  // Relies on the buttons from kZoomIn to kRotateRight having consecutive numbers in the same
  // order as their texts. Numbers without a control are skipped.
  for (int id = kZoomIn; id <= kRotateRight; ++id)
    if (wxWindow* w = GetDlgItem(id))
      w->SetToolTip(wxString::FromUTF8(platform::LoadResourceString(m_resources, kFirstToolTipText + (id - kZoomIn))));
  // Decoding starts from a timer, so this function can return and the dialog can appear before the
  // long work blocks the event loop.
  m_decodeTimer.StartOnce(kDecodeMs);
  m_initialising = false;
  return TRUE;
}

// The view grows with the dialog; the other groups keep their size and follow a corner. The bottom
// right group is registered by window, not by number, because it contains the 24-bit radio button,
// whose number the dialog shares.
void CRawOptionDlg::RegisterCtrl(CRelayoutControl* layout) {
  layout->RegisterCtrl(kView, CRelayoutControl::LS_FullResizable);
  for (int id : kRightColumn) layout->RegisterCtrl(id, CRelayoutControl::LS_FixWHAlignRT);
  for (int id : kBottomRight)
    if (wxWindow* w = Child(this, id)) layout->RegisterCtrl(w, CRelayoutControl::LS_FixWHAlignRB);
  for (int id : kViewButtons) layout->RegisterCtrl(id, CRelayoutControl::LS_FixWHAlignLB);
}

// Takes an edit's text to a stored setting: check it, move the slider and the spin button, store
// the value, then schedule a refresh. It runs directly for most edits and through OnTempTimer for
// the temperature.
void CRawOptionDlg::OnIntEdit(int edit) {
  if (m_initialising) return;
  const IntGroup* g = nullptr;
  for (const IntGroup& candidate : kGroups)
    if (candidate.edit == edit) g = &candidate;
  if (!g) return;
  int value = 0;
  switch (CheckRawIntField(GetDlgItemText(edit), g->lo, g->hi, g->emptyKeeps, &value)) {
    case RawFieldCheck::Keep:
      return;
    case RawFieldCheck::Invalid:
      wxBell();
      // Writing the old number back can bring the handler round again. That second pass ends at
      // the comparison with the stored value, so it causes no refresh.
      SetDlgItemInt(edit, static_cast<UINT>(m_o.*g->value), TRUE);
      if (auto* text = dynamic_cast<wxTextCtrl*>(GetDlgItem(edit))) text->SelectAll();
      return;
    case RawFieldCheck::Valid:
      break;
  }
  // Done before the comparison, so the slider and spin button are brought into line even when the
  // stored value already equals the text.
  SyncGroup(*g, value);
  if (value == m_o.*g->value) return;
  m_o.*g->value = value;
  if (g->custom) SelectCustom();
  RestartRefresh();
}

// Writes only to a control that differs. When the slider was dragged to 30, it is already there
// and only the spin button moves.
void CRawOptionDlg::SyncGroup(const IntGroup& g, int value) {
  if (auto* slider = dynamic_cast<wxSlider*>(GetDlgItem(g.slider)); slider && slider->GetValue() != value)
    slider->SetValue(value);
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(g.spin)); spin && spin->GetValue() != value)
    spin->SetValue(value);
}

void CRawOptionDlg::OnTempTimer() {
  m_tempTimer.Stop();
  OnIntEdit(kTempEdit);
}

// Selecting an entry from code sends no combo box event in wxWidgets, so the mode has to be set
// here as well.
void CRawOptionDlg::SelectCustom() {
  m_o.mode = kWbCustom;
  if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kScenario))) combo->SetSelection(kWbCustom);
}

// Returns whether the text was a number, and gives a value within -3 to 3 in either case. A number
// outside is corrected in the edit too: 4.5 becomes 3.0.
bool CRawOptionDlg::ReadExposure(float* out) {
  double v = 0;
  const BOOL ok = m_numbers.ReadDialogNumber(this, kExposureEdit, &v, FALSE, FALSE);
  const double clamped = std::clamp(v, -3.0, 3.0);
  if (ok && clamped != v) {
    m_numbers.WriteDialogNumberTenths(this, kExposureEdit, clamped, FALSE);
    if (auto* text = dynamic_cast<wxTextCtrl*>(GetDlgItem(kExposureEdit))) {
      text->SelectAll();
      text->SelectNone();
    }
  }
  *out = static_cast<float>(clamped);
  return ok != 0;
}

void CRawOptionDlg::OnExposureEdit() {
  // ReadExposure may rewrite the edit when it limits the value. The second flag stops that write
  // from entering this handler again.
  if (m_initialising || m_writingExposure) return;
  float v = 0;
  m_writingExposure = true;
  ReadExposure(&v);  // a text that is no number yet counts as 0
  m_writingExposure = false;
  if (v == m_o.exposure) return;
  m_o.exposure = v;
  RestartRefresh();
}

void CRawOptionDlg::OnExposureSpin(int delta) {
  DLGNUMSPIN spin{0, delta};
  // A local copy, so m_o.exposure is not changed here. The new text reaches it through
  // OnExposureEdit, like a typed value.
  double value = m_o.exposure;
  m_numbers.SpinDialogNumber(this, &spin, kExposureEdit, &value, -3.0, 3.0, FALSE, TRUE);
}

void CRawOptionDlg::RestartRefresh() {
  if (m_initialising) return;
  // StartOnce on a running timer starts the wait afresh, so a drag of the slider leads to one
  // development after the last movement, not one per step.
  m_refreshTimer.StartOnce(kRefreshMs);
}

void CRawOptionDlg::ViewCommand(int command, INT_PTR value) {
  if (!m_view) return;
  kxvAction(m_view, command, nullptr, value);
  // A zoom or centring chosen by hand would be undone at the next resize if fit mode stayed on.
  m_fit = false;
}

void CRawOptionDlg::OnDecodeTimer() {
  m_decodeTimer.Stop();
  wxBeginBusyCursor();
  const int rc = DecodeRawPreview();
  wxEndBusyCursor();
  // The view is built only when the decoder delivered a picture. If building it fails, the file
  // also counts as not read, because rc is then positive and not -1.
  if (rc <= 0 || !CreateView()) {
    // -1: the progress was cancelled; anything else: the file did not read.
    s_couldNotRead = rc != -1;
    EndDialog(IDCANCEL);
    return;
  }
  // Needs the preview data that DecodeRawPreview handed to the development library.
  RefreshHistogram();
}

// Without a callback the answer is 1, which the callers take as leave to go on; 0 makes them fail
// and -1 cancels.
int CRawOptionDlg::Progress(int percent) const { return m_o.callback ? m_o.callback(percent) : 1; }

// Decodes the file once, gives the picture to the development library and keeps the developed
// preview in m_preview. The result is positive on success and -1 when cancelled; other values are
// failures. Later changes of a setting work from the preview data and do not read the file again.
int CRawOptionDlg::DecodeRawPreview() {
  InitDCRaw(m_o.path.c_str());
  SetProgress(90);
  QuickInterpolate();
  if (IdentifyRawData() != 0) return kRawAdjustFailed;
  int rc = ConvertRawToRGB();
  if (rc <= 0) return rc;
  int w = 0, h = 0;
  GetImageDimension(&w, &h);
  std::vector<WORD> block;
  try {
    block.assign(static_cast<size_t>(w) * h * 3, 0);
  } catch (const std::bad_alloc&) {
    FreeDCRaw();
    return kRawAdjustFailed;
  }
  WORD bits = 0;
  // The size is counted in bytes, hence two for each WORD.
  const int got = GetImageData16(block.data(), block.size() * 2, &bits);
  FreeDCRaw();
  if (!got) return kRawAdjustFailed;
  // The settings must be in place before GetAdjustedPreview, so that the first preview already
  // shows them.
  HandOverRawSettings(m_o);
  SetRawPreviewData(block.data(), w, h, bits);
  GetAdjustedPreviewDimen(&m_previewWidth, &m_previewHeight);
  // The block serves twice: it supplied the decoded picture and now receives the developed one,
  // whose size was just asked for.
  GetAdjustedPreview(block.data(), static_cast<int>(block.size() * 2));
  rc = Progress(97);
  if (rc == 0) return kRawAdjustFailed;
  if (rc == -1) return -1;
  ShowEngineWhiteBalance();
  if (m_preview) buf32Free(m_preview), m_preview = nullptr;
  // 48 bits a pixel match the three WORDs per pixel in the block.
  if (!buf32Alloc(&m_preview, 48, m_previewWidth, m_previewHeight, 0, nullptr)) return kRawAdjustFailed;
  buf32MergeMem(m_preview, 0, 0, reinterpret_cast<const BYTE*>(block.data()), m_previewWidth, m_previewHeight);
  rc = Progress(100);
  if (rc == 0) return kRawAdjustFailed;
  return rc;
}

// Shows the temperature and tint that the engine uses for the chosen scenario. With "Custom" the
// numbers come from the user and are left alone.
void CRawOptionDlg::ShowEngineWhiteBalance() {
  if (m_o.mode == kWbCustom) return;
  const uint64_t wb = GetWhiteBalance();
  // The result packs two values: the low 32 bits hold the temperature as an integer, the high 32
  // bits the tint as the bits of a float. That is why the tint is copied bytewise, not cast.
  const int temperature = static_cast<int>(static_cast<uint32_t>(wb));
  const uint32_t tintBits = static_cast<uint32_t>(wb >> 32);
  float tint = 0;
  std::memcpy(&tint, &tintBits, 4);
  // The stored values first, so that the edits' handlers find nothing new.
  if (temperature != m_o.temperature) {
    m_o.temperature = temperature;
    SetDlgItemInt(kTempEdit, static_cast<UINT>(temperature), FALSE);
    // Writing the edit has started the wait for a typed temperature. The value is already stored,
    // so there is nothing left for that timer to do.
    m_tempTimer.Stop();
  }
  const int units = rawopt::TintFromEngine(tint);
  if (units != m_o.tint) {
    m_o.tint = units;
    // The tint handler runs at once, moves its slider and spin button, and then finds the stored
    // value equal. It therefore returns before it could select "Custom".
    SetDlgItemInt(kTintEdit, static_cast<UINT>(units), TRUE);
  }
}

// Puts the picture view in the place of its static control. The callbacks go in before the image
// and the cache, so that ViewNotify is already there when the first blocks need developing.
bool CRawOptionDlg::CreateView() {
  wxWindow* place = GetDlgItem(kView);
  if (!place) return false;
  const wxRect r = place->GetRect();
  place->Destroy();
  m_view = kxvCreateWindow(this, kView, RECT{r.x, r.y, r.x + r.width, r.y + r.height}, true);
  if (!m_view) return false;
  // The earlier registration was for the placeholder just destroyed, so the new window has to be
  // registered for itself.
  if (CRelayoutControl* layout = GetRelayoutCtrl()) layout->RegisterCtrl(kView, CRelayoutControl::LS_FullResizable);
  _XVCallbacks cb{sizeof(_XVCallbacks), reinterpret_cast<INT_PTR>(this), &CRawOptionDlg::ViewNotify, nullptr,
                  &CRawOptionDlg::ViewCursorHook};
  kxvAction(m_view, XVA_SETCALLBACKS, &cb, 0);
  kxvAction(m_view, XVA_SETSCROLLBARS, nullptr, 0);
  kxvAction(m_view, XVA_SETMODE, nullptr, XVMODE_PAN);
  kxvAction(m_view, XVA_REMOVECORNERBOX, nullptr, 0);
  if (!MakeDisplay()) return false;
  SetViewImage();
  kxvAction(m_view, XVA_ENABLECACHE, nullptr, 1);
  kxvAction(m_view, XVA_FIT, nullptr, 0);
  m_fitZoom = kxvAction(m_view, XVA_GETZOOM, nullptr, 0);
  m_fit = true;
  // Set only once the view has its picture, so the cursor hook does nothing during the set-up.
  s_running = this;
  kxvAction(m_view, XVA_REBUILDCACHE, nullptr, 0);
  return true;
}

// Builds the turned picture from m_preview, which stays unturned. Successive rotations therefore
// do not add up their losses. The old m_display is freed only after the new one exists.
bool CRawOptionDlg::MakeDisplay() {
  if (!m_preview) return false;
  HBUF32 turned = nullptr;
  const int angle = m_o.rotation % 360;
  if (angle != 0) {
    CTxEngine engine(nullptr, 1, nullptr, 0, 0);
    if (!engine.Rotate(m_preview, 8192, &turned, angle)) turned = nullptr;
  }
  // Covers both an angle of 0 and a rotation that failed; in the second case the picture is shown
  // unturned instead of not at all.
  if (!turned && !buf32DupBuf(m_preview, &turned)) return false;
  if (m_display) buf32Free(m_display);
  m_display = turned;
  return true;
}

void CRawOptionDlg::SetViewImage() {
  if (!m_view || !m_display) return;
  int w = 0, h = 0;
  buf32GetWHU(m_display, &w, &h, nullptr);
  _XVImageInfo info{};
  info.size = 40;
  info.width = w;
  info.height = h;
  info.type = 8192;
  info.image = m_display;
  kxvAction(m_view, XVA_SETIMAGE, &info, 1);
  // A quarter turn swaps width and height, so the zoom that fitted before no longer does.
  if (m_fit) kxvAction(m_view, XVA_FIT, nullptr, 0);
}

void CRawOptionDlg::Rotate(int rotation) {
  // Stored before the view is tested: the angle counts for the final picture even without a view,
  // and MakeDisplay reads it from here.
  m_o.rotation = rotation;
  if (!m_view) return;
  if (MakeDisplay()) {
    SetViewImage();
    kxvAction(m_view, XVA_REBUILDCACHE, nullptr, 0);
  }
}

// Panning makes sense when the zoomed picture exceeds the view in at least one direction and the
// point lies on the picture. In a view of 400 x 300, a picture shown at 600 x 200 qualifies
// through its width.
bool CRawOptionDlg::CanPanAt(int x, int y) const {
  if (!m_view || !m_display) return false;
  wxWindow* view = platform::ui::GetHandleWindow(m_view);
  if (!view) return false;
  int w = 0, h = 0;
  buf32GetWHU(m_display, &w, &h, nullptr);
  RECT picture{0, 0, w, h}, shown{};
  if (!kxvAction(m_view, XVA_IMAGETOVIEWRECT, &picture, reinterpret_cast<INT_PTR>(&shown))) return false;
  const wxSize client = view->GetClientSize();
  const bool larger = shown.right - shown.left > client.x || shown.bottom - shown.top > client.y;
  return larger && x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom;
}

int CRawOptionDlg::ViewCursorHook(HWND view, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
  // Button releases are included because the cursor has to be chosen again when a drag ends, even
  // if the mouse does not move.
  if (msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP) return 0;
  CRawOptionDlg* self = s_running;
  wxWindow* window = platform::ui::GetHandleWindow(view);
  if (!self || !window || window->HasCapture()) return 0;  // a drag keeps the view's cursor
  // The cast through a signed 16-bit type keeps positions left of or above the view negative:
  // 0xFFF6 becomes -10, not 65526.
  const int x = static_cast<int16_t>(LOWORD(lParam));
  const int y = static_cast<int16_t>(HIWORD(lParam));
  // The library's pan cursor (3002) is the desktop's hand.
  static const wxCursor pan(wxCURSOR_HAND);
  window->SetCursor(self->CanPanAt(x, y) ? pan : wxNullCursor);
  return 0;
}

// Called by the view with the dialog pointer that CreateView put into the callbacks. It acts only
// on a cache update and answers other codes with 1.
int CRawOptionDlg::ViewNotify(INT_PTR user, int code, void* pointer, INT_PTR) {
  auto* self = reinterpret_cast<CRawOptionDlg*>(user);
  if (code != XVN_UPDATECACHE || !self || !pointer) return 1;
  // Develop the block with the current settings just before it is shown.
  auto* request = static_cast<_XVUpdateCache*>(pointer);
  // The renderer below works on three 16-bit samples a pixel, so blocks of another depth are left
  // as they are.
  if (request->bytesPerPixel != 6 || !request->data) return 0;
  const RECT& d = request->dest;
  // Develops in place, with the same buffer as source and target. The block's position is made
  // relative to the cached area: a top of 120 in an area that starts at 100 is row 20. The stride
  // comes in bytes and is halved to count WORDs.
  render_preview_x_16(reinterpret_cast<WORD*>(request->data), reinterpret_cast<WORD*>(request->data),
                      d.top - request->areaTop, d.left - request->areaLeft, d.right - d.left, d.bottom - d.top,
                      request->stride / 2);
  ++self->m_renders;
  return 0;
}

void CRawOptionDlg::OnRefreshTimer() {
  m_refreshTimer.Stop();
  // The order matters: rebuilding the cache calls ViewNotify, which develops with whatever
  // settings the library holds, and the histogram and white balance read back afterwards have to
  // belong to the same settings.
  HandOverRawSettings(m_o);
  if (m_view) kxvAction(m_view, XVA_REBUILDCACHE, nullptr, 0);
  RefreshHistogram();
  ShowEngineWhiteBalance();
  ++m_refreshes;
}

void CRawOptionDlg::RefreshHistogram() {
  // The callback is taken out while the histogram is computed, so this background step neither
  // reports progress nor can be cancelled by it. It is put back afterwards for later work.
  SetAdjustCallBack(nullptr);
  const int32_t* counts = GetHistogram();
  if (m_histogram) m_histogram->SetHistogram(counts);
  SetAdjustCallBack(m_o.callback);
}

void CRawOptionDlg::OnHelpKey() { platform::ShowHelpFile(platform::ProgramFolder(), "FIO.HLP", 0); }

void CRawOptionDlg::OnOK() {
  float v = 0;
  // The exposure is read once more because an unfinished text counts as 0 while typing. Here a
  // text that is no number keeps the dialog open.
  if (!ReadExposure(&v)) return;
  m_o.exposure = v;
  EndDialog(IDOK);
}

// Runs the dialog modally and returns 1 for OK. A missing resource library and a cancel both
// return 0; RawOptionDialogCouldNotRead tells whether the file was the cause.
int RunRawOptionDialog(CRawOptionObject& o) {
  HINSTANCE resources = LoadResourceLibrary("k32RawOptionRes");
  if (!resources) return 0;
  int ok = 0;
  s_couldNotRead = false;
  {
    // The inner block destroys the dialog before the resource library it uses is released.
    CRawOptionDlg dialog(o, resources);
    ok = dialog.DoModal() == IDOK;
  }
  FreeResourceLibrary(resources);
  // Whatever the dialog covered on the parent is painted again.
  if (o.parent) {
    o.parent->Refresh();
    o.parent->Update();
  }
  return ok;
}

// Describes the latest run only, since RunRawOptionDialog clears the flag before it opens the
// dialog.
bool RawOptionDialogCouldNotRead() { return s_couldNotRead; }
