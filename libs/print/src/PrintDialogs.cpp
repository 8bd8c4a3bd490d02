#include "print/PrintDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/printdlg.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "appcommon/AppText.h"
#include "appcore/MessageBoxes.h"
#include "res/Vmb_Res.h"

namespace {

namespace pagedlg = res::Vmb_Res::PageSetupDialog;
namespace imagedlg = res::Vmb_Res::ImageOptionsDialog;
namespace thumbdlg = res::Vmb_Res::ThumbOptionsDialog;
namespace carddlg = res::Vmb_Res::CardOptionsDialog;
namespace specialdlg = res::Vmb_Res::SpecialOptionsDialog;
namespace rtext = res::Vmb_Res::text;

// The options dialogs give their common buttons the same numbers.
constexpr int kPreview = imagedlg::Preview;
constexpr int kPageSetup = imagedlg::PageSetup;
static_assert(thumbdlg::Preview == kPreview && carddlg::Preview == kPreview && specialdlg::Preview == kPreview);
static_assert(thumbdlg::PageSetup == kPageSetup && carddlg::Printer == kPageSetup && specialdlg::Printer == kPageSetup);

// Macro list entries, each text "<what>\n<macro>".
constexpr UINT kMacroTexts[] = {rtext::MacroFolderPath, rtext::MacroTodaysDate, rtext::MacroPictureCount,
                                rtext::MacroPageNumber, rtext::MacroPageCount};
constexpr int kMarginEdits[] = {pagedlg::Left, pagedlg::Top, pagedlg::Right, pagedlg::Bottom};
constexpr int kMarginSpins[] = {pagedlg::LeftSpin, pagedlg::TopSpin, pagedlg::RightSpin, pagedlg::BottomSpin};
// The unit names (inches, then centimetres) and the photo sizes, in rows.
constexpr UINT kUnits = rtext::UnitInches;
static_assert(rtext::UnitCentimetres == kUnits + 1);
constexpr UINT kPhotoSizes = rtext::FirstPhotoSize;

std::string FormatNumber(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// A number typed into an edit: the whole text must be one, within range.
void ExchangeDouble(CDataExchange* pDX, int id, double& value, const char* format, double low,
                    double high) {
  wxWindow* control = pDX->PrepareCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    platform::SetControlText(control, FormatNumber(format, value));
    return;
  }
  const std::string text = platform::GetControlText(control);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || !end || *end != '\0' || !std::isfinite(v)) {
    appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION, "Please enter a number.");
    pDX->Fail();
  }
  if (v < low || v > high) {
    appcore::ShowMessageBoxText(
        nullptr, MB_OK | MB_ICONEXCLAMATION,
        ("Please enter a number between " + FormatNumber("%g", low) + " and " +
         FormatNumber("%g", high) + ".").c_str());
    pDX->Fail();
  }
  value = v;
}

void ExchangeBool(CDataExchange* pDX, int id, bool& value) {
  int v = value ? 1 : 0;
  DDX_Check(pDX, id, v);
  value = v != 0;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
std::string AfterFirstLine(const std::string& text) {
  const size_t at = text.find('\n');
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// A sheet of letter paper with the frames of a photo sheet arrangement, as
// small as `size` (the frames as the geometry lays them out, at the dots
// per inch that make the sheet fit).
wxBitmap ArrangementPicture(int style, wxSize size) {
  // The button keeps about ten pixels of its own on each side.
  const int dpi = std::max(1, std::min((size.x - 20) * 10 / 85, (size.y - 20) * 10 / 110));
  const RECT sheet{0, 0, dpi * 85 / 10, dpi * 11};
  wxBitmap picture(sheet.right + 1, sheet.bottom + 1, 24);
  wxMemoryDC dc(picture);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(40, 70, 160)));
  dc.SetBrush(wxBrush(wxColour(150, 180, 230)));
  for (const printgeo::SpecialFrame& frame : printgeo::SpecialFrames(sheet, style, dpi, dpi))
    dc.DrawRectangle(frame.rect.left, frame.rect.top, frame.rect.right - frame.rect.left,
                     frame.rect.bottom - frame.rect.top);
  // The sheet's edge over frames that reach it.
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, sheet.right + 1, sheet.bottom + 1);
  dc.SelectObject(wxNullBitmap);
  return picture;
}

