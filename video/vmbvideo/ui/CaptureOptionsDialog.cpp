/*
 * Shows the capture manager's current settings in a dialog and writes the user's choices back to
 * it. ShowCaptureOptions builds the dialog, calls Fill to load the lists and values, and runs it
 * only if that succeeds. A new device and the automatic stop box act on the manager as soon as
 * they are changed; frame rate, frame size, time limit and folder wait for OK, when Accept checks
 * and applies them. FillFrameSizes and SelectChosenSize take any list and manager, and share the
 * "<width>x<height>" text as their format.
 */
#include "CaptureOptionsDialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "FrontEnd.h"
#include "k32Comm/ErrorRecord.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/VideoSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/TextCodec.h"

namespace vmbvideo::ui {

namespace {
constexpr int kOptionsDialogId = 21002;
constexpr int kMaxLimitSeconds = 360;

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Strips blanks at both ends, then trailing slashes, but keeps a lone "/" as the root: "
// /tmp/cap// " becomes "/tmp/cap". Text of blanks alone becomes empty, which Accept refuses.
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}
}  // namespace

CveCaptureOptionsDialog::CveCaptureOptionsDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager)
    : wxDialog(parent, kOptionsDialogId, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::CaptureOptions))), m_owner(owner), m_manager(manager) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  auto label = [&](unsigned id) { grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(Text(id)))); };
  label(32843);
  m_device = new wxChoice(this, kIdDevice);
  grid->Add(m_device, 1, wxEXPAND);
  label(32844);
  m_size = new wxChoice(this, kIdFrameSize);
  grid->Add(m_size, 1, wxEXPAND);
  label(32845);
  m_rate = new wxChoice(this, kIdFrameRate);
  grid->Add(m_rate, 1, wxEXPAND);
  m_autoStop = new wxCheckBox(this, kIdAutoStop, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::StopAfterSeconds)));
  grid->Add(m_autoStop);
  m_limit = new wxTextCtrl(this, kIdLimit);
  m_limit->SetMaxLength(4);
  grid->Add(m_limit);
  label(32847);
  m_folder = new wxTextCtrl(this, kIdWorkingFolder, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
  m_folder->SetMaxLength(260);
  auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
  folderRow->Add(m_folder, 1, wxEXPAND | wxRIGHT, 4);
  folderRow->Add(new wxButton(this, kIdBrowseFolder, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Browse))));
  grid->Add(folderRow, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kIdOptionsHelp, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Help))));
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL));
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(sizer);

  // Switching takes effect at once, and the sizes are read again because they belong to the
  // driver. If either fails the dialog ends with -1, the same answer ShowCaptureOptions gives when
  // it cannot start; a failed preview is only reported.
  m_device->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    const int chosen = m_device->GetSelection();
    if (chosen == m_manager.GetCurrentDriver()) return;
    if (!m_manager.SwitchDriver(chosen) || !FillSizes()) {
      ReportVideoError(m_owner, 0);
      EndModal(-1);
      return;
    }
    if (!m_manager.SetPreviewMode()) ReportVideoError(m_owner, 0);
  });
  // On clearing the box, atol takes the leading number and the field is rewritten to show what was
  // understood: "30s" becomes 30, and text without a number 0.
  m_autoStop->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    const bool on = m_autoStop->GetValue();
    if (!on) {
      // The number typed stays the limit, checked or not.
      const long seconds = std::atol(m_limit->GetValue().utf8_string().c_str());
      m_manager.SetLimitTime(DWORD(seconds) * 1000);
      m_limit->SetValue(std::to_string(seconds));
    }
    m_limit->Enable(on);
    m_manager.SetAutoStop(on);
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const std::string chosen = BrowseForFolder(m_owner, m_folder->GetValue().utf8_string());
    if (!chosen.empty()) m_folder->SetValue(wxString::FromUTF8(chosen));
  }, kIdBrowseFolder);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowVideoHelp(kHelpCaptureOptions); }, kIdOptionsHelp);
  BindHelpKey(this, [] { ShowVideoHelp(kHelpCaptureOptions); });
}

// True when the user may choose a frame rate: not for "mpg" output, nor when the manager has its
// own sound. An extension that cannot be read counts as not mpg. Fill and Accept both ask here, so
// a list left empty and disabled is not applied.
bool CveCaptureOptionsDialog::RatesShown() const {
  char ext[32] = {};
  const bool mpg = kvcGetExtensionName(m_manager.GetHandle(), ext, sizeof ext) &&
                   platform::AsciiLower(ext) == "mpg";
  return !mpg && !m_manager.HasOwnSound();
}

