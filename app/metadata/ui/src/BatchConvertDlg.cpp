/*
 * Collects the options of a batch conversion: format, colour mode, size, resolution, aspect ratio,
 * crop anchor and destination. OnInitDialog fills the lists and controls from m_options and puts
 * the destination panel into its placeholder; the handlers then call EnableControls, which derives
 * from the current selections what may be used and whether OK is allowed. List rows carry their
 * option codes as client data, so the code reads and selects by code, not by row. The anchor, the
 * resolution unit, the custom ratio and a format's preferred colour mode go into m_options at
 * once, while OnOK gathers the rest and assigns it only after all checks have passed.
 */
#include "metadataui/BatchConvertDlg.h"

#include <cstdint>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "appcore/AppResources.h"
#include "appdialogs/DestOptionsPanel.h"
#include "k32File/FormatInfo.h"
#include "metadata/SaveFormats.h"
#include "metadataui/CustomAspectDlg.h"
#include "metadataui/FormatSaveOptions.h"
#include "platform/KnownFolders.h"
#include "res/Vmb_Res.h"

using namespace metadata;

namespace {

constexpr int kFormatList = res::Vmb_Res::BatchConvertDialog::FormatList,
              kColourList = res::Vmb_Res::BatchConvertDialog::ColourList,
              kFormatOptions = res::Vmb_Res::BatchConvertDialog::FormatOptions;
constexpr int kResizeCheck = res::Vmb_Res::BatchConvertDialog::ResizeCheck,
              kStripExifCheck = res::Vmb_Res::BatchConvertDialog::RemoveExifDataCheck;
constexpr int kPixelRadio = res::Vmb_Res::BatchConvertDialog::PixelRadio,
              kPercentRadio = res::Vmb_Res::BatchConvertDialog::PercentRadio;
constexpr int kPercentEdit = res::Vmb_Res::BatchConvertDialog::PercentEdit,
              kPixelEdit = res::Vmb_Res::BatchConvertDialog::PixelEdit,
              kResolutionEdit = res::Vmb_Res::BatchConvertDialog::ResolutionEdit,
              kUnitBox = res::Vmb_Res::BatchConvertDialog::UnitBox;
constexpr int kPercentSpin = res::Vmb_Res::BatchConvertDialog::PercentSpin,
              kPixelSpin = res::Vmb_Res::BatchConvertDialog::PixelSpin,
              kResolutionSpin = res::Vmb_Res::BatchConvertDialog::ResolutionSpin,
              kUnitSpin = res::Vmb_Res::BatchConvertDialog::UnitSpin;
constexpr int kResolutionList = res::Vmb_Res::BatchConvertDialog::ResolutionList,
              kAspectList = res::Vmb_Res::BatchConvertDialog::AspectList,
              kCustomAspect = res::Vmb_Res::BatchConvertDialog::CustomAspect;
constexpr int kFirstAnchor = res::Vmb_Res::BatchConvertDialog::FirstAnchor,
              kLastAnchor = res::Vmb_Res::BatchConvertDialog::LastAnchor;
constexpr int kPanelPlace = res::Vmb_Res::BatchConvertDialog::PanelPlace;
// The sizes shown at each opening, and the ones OnSizeRadio returns to.
constexpr int kStartPixels = 1024, kStartPercent = 100;
// The panel's two check boxes and what they mean here.
constexpr int kPanelFlag1 = res::Vmb_Res::DestOptionsPage::Flag1, kPanelFlag2 = res::Vmb_Res::DestOptionsPage::Flag2;
constexpr UINT kReplaceLabel = res::Vmb_Res::text::ReplacePicturesThatAlreadyExist, kTrashLabel = res::Vmb_Res::text::MoveOriginalPicturesToTrash;

// Returns the format's capability bits, with kHasSaveOptions added when it has save options, or 0
// for a format the library does not describe. Callers mask with 0x7F for the colour modes:
// capability 0x13 with options gives 0x10013, and the mask brings back 0x13.
unsigned CapabilityOf(int format) {
  HGLOBAL block = kfFileGetFormatInfo(format);
  if (!block) return 0;
  const unsigned caps = static_cast<const KFFORMATINFO*>(block)->wCapability;
  const bool options = static_cast<const KFFORMATINFO*>(block)->bSaveOptions != 0;
  // Both values were copied out above, because the block cannot be read after this.
  kfFileFreeFormatInfo(block);
  return caps | (options ? 0x10000u : 0u);
}
constexpr unsigned kHasSaveOptions = 0x10000;

// Client data of a wxChoice is a pointer, so the code travels inside it without pointing at
// anything. Going through intptr_t keeps negative codes intact; SelectedData reverses it.
void* AsData(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

// An empty folder stays empty instead of turning into the root "/".
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

CBatchConvertDlg::CBatchConvertDlg(BATCHOPTIONS& options, const std::string& browsedFolder, wxWindow* parent)
    : CDialog(res::Vmb_Res::dialog::BatchConvertDialog, parent), m_options(options), m_browsedFolder(browsedFolder) {
  // Both questions are held as functions so that a caller can replace them; they are tested for
  // being set before use.
  m_showSaveOptions = [](HWND owner, int format, int mode) { ShowFormatSaveOptions(owner, format, mode); };
  // On Cancel neither `text` nor `ratio` is touched, so the earlier custom ratio remains.
  m_askCustomAspect = [this](std::string& text, float& ratio) {
    CCustomAspectDlg dlg(text, this);
    if (dlg.DoModal() != IDOK) return false;
    text = dlg.m_strText;
    ratio = dlg.m_fRatio;
    return true;
  };
  // The colour modes depend on the format, so that list is rebuilt before EnableControls reads its
  // selection.
  OnControl(kFormatList, CBN_SELCHANGE, [this] {
    SelectFormat(SelectedData(kFormatList));
    EnableControls();
  });
  OnControl(kColourList, CBN_SELCHANGE, [this] { EnableControls(); });
  OnControl(kStripExifCheck, BN_CLICKED, [this] { EnableControls(); });
  OnControl(kResizeCheck, BN_CLICKED, [this] { EnableControls(); });
  OnControl(kPercentRadio, BN_CLICKED, [this] { OnSizeRadio(true); });
  OnControl(kPixelRadio, BN_CLICKED, [this] { OnSizeRadio(false); });
  OnControl(kResolutionList, CBN_SELCHANGE, [this] { EnableControls(); });
  OnControl(kAspectList, CBN_SELCHANGE, [this] { EnableControls(); });
  OnControl(kCustomAspect, BN_CLICKED, [this] { OnCustomAspect(); });
  OnControl(kFormatOptions, BN_CLICKED, [this] {
    if (m_showSaveOptions) m_showSaveOptions(GetSafeHwnd(), SelectedData(kFormatList), SelectedData(kColourList));
  });
  // The stored anchor is the button's distance from kFirstAnchor: the first button gives 0, the
  // ninth gives 8. The ids must therefore stay consecutive.
  for (int id = kFirstAnchor; id <= kLastAnchor; ++id)
    OnControl(static_cast<UINT>(id), BN_CLICKED, [this, id] {
      CheckRadioButton(kFirstAnchor, kLastAnchor, id);
      m_options.anchor = id - kFirstAnchor;
    });
}

CBatchConvertDlg::~CBatchConvertDlg() = default;

// Returns the code of the selected row. A missing list or no selection reads as kKeepEntry, that
// is, as no change asked for.
int CBatchConvertDlg::SelectedData(int id) const {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(id));
  const int i = list ? list->GetSelection() : wxNOT_FOUND;
  if (i == wxNOT_FOUND) return kKeepEntry;
  return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(i))));
}