// The page setup button of the picture and contact sheet options.
void RunPageSetupFromOptions(wxWindow* parent) {
  if (PrinterCount() <= 0) {
    appcore::FormatMessageBox(nullptr, kNoPrinterText, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  RunPageSetup(parent);
}

}  // namespace

// --- Page setup ------------------------------------------------------------

CPageSetupDlg::CPageSetupDlg(wxWindow* parent) : CDialog(kTemplate, parent) {
  OnControl(pagedlg::UseHeader, BN_CLICKED, [this] {
    UpdateData(TRUE);
    UpdateEnabling();
    if (m_setup.enableHeader) GotoDlgCtrl(pagedlg::Header);
  });
  OnControl(pagedlg::UseFooter, BN_CLICKED, [this] {
    UpdateData(TRUE);
    UpdateEnabling();
    if (m_setup.enableFooter) GotoDlgCtrl(pagedlg::Footer);
  });
  OnControl(pagedlg::Insert, CBN_SELCHANGE, [this] { InsertMacro(); });
  OnControl(pagedlg::Printer, BN_CLICKED, [this] { RunPrinterSetup(this); });
}

BOOL CPageSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(pagedlg::Insert))) {
    for (UINT id : kMacroTexts) list->Append(wxString::FromUTF8(FirstLine(appcommon::LoadAppText(id))));
    list->SetSelection(0);
  }
  for (int i = 0; i < 4; ++i) {
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kMarginSpins[i]))) {
      spin->SetRange(0, 100);
      spin->Bind(wxEVT_SPIN_UP, [this, i](wxSpinEvent&) { StepMargin(i, 1); });
      spin->Bind(wxEVT_SPIN_DOWN, [this, i](wxSpinEvent&) { StepMargin(i, -1); });
    }
    if (wxWindow* edit = GetDlgItem(kMarginEdits[i]))
      edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { m_lastTextFocus = 0; e.Skip(); });
  }
  if (wxWindow* edit = GetDlgItem(pagedlg::Header))
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { m_lastTextFocus = 1; e.Skip(); });
  if (wxWindow* edit = GetDlgItem(pagedlg::Footer))
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { m_lastTextFocus = 2; e.Skip(); });
  UpdateEnabling();
  m_lastTextFocus = 0;
  Fit();
  return TRUE;
}

void CPageSetupDlg::DoDataExchange(CDataExchange* pDX) {
  int header = m_setup.enableHeader ? 1 : 0, footer = m_setup.enableFooter ? 1 : 0;
  DDX_Check(pDX, pagedlg::UseHeader, header);
  DDX_Check(pDX, pagedlg::UseFooter, footer);
  m_setup.enableHeader = header;
  m_setup.enableFooter = footer;
  double* margins[] = {&m_setup.left, &m_setup.top, &m_setup.right, &m_setup.bottom};
  for (int i = 0; i < 4; ++i) ExchangeDouble(pDX, kMarginEdits[i], *margins[i], "%g", 0, 1e6);
  DDX_Text(pDX, pagedlg::Header, m_setup.header);
  DDX_Text(pDX, pagedlg::Footer, m_setup.footer);
}

void CPageSetupDlg::UpdateEnabling() {
  EnableDlgItem(pagedlg::Header, m_setup.enableHeader);
  EnableDlgItem(pagedlg::Footer, m_setup.enableFooter);
  EnableDlgItem(pagedlg::InsertLabel, m_setup.enableHeader || m_setup.enableFooter);
  EnableDlgItem(pagedlg::Insert, m_setup.enableHeader || m_setup.enableFooter);
}

void CPageSetupDlg::InsertMacro() {
  if (m_lastTextFocus == 0) return;
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(pagedlg::Insert));
  const int i = list ? list->GetSelection() : -1;
  if (i < 0 || i >= static_cast<int>(std::size(kMacroTexts)) || !UpdateData(TRUE)) return;
  const std::string macro = AfterFirstLine(appcommon::LoadAppText(kMacroTexts[i]));
  (m_lastTextFocus == 1 ? m_setup.header : m_setup.footer) += macro;
  UpdateData(FALSE);
}

