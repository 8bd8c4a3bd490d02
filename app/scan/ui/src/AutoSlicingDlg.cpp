/*
 * Runs the auto-slicing options dialog on member variables that mirror its controls. OnInitDialog
 * loads the settings and fills the controls; from then on each control's handler updates its
 * member at once, and the number fields go through OnNumberChanged, which refuses bad text. Values
 * packs the members for the caller and for SaveSettings, which the destructor calls. As nothing is
 * read from the window at that point, a new control needs a handler that keeps its member current.
 */
#include "res/Vmb_Res.h"
#include "scanui/AutoSlicingDlg.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>

namespace {

constexpr int kAutoRadio = res::Vmb_Res::AutoSlicingDialog::Radio;
constexpr int kFixedRadio = res::Vmb_Res::AutoSlicingDialog::FixedRadio;
constexpr int kBackAutoRadio = res::Vmb_Res::AutoSlicingDialog::BackAutoRadio;
constexpr int kBackDarkRadio = res::Vmb_Res::AutoSlicingDialog::BackDarkRadio;
constexpr int kIncludeCheck = res::Vmb_Res::AutoSlicingDialog::IncludeCheck;
constexpr int kNumberEdit = res::Vmb_Res::AutoSlicingDialog::NumberEdit;
constexpr int kToleranceEdit = res::Vmb_Res::AutoSlicingDialog::ToleranceEdit;
constexpr int kNumberSpin = res::Vmb_Res::AutoSlicingDialog::NumberSpin;
constexpr int kToleranceSpin = res::Vmb_Res::AutoSlicingDialog::ToleranceSpin;
constexpr int kNumberLabel = res::Vmb_Res::AutoSlicingDialog::NumberLabel;
constexpr int kFieldChars = 2;

// The last valid entries of this program run (not the loaded settings).
int g_lastImgNumber = 1;
// Both live as long as the program and are shared by successive dialog objects. LoadSettings
// leaves them alone; only an accepted entry changes them.
int g_lastTolerance = 0;

}  // namespace

CAutoSlicingDlg::CAutoSlicingDlg(wxWindow* parent) : CDialog(kTemplate, parent) {
  OnControl(kAutoRadio, BN_CLICKED, [this] {
    m_nAuto = 1;
    EnableControls();
  });
  // The field has to be enabled before it is given the focus, so EnableControls comes first.
  OnControl(kFixedRadio, BN_CLICKED, [this] {
    m_nAuto = 0;
    EnableControls();
    GotoDlgCtrl(kNumberEdit);
  });
  // The radio's distance from kBackAutoRadio is the stored colour value, so these control numbers
  // must stay consecutive. The index is captured by value because the loop is long over when a
  // click arrives.
  for (int i = 0; i <= scan::kMaxBackColor; ++i)
    OnControl(kBackAutoRadio + i, BN_CLICKED, [this, i] { m_nBackColor = i; });
  OnControl(kIncludeCheck, BN_CLICKED, [this] { m_nInclude = IsDlgButtonChecked(kIncludeCheck) ? 1 : 0; });
  OnControl(kNumberEdit, EN_CHANGE, [this] { OnNumberChanged(kNumberEdit); });
  OnControl(kToleranceEdit, EN_CHANGE, [this] { OnNumberChanged(kToleranceEdit); });
}

CAutoSlicingDlg::~CAutoSlicingDlg() { SaveSettings(); }

void CAutoSlicingDlg::LoadSettings() {
  scan::AutoSlicingSettings s;
  s.Load();
  m_nBackColor = s.BackColor;
  m_nAuto = s.Auto;
  m_nInclude = s.Include;
  m_nImgNumber = s.ImgNumber;
  m_nTolerance = s.Tolerance;
}

void CAutoSlicingDlg::SaveSettings() const { Values().Save(); }

scan::AutoSlicingSettings CAutoSlicingDlg::Values() const {
  scan::AutoSlicingSettings s;
  s.Auto = m_nAuto;
  s.Include = m_nInclude;
  s.ImgNumber = m_nImgNumber;
  s.Tolerance = m_nTolerance;
  s.BackColor = m_nBackColor;
  return s;
}

BOOL CAutoSlicingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadSettings();
  CheckDlgButton(kIncludeCheck, m_nInclude ? 1 : 0);
  CheckRadioButton(kAutoRadio, kFixedRadio, m_nAuto ? kAutoRadio : kFixedRadio);
  CheckRadioButton(kBackAutoRadio, kBackDarkRadio, kBackAutoRadio + m_nBackColor);
  struct Field {
    int edit, spin, min, max, value;
  };
  for (const Field& f : {Field{kNumberEdit, kNumberSpin, scan::kMinImgNumber, scan::kMaxImgNumber, m_nImgNumber},
                         Field{kToleranceEdit, kToleranceSpin, 0, scan::kMaxTolerance, m_nTolerance}}) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(f.edit))) edit->SetMaxLength(kFieldChars);
    SetDlgItemInt(f.edit, static_cast<UINT>(f.value), FALSE);
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(f.spin))) {
      spin->SetRange(f.min, f.max);
      spin->SetValue(f.value);
      // The handler outlives f, so it captures a copy of the control number. An arrow click only
      // writes the field; the member follows through the field's change event and OnNumberChanged.
      const int edit = f.edit;
      spin->Bind(wxEVT_SPIN, [this, edit](wxSpinEvent& e) { SetDlgItemInt(edit, static_cast<UINT>(e.GetPosition()), FALSE); });
    }
  }
  EnableControls();
  // Set last, so that OnNumberChanged ignores the changes made while the fields were being filled.
  m_bInitialized = 1;
  return TRUE;
}

void CAutoSlicingDlg::EnableControls() {
  for (int id : {kNumberEdit, kNumberSpin, kNumberLabel}) EnableDlgItem(id, m_nAuto ? FALSE : TRUE);
}

void CAutoSlicingDlg::OnNumberChanged(int id) {
  if (!m_bInitialized) return;
  const bool number = id == kNumberEdit;
  const int min = number ? scan::kMinImgNumber : 0, max = number ? scan::kMaxImgNumber : scan::kMaxTolerance;
  // The references pick the member and the last valid value of the field that changed, so one path
  // serves both fields.
  int& member = number ? m_nImgNumber : m_nTolerance;
  int& last = number ? g_lastImgNumber : g_lastTolerance;
  const std::string text = GetDlgItemText(id);
  int value = 0;
  // An empty field is accepted as the minimum and that number is written into it. "07" is taken as
  // 7 and the text stays as typed.
  if (scan::ValidateNumericText(text, &value, min, max, FALSE, min, FALSE)) {
    member = last = value;
    if (text.empty()) SetDlgItemInt(id, static_cast<UINT>(value), FALSE);
    // Keeps the arrows in step with typed numbers, so the next click counts on from the new value.
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(number ? kNumberSpin : kToleranceSpin))) spin->SetValue(value);
    return;
  }
  wxBell();
  // After a refused entry the last valid number returns: "12" followed by "5x" shows 12 again.
  SetDlgItemInt(id, static_cast<UINT>(last), FALSE);
  GotoDlgCtrl(id);
}

void CAutoSlicingDlg::OnOK() {
  m_nInclude = IsDlgButtonChecked(kIncludeCheck) ? 1 : 0;
  EndDialog(IDOK);
}