// Selects the first row with this code and leaves the selection alone when there is none. Callers
// therefore select row 0 beforehand, which then serves as the fallback.
void CBatchConvertDlg::SelectData(int id, int data) {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(id));
  if (!list) return;
  for (unsigned i = 0; i < list->GetCount(); ++i)
    if (static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(i))) == data) {
      list->SetSelection(static_cast<int>(i));
      return;
    }
}

// Moves the check box and the three numbers between controls and members, in either direction.
// Each number is checked on reading even if its edit is disabled at the time, so a bad value left
// in an unused edit also stops OnOK.
void CBatchConvertDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kStripExifCheck, m_bStripExif);
  DDX_Text(pDX, kPixelEdit, m_nPixels);
  DDV_MinMaxInt(pDX, m_nPixels, kFirstPixelSize, kLastPixelSize);
  DDX_Text(pDX, kPercentEdit, m_nPercent);
  DDV_MinMaxInt(pDX, m_nPercent, kFirstPercent, kLastPercent);
  DDX_Text(pDX, kResolutionEdit, m_nResolution);
  DDV_MinMaxInt(pDX, m_nResolution, kFirstResolution, kLastResolution);
}

BOOL CBatchConvertDlg::OnInitDialog() {
  // The members are set before the base class call, which copies them into the controls through
  // DoDataExchange.
  m_bStripExif = m_options.stripExif ? 1 : 0;
  m_nPixels = kStartPixels;
  m_nPercent = kStartPercent;
  m_nResolution = m_options.resolution;
  CDialog::OnInitDialog();

  FillFormats();

  CheckDlgButton(kResizeCheck, m_options.resize ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(kPixelRadio, kPercentRadio, m_options.sizeIsPercent ? kPercentRadio : kPixelRadio);
  struct Spin {
    int spin, edit, min, max, value;
  };
  for (const Spin& s : {Spin{kPixelSpin, kPixelEdit, kFirstPixelSize, kLastPixelSize, m_nPixels},
                        Spin{kPercentSpin, kPercentEdit, kFirstPercent, kLastPercent, m_nPercent},
                        Spin{kResolutionSpin, kResolutionEdit, kFirstResolution, kLastResolution, m_nResolution}}) {
    auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(s.spin));
    if (!spin) continue;
    spin->SetRange(s.min, s.max);
    spin->SetValue(s.value);
    // Copied so that the lambda owns the id; `s` refers to a temporary list that is gone when the
    // event comes.
    const int edit = s.edit;
    spin->Bind(wxEVT_SPIN, [this, edit](wxSpinEvent& e) { SetDlgItemInt(edit, static_cast<UINT>(e.GetPosition()), FALSE); });
  }

  // Resolution list and its unit.
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kResolutionList))) {
    list->Clear();
    list->Append(wxString::FromUTF8(appcore::LoadAppString(kKeepLabel)), AsData(kKeepEntry));
    for (const ResolutionPreset& p : kResolutionPresets)
      list->Append(wxString::FromUTF8(appcore::LoadAppString(p.label)), AsData(p.id));
    list->Append(wxString::FromUTF8(appcore::LoadAppString(kResolutionCustomLabel)), AsData(kCustomEntry));
    list->SetSelection(0);
    // If the stored choice is no longer among the rows, the "keep" row selected just before stays.
    SelectData(kResolutionList, m_options.resolutionChoice);
  }
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kUnitSpin))) {
    spin->SetRange(0, 1);
    // Unit 1 is per centimetre and 0 per inch; any other stored value shows as 0 on the spin.
    spin->SetValue(m_options.resolutionUnit == 1 ? 1 : 0);
    spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
      m_options.resolutionUnit = e.GetPosition() == 1 ? 1 : 0;
      ShowUnit(m_options.resolutionUnit);
    });
  }
  ShowUnit(m_options.resolutionUnit);
  // The unit is chosen with its spin or the arrow keys, never typed.
  if (wxWindow* unit = GetDlgItem(kUnitBox)) {
    // A key that is not skipped goes no further, which keeps the box read-only. Tab is passed on
    // so that the keyboard can still leave it. Up gives 1 and Down 0, the same as the spin's
    // arrows, and the spin is set along with the text.
    unit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      const int key = e.GetKeyCode();
      if (key == WXK_TAB) {
        e.Skip();
      } else if (key == WXK_UP || key == WXK_DOWN) {
        m_options.resolutionUnit = key == WXK_UP ? 1 : 0;
        if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kUnitSpin))) spin->SetValue(m_options.resolutionUnit);
        ShowUnit(m_options.resolutionUnit);
      }
    });
    // Characters arrive as a separate event and have to be held back here as well.
    unit->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_TAB) e.Skip();
    });
  }

  FillAspects(m_options.aspectChoice);

  // A value outside 0 to 8 would check a button beyond the group, so it falls back to the default
  // first.
  if (m_options.anchor < 0 || m_options.anchor > 8) m_options.anchor = kDefaultAnchor;
  CheckRadioButton(kFirstAnchor, kLastAnchor, kFirstAnchor + m_options.anchor);

  // The naming and destination panel in the place of 601.
  DESTOPTIONS dest;
  dest.nMode = m_options.destMode;
  dest.strPrefix = m_options.prefix;
  dest.strSuffix = m_options.suffix;
  dest.strFolder = m_options.destFolder;
  // The panel's two general flags carry "replace existing pictures" and "move originals to trash"
  // here; OnOK reads them back in the same order.
  dest.bFlag1 = m_options.overwrite ? 1 : 0;
  dest.bFlag2 = m_options.deleteOriginals ? 1 : 0;
  // Only an empty destination is filled in: from the browsed folder, else the pictures folder,
  // else the documents folder. A stored folder is taken as it is.
  if (dest.strFolder.empty()) {
    std::string folder = m_browsedFolder;
    if (folder.empty()) folder = platform::PicturesFolder().string();
    if (folder.empty()) folder = platform::DocumentsFolder().string();
    dest.strFolder = WithSeparator(folder);
  }
  if (wxWindow* place = GetDlgItem(kPanelPlace)) {
    m_panel = new CDestOptionsPanel(this);
    DESTPLACEMENT placement;
    placement.bShowThird = 0;
    m_panel->SetPlacement(placement);
    m_panel->SetOptions(dest);
    m_panel->SetDlgItemText(kPanelFlag1, appcore::LoadAppString(kReplaceLabel).c_str());
    m_panel->SetDlgItemText(kPanelFlag2, appcore::LoadAppString(kTrashLabel).c_str());
    if (wxSizer* sizer = place->GetContainingSizer()) {
      // The panel takes over the placeholder's slot before the placeholder is destroyed, so the
      // sizer is not left with a dead window. The last argument also searches nested sizers.
      sizer->Replace(place, m_panel, true);
      place->Destroy();
    }
    m_panel->Show();
  }
  // Needs the lists to be filled, as it reads their selections. The layout follows because the
  // panel may differ in size from the placeholder it replaced.
  EnableControls();
  Layout();
  Fit();
  return TRUE;
}