void CPageSetupDlg::StepMargin(int index, int delta) {
  if (!UpdateData(TRUE)) return;
  double* margins[] = {&m_setup.left, &m_setup.top, &m_setup.right, &m_setup.bottom};
  double& m = *margins[index];
  m += 0.1 * delta;
  if (m < 0) m = 0;
  UpdateData(FALSE);
}

void CPageSetupDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The margins as they were typed, not as they are stored.
  if (!CheckPageMargins(this, m_setup)) return;
  WritePageSetup(m_setup, m_section);
  EndDialog(IDOK);
}

void RunPageSetup(wxWindow* parent, const char* section) {
  CPageSetupDlg dialog(parent);
  dialog.m_section = section;
  dialog.m_setup = ReadPageSetup(section);
  if (dialog.DoModal() == IDOK) WritePageSetup(dialog.m_setup, section);
}

void RunPrinterSetup(wxWindow* parent) {
  wxPageSetupDialogData data(ApplicationPrintData());
  wxPageSetupDialog dialog(parent, &data);
  if (dialog.ShowModal() == wxID_OK)
    ApplicationPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
}

// --- Options dialogs -------------------------------------------------------

CPrintOptionsDlg::CPrintOptionsDlg(UINT templateId, wxWindow* parent)
    : CDialog(templateId, parent) {
  OnControl(IDOK, BN_CLICKED, [this] { Close(false); });
  OnControl(kPreview, BN_CLICKED, [this] { Close(true); });
  OnControl(kPageSetup, BN_CLICKED, [this] {
    if (m_usesPageSetup)
      RunPageSetupFromOptions(this);
    else
      RunPrinterSetup(this);
  });
}

void CPrintOptionsDlg::Close(bool preview) {
  if (m_usesPageSetup && !CheckPageMargins(this)) return;
  if (!ReadyToClose()) return;
  m_previewChosen = preview;
  EndDialog(IDOK);
}

CCardOptionsDlg::CCardOptionsDlg(wxWindow* parent) : CPrintOptionsDlg(kTemplate, parent) {}

void CCardOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, carddlg::WholePicture, m_options.crop);
  DDX_Radio(pDX, carddlg::Upright, m_options.rotate);
  DDX_Radio(pDX, carddlg::QuarterSheet, m_options.style);
}

CSpecialOptionsDlg::CSpecialOptionsDlg(wxWindow* parent) : CPrintOptionsDlg(kTemplate, parent) {
  // The picture buttons, one an arrangement, each showing its frames on a
  // sheet; a click chooses the arrangement as its radio button does.
  for (int style = 0; style < printgeo::kSpecialArrangements; ++style)
    OnControl(specialdlg::Picture1 + style, BN_CLICKED, [this, style] {
      CheckRadioButton(specialdlg::Arrangement1, specialdlg::Arrangement1 + printgeo::kSpecialArrangements - 1,
                       specialdlg::Arrangement1 + style);
      m_options.style = style;
    });
}

BOOL CSpecialOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int style = 0; style < printgeo::kSpecialArrangements; ++style)
    if (auto* button = dynamic_cast<wxButton*>(GetDlgItem(specialdlg::Picture1 + style)))
      button->SetBitmap(ArrangementPicture(style, button->GetClientSize()));
  Fit();
  return TRUE;
}

void CSpecialOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, specialdlg::Arrangement1, m_options.style);
  ExchangeBool(pDX, specialdlg::SamePicture, m_options.oneImagePerSheet);
}

CThumbOptionsDlg::CThumbOptionsDlg(wxWindow* parent, int pictureCount)
    : CPrintOptionsDlg(kTemplate, parent), m_pictureCount(pictureCount) {
  m_usesPageSetup = true;
  for (int id : {thumbdlg::Across, thumbdlg::Down})
    OnControl(id, EN_CHANGE, [this] {
      if (m_initialising) return;
      BOOL okA = FALSE, okD = FALSE;
      const int a = static_cast<int>(GetDlgItemInt(thumbdlg::Across, &okA));
      const int d = static_cast<int>(GetDlgItemInt(thumbdlg::Down, &okD));
      if (okA && okD && a >= 1 && a <= 9 && d >= 1 && d <= 9) {
        m_options.across = a;
        m_options.down = d;
        ShowPageCount();
      }
    });
}