bool CveCaptureOptionsDialog::Fill() {
  const std::vector<CaptureDriver>* drivers = nullptr;
  if (!m_manager.GetDrivers(&drivers) || !drivers) return false;
  for (const CaptureDriver& d : *drivers) m_device->Append(wxString::FromUTF8(d.name));
  m_device->SetSelection(m_manager.GetCurrentDriver());
  if (!FillSizes()) return false;
  if (RatesShown()) {
    const std::vector<DWORD>* rates = nullptr;
    int count = 0;
    if (!m_manager.GetFrameRates(&rates, &count) || !rates) return false;
    // The rates are added in the manager's order, since the list position itself is passed to
    // SetCurrentFrameRate on OK.
    for (DWORD rate : *rates) m_rate->Append(CveCaptureManager::FormatFrameRate(rate));
    m_rate->SetSelection(m_manager.GetCurrentFrameRate());
  } else {
    m_rate->Enable(false);
  }
  const DWORD seconds = m_manager.GetLimitTime() / 1000;
  // The stored limit is shown within 1..360 seconds: 500 ms gives 0 and shows as 1, 400000 ms
  // gives 400 and shows as 360.
  m_limit->SetValue(std::to_string(std::clamp<DWORD>(seconds, 1, kMaxLimitSeconds)));
  m_limit->Enable(m_manager.GetAutoStop() != 0);
  m_autoStop->SetValue(m_manager.GetAutoStop() != 0);
  m_folder->SetValue(wxString::FromUTF8(m_manager.GetWorkingFolder()));
  return true;
}

bool FillFrameSizes(wxChoice* list, CveCaptureManager& manager) {
  list->Clear();
  int width = 0, height = 0;
  manager.GetFrameSize(&width, &height);
  const std::string current = SizeText(width, height);
  if (!(manager.GetCapability() & KVC_CAP_FORMAT_LIST)) {
    list->Append(current);
    list->SetSelection(0);
    list->Enable(false);
    return true;
  }
  const std::vector<KVC_VIDEOFORMAT>* formats = nullptr;
  int count = 0;
  if (!manager.GetVideoFormats(&formats, &count) || !formats || formats->empty()) {
    list->Append(current);
    list->Enable(false);
    return false;
  }
  // Several formats can share one size: 640x480, 320x240 and 640x480 give two entries. A list
  // position is therefore no format index, and SelectChosenSize has to parse the text.
  std::set<std::string> seen;
  for (const KVC_VIDEOFORMAT& f : *formats) {
    const std::string text = SizeText(f.width, f.height);
    if (seen.insert(text).second) list->Append(text);
  }
  const int at = list->FindString(current);
  list->SetSelection(at == wxNOT_FOUND ? 0 : at);
  list->Enable(true);
  return true;
}

bool SelectChosenSize(wxChoice* list, CveCaptureManager& manager) {
  if (!(manager.GetCapability() & KVC_CAP_FORMAT_LIST)) return true;
  const std::string size = list->GetStringSelection().utf8_string();
  // "640x480" has its x at position 3, so 640 and 480 go to the manager. An empty selection has no
  // x and is refused.
  const auto x = size.find('x');
  return x != std::string::npos &&
         manager.SelectFrameSize(std::atoi(size.substr(0, x).c_str()), std::atoi(size.substr(x + 1).c_str()));
}

bool CveCaptureOptionsDialog::FillSizes() { return FillFrameSizes(m_size, m_manager); }

// Applies the settings in turn and returns false at the first one refused, which keeps the dialog
// open; those before it have already reached the manager.
bool CveCaptureOptionsDialog::Accept() {
  if (RatesShown() && m_rate->GetSelection() >= 0) m_manager.SetCurrentFrameRate(m_rate->GetSelection());
  if (!SelectChosenSize(m_size, m_manager)) {
    ReportVideoError(m_owner, 0);
    return false;
  }
  if (m_autoStop->GetValue()) {
    const std::string text = m_limit->GetValue().utf8_string();
    char* end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character that is no digit, so "90s" leaves *end at 's' and is
    // refused. Empty text leaves *end zero and needs its own test. 0 and 360 pass, 361 does not.
    if (text.empty() || *end || seconds < 0 || seconds > kMaxLimitSeconds) {
      MessageBox(m_owner, TextFormat(32798, 0, kMaxLimitSeconds).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    m_manager.SetLimitTime(DWORD(seconds) * 1000);
  }
  const std::string folder = Trimmed(m_folder->GetValue().utf8_string());
  std::error_code ec;
  if (folder.empty()) return false;
  if (!std::filesystem::is_directory(folder, ec)) {
    if (AskBox(m_owner, 32799, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (!std::filesystem::create_directories(folder, ec) || ec) {
      // ReportVideoError shows just what has been recorded, so the failure is recorded first.
      c32SetDLLErrInfo(folder.c_str(), kErrSystem, kErrorModule, 16313, 10, 0);
      ReportVideoError(m_owner, 0);
      return false;
    }
  }
  // Trimmed has taken the trailing slashes off, so "/tmp/cap" and "/tmp/cap/" are both stored as
  // "/tmp/cap/".
  m_manager.SetWorkingFolder(folder + "/");
  return true;
}

int ShowCaptureOptions(wxWindow* parent, HWND owner, CveCaptureManager& manager) {
  CveCaptureOptionsDialog dialog(parent, owner, manager);
  if (!dialog.Fill()) {
    ReportVideoError(owner, 0);
    return -1;
  }
  return dialog.ShowModal();
}

}  // namespace vmbvideo::ui