// Lists the writable formats and selects the stored one. If that is "keep" or is not offered any
// more, the "keep" row stays selected and the colour list is filled for it.
void CBatchConvertDlg::FillFormats() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kFormatList));
  if (!list) return;
  list->Clear();
  bool found = false;
  for (const SaveFormatChoice& c : ListSaveFormats(appcore::LoadAppString(kKeepLabel))) {
    list->Append(wxString::FromUTF8(c.text), AsData(c.format));
    if (c.format == m_options.format && c.format != kKeepEntry) found = true;
  }
  list->SetSelection(0);
  if (found) {
    SelectData(kFormatList, m_options.format);
    SelectFormat(m_options.format);
    return;
  }
  FillColourModes(kKeepEntry);
  SelectData(kColourList, m_options.colourMode);
  // A stored colour mode that is not in the list left the "keep" row selected, so the option is
  // brought into line with what is shown.
  if (SelectedData(kColourList) != m_options.colourMode) m_options.colourMode = kKeepEntry;
}

// Offers the colour modes that `format` can write. Without a chosen format there is nothing to
// limit them, so the full mask 0x7F is used and a "keep" row comes first; a chosen format gets no
// such row.
void CBatchConvertDlg::FillColourModes(int format) {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kColourList));
  if (!list) return;
  list->Clear();
  std::vector<int> modes;
  if (format == kKeepEntry) {
    list->Append(wxString::FromUTF8(appcore::LoadAppString(kKeepLabel)), AsData(kKeepEntry));
    modes = ColourModesOf(0x7F);
  } else {
    modes = ColourModesOf(CapabilityOf(format) & 0x7F);
  }
  for (int mode : modes)
    for (const ColourModeRow& row : kColourModes)
      if (row.code == mode) list->Append(wxString::FromUTF8(appcore::LoadAppString(row.label)), AsData(mode));
  if (list->GetCount() > 0) list->SetSelection(0);
}