BOOL CThumbOptionsDlg::OnInitDialog() {
  m_initialising = true;
  CDialog::OnInitDialog();
  constexpr int kEdits[] = {thumbdlg::Across, thumbdlg::Down};
  constexpr int kSpins[] = {thumbdlg::AcrossSpin, thumbdlg::DownSpin};
  for (int i = 0; i < 2; ++i) {
    auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kSpins[i]));
    const int edit = kEdits[i];
    platform::LimitEditText(GetDlgItem(edit), 1);
    if (!spin) continue;
    spin->SetRange(1, 9);
    spin->SetValue(i == 0 ? m_options.across : m_options.down);
    spin->Bind(wxEVT_SPIN, [this, edit](wxSpinEvent& e) {
      SetDlgItemInt(edit, static_cast<UINT>(e.GetPosition()));
    });
  }
  ShowPageCount();
  Fit();
  m_initialising = false;
  return TRUE;
}

void CThumbOptionsDlg::ShowPageCount() {
  SetDlgItemInt(thumbdlg::Pages,
                static_cast<UINT>(printgeo::ThumbPageCount(m_pictureCount, m_options.across, m_options.down)));
}

void CThumbOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, thumbdlg::Across, m_options.across);
  DDV_MinMaxInt(pDX, m_options.across, 1, 9);
  DDX_Text(pDX, thumbdlg::Down, m_options.down);
  DDV_MinMaxInt(pDX, m_options.down, 1, 9);
  ExchangeBool(pDX, thumbdlg::Number, m_options.showIndex);
  ExchangeBool(pDX, thumbdlg::FileName, m_options.showFileName);
  ExchangeBool(pDX, thumbdlg::Size, m_options.showSize);
  ExchangeBool(pDX, thumbdlg::Description, m_options.showDescription);
  ExchangeBool(pDX, thumbdlg::Date, m_options.showDate);
  ExchangeBool(pDX, thumbdlg::Camera, m_options.showCamera);
}

CImageOptionsDlg::CImageOptionsDlg(wxWindow* parent) : CPrintOptionsDlg(kTemplate, parent) {
  m_usesPageSetup = true;
  for (int id : {imagedlg::PerPage1, imagedlg::PerPage2, imagedlg::PerPage4, imagedlg::PerPage6})
    OnControl(id, BN_CLICKED, [this] { UpdateEnabling(); });
  OnControl(imagedlg::Units, CBN_SELCHANGE, [this] { ShowUnits(); });
  OnControl(imagedlg::PhotoSizes, CBN_SELCHANGE,
            [this] { CheckRadioButton(imagedlg::OwnSize, imagedlg::CustomSize, imagedlg::PhotoSize); });
  for (int id : {imagedlg::Width, imagedlg::Height})
    OnControl(id, EN_CHANGE, [this] {
      for (int size : {imagedlg::Width, imagedlg::Height})
        if (GetDlgItem(size) && GetDlgItem(size)->HasFocus())
          CheckRadioButton(imagedlg::OwnSize, imagedlg::CustomSize, imagedlg::CustomSize);
    });
}

BOOL CImageOptionsDlg::OnInitDialog() {
  if (auto* copies = dynamic_cast<wxChoice*>(GetDlgItem(imagedlg::Copies)))
    for (int i = 1; i <= 9; ++i) copies->Append(std::to_string(i));
  if (auto* units = dynamic_cast<wxChoice*>(GetDlgItem(imagedlg::Units)))
    for (UINT id : {kUnits, kUnits + 1}) units->Append(wxString::FromUTF8(appcommon::LoadAppText(id)));
  if (auto* sizes = dynamic_cast<wxChoice*>(GetDlgItem(imagedlg::PhotoSizes)))
    for (int i = 0; i < printgeo::kPhotoSizeCount; ++i)
      sizes->Append(wxString::FromUTF8(appcommon::LoadAppText(kPhotoSizes + static_cast<UINT>(i))));
  CDialog::OnInitDialog();
  UpdateEnabling();
  ShowUnits();
  Fit();
  return TRUE;
}

void CImageOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, imagedlg::Title, m_options.title);
  int copiesIndex = m_options.copies - 1;
  DDX_CBIndex(pDX, imagedlg::Copies, copiesIndex);
  m_options.copies = copiesIndex + 1;
  DDX_CBIndex(pDX, imagedlg::Units, m_options.metrics);
  DDX_CBIndex(pDX, imagedlg::PhotoSizes, m_options.photoSize);
  DDX_Radio(pDX, imagedlg::OwnSize, m_options.printSize);
  DDX_Radio(pDX, imagedlg::Position1, m_options.position);
  static constexpr int kPerPage[] = {1, 2, 4, 6};
  int perPageIndex = static_cast<int>(std::find(std::begin(kPerPage), std::end(kPerPage),
                                                m_options.perPage) - std::begin(kPerPage));
  if (perPageIndex > 3) perPageIndex = 0;
  DDX_Radio(pDX, imagedlg::PerPage1, perPageIndex);
  m_options.perPage = kPerPage[std::clamp(perPageIndex, 0, 3)];
  ExchangeDouble(pDX, imagedlg::Separation, m_options.separation, "%2.2f", 0, 99);
  ExchangeDouble(pDX, imagedlg::Width, m_options.width, "%2.2f", 1, 99);
  ExchangeDouble(pDX, imagedlg::Height, m_options.height, "%2.2f", 1, 99);
  ExchangeBool(pDX, imagedlg::TurnToFit, m_options.rotateToFit);
}

void CImageOptionsDlg::UpdateEnabling() {
  const bool one = IsDlgButtonChecked(imagedlg::PerPage1) == BST_CHECKED;
  EnableDlgItem(imagedlg::SeparationLabel, !one);
  EnableDlgItem(imagedlg::Separation, !one);
}

void CImageOptionsDlg::ShowUnits() {
  auto* units = dynamic_cast<wxChoice*>(GetDlgItem(imagedlg::Units));
  const int metrics = units && units->GetSelection() == 1 ? 1 : 0;
  const std::string text = appcommon::LoadAppText(kUnits + static_cast<UINT>(metrics));
  SetDlgItemText(imagedlg::WidthUnit, text.c_str());
  SetDlgItemText(imagedlg::HeightUnit, text.c_str());
}

// --- Entry -----------------------------------------------------------------

bool RunPrintLayoutOptions(wxWindow* parent, PrintLayoutKind kind,
                           const std::vector<std::string>& files,
                           CPrintItemList::ThumbnailSource thumbnails, int page) {
  bool preview = false;
  switch (kind) {
    case PrintLayoutKind::kCard: {
      CCardOptionsDlg dialog(parent);
      dialog.m_options = LoadCardOptions();
      if (dialog.DoModal() != IDOK) return false;
      SaveCardOptions(dialog.m_options);
      preview = dialog.m_previewChosen;
      break;
    }
    case PrintLayoutKind::kImage: {
      CImageOptionsDlg dialog(parent);
      dialog.m_options = LoadImageOptions();
      if (dialog.DoModal() != IDOK) return false;
      SaveImageOptions(dialog.m_options);
      preview = dialog.m_previewChosen;
      break;
    }
    case PrintLayoutKind::kSpecial: {
      CSpecialOptionsDlg dialog(parent);
      dialog.m_options = LoadSpecialOptions();
      if (dialog.DoModal() != IDOK) return false;
      SaveSpecialOptions(dialog.m_options);
      preview = dialog.m_previewChosen;
      break;
    }
    case PrintLayoutKind::kThumbnail: {
      CThumbOptionsDlg dialog(parent, static_cast<int>(files.size()));
      dialog.m_options = LoadThumbOptions();
      if (dialog.DoModal() != IDOK) return false;
      SaveThumbOptions(dialog.m_options);
      preview = dialog.m_previewChosen;
      break;
    }
  }
  return RunPrintLayout(parent, kind, files, preview ? PrintAction::kPreview : PrintAction::kPrint,
                        std::move(thumbnails), page);
}