// Rebuilds the colour list for a format and selects its preferred mode. For "keep" the list's own
// first row stands and m_options.colourMode is left as it was.
void CBatchConvertDlg::SelectFormat(int format) {
  FillColourModes(format);
  if (format == kKeepEntry) return;
  const int preferred = PreferredColourMode(ColourModesOf(CapabilityOf(format) & 0x7F));
  SelectData(kColourList, preferred);
  // Read back from the list instead of taken from `preferred`, so that it matches the row shown
  // even if the preferred mode was not found.
  m_options.colourMode = SelectedData(kColourList);
}

// Rebuilds the whole list because the custom row shows the present ratio: with the text "5:7" its
// label ends in " (5:7)". `select` is the code to choose afterwards, or "keep" if no row has it.
void CBatchConvertDlg::FillAspects(int select) {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kAspectList));
  if (!list) return;
  list->Clear();
  list->Append(wxString::FromUTF8(appcore::LoadAppString(kKeepLabel)), AsData(kKeepEntry));
  for (const AspectPreset& p : kAspectPresets) list->Append(wxString::FromUTF8(appcore::LoadAppString(p.label)), AsData(p.id));
  const std::string custom = appcore::LoadAppString(kAspectCustomLabel) + " (" + m_options.customAspectText + ")";
  list->Append(wxString::FromUTF8(custom), AsData(kCustomEntry));
  list->SetSelection(0);
  SelectData(kAspectList, select);
}

void CBatchConvertDlg::ShowUnit(int unit) {
  SetDlgItemText(kUnitBox, appcore::LoadAppString(unit == 1 ? kPerCentimetreLabel : kPerInchLabel).c_str());
}

// Switches between pixels and percent. Resetting the size that is being left also removes an
// out-of-range number from an edit that is about to be disabled, where it would still fail the
// check in DoDataExchange.
void CBatchConvertDlg::OnSizeRadio(bool percent) {
  // The other size starts again from its first value.
  if (percent) {
    SetDlgItemInt(kPixelEdit, kStartPixels, FALSE);
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kPixelSpin))) spin->SetValue(kStartPixels);
  } else {
    SetDlgItemInt(kPercentEdit, kStartPercent, FALSE);
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kPercentSpin))) spin->SetValue(kStartPercent);
  }
  CheckRadioButton(kPixelRadio, kPercentRadio, percent ? kPercentRadio : kPixelRadio);
  EnableControls();
}

void CBatchConvertDlg::OnCustomAspect() {
  // The question works on copies, so a refused or cancelled one leaves the options and the list as
  // they were.
  std::string text = m_options.customAspectText;
  float ratio = m_options.aspectRatio;
  if (!m_askCustomAspect || !m_askCustomAspect(text, ratio)) return;
  m_options.customAspectText = text;
  m_options.aspectRatio = ratio;
  FillAspects(kCustomEntry);
  EnableControls();
}

// Derives the enabled state of the dependent controls from the current selections. It keeps no
// state of its own, so it can be called after any change.
void CBatchConvertDlg::EnableControls() {
  const bool resize = IsDlgButtonChecked(kResizeCheck) == BST_CHECKED;
  const bool percent = IsDlgButtonChecked(kPercentRadio) == BST_CHECKED;
  EnableDlgItem(kPixelRadio, resize);
  EnableDlgItem(kPercentRadio, resize);
  for (int id : {kPercentEdit, kPercentSpin}) EnableDlgItem(id, resize && percent);
  for (int id : {kPixelEdit, kPixelSpin}) EnableDlgItem(id, resize && !percent);
  const bool customResolution = SelectedData(kResolutionList) == kCustomEntry;
  for (int id : {kResolutionEdit, kResolutionSpin, kUnitBox, kUnitSpin}) EnableDlgItem(id, customResolution);
  EnableDlgItem(kCustomAspect, SelectedData(kAspectList) == kCustomEntry);
  const int format = SelectedData(kFormatList);
  // The library is asked only for a real format; for "keep" the test ends before CapabilityOf.
  EnableDlgItem(kFormatOptions, format != kKeepEntry && (CapabilityOf(format) & kHasSaveOptions));
  // OK needs at least one change to the pictures themselves. New names or another destination
  // alone do not enable it, as the panel is not asked here.
  const bool changes = format != kKeepEntry || SelectedData(kColourList) != kKeepEntry || resize ||
                       IsDlgButtonChecked(kStripExifCheck) == BST_CHECKED ||
                       SelectedData(kResolutionList) != kKeepEntry || SelectedData(kAspectList) != kKeepEntry;
  EnableDlgItem(IDOK, changes);
}

void CBatchConvertDlg::OnOK() {
  // Reads the numbers into the members; a value out of range ends here with the dialog still open.
  if (!UpdateData(TRUE)) return;
  // Choices are gathered in a copy, so m_options stays untouched if the panel refuses its options
  // further down.
  BATCHOPTIONS chosen = m_options;
  chosen.format = SelectedData(kFormatList);
  chosen.colourMode = SelectedData(kColourList);
  chosen.resize = IsDlgButtonChecked(kResizeCheck) == BST_CHECKED;
  chosen.sizeIsPercent = IsDlgButtonChecked(kPercentRadio) == BST_CHECKED;
  // One field serves both sizes, and sizeIsPercent tells how to read it: 50 means half the size
  // with the percent button and 50 pixels with the other.
  chosen.sizeValue = chosen.sizeIsPercent ? m_nPercent : m_nPixels;
  chosen.resolutionChoice = SelectedData(kResolutionList);
  if (chosen.resolutionChoice == kCustomEntry) {
    chosen.resolution = m_nResolution;
    auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kUnitSpin));
    chosen.resolutionUnit = spin && spin->GetValue() == 1 ? 1 : 0;
  } else {
    // A preset brings its own number and unit. A choice that matches no preset leaves the copied
    // values standing.
    for (const ResolutionPreset& p : kResolutionPresets)
      if (p.id == chosen.resolutionChoice) {
        chosen.resolution = p.resolution;
        chosen.resolutionUnit = p.unit;
      }
  }
  chosen.aspectChoice = SelectedData(kAspectList);
  // For the custom entry the ratio is the one OnCustomAspect already put into m_options.
  for (const AspectPreset& p : kAspectPresets)
    if (p.id == chosen.aspectChoice) chosen.aspectRatio = p.ratio;
  chosen.stripExif = m_bStripExif ? TRUE : FALSE;
  DESTOPTIONS dest;
  if (m_panel && !m_panel->GetOptions(dest)) return;  // the panel told the user why
  if (m_panel) {
    chosen.destMode = dest.nMode;
    chosen.prefix = dest.strPrefix;
    chosen.suffix = dest.strSuffix;
    chosen.destFolder = dest.strFolder;
    chosen.overwrite = dest.bFlag1 ? TRUE : FALSE;
    chosen.deleteOriginals = dest.bFlag2 ? TRUE : FALSE;
  }
  m_options = chosen;
  EndDialog(IDOK);
}
