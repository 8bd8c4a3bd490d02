/*
 * Lets the user choose the device, file format, frame size, name prefix and interval for still
 * pictures. ShowImageFormatDialog builds the dialog, has Fill load the lists from the capture
 * manager and the file library, and shows it only when that worked. A new device is switched to as
 * soon as it is picked, while prefix, interval, unit and format reach the caller's settings only
 * after Accept has passed its checks. So Cancel leaves those settings alone but does not bring
 * back the earlier device.
 */
#include "ImageFormatDialog.h"

#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CaptureOptionsDialog.h"
#include "FrontEnd.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "platform/ui/MessageBox.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo::ui {

namespace {
constexpr int kFormatDialogId = 21004;

// "<description> (<extension>)" of a file format, or the extension alone
// when the file library tells nothing of it.
std::string FormatEntry(int id, const char* ext) {
  HGLOBAL block = kfFileGetFormatInfo(id);
  if (!block) return ext;
  // `info` points into the block, so both texts are copied before it is freed. strnlen stays
  // within fields that may fill their arrays without a closing zero.
  const auto* info = static_cast<const KFFORMATINFO*>(block);
  const std::string name(info->szDescription, strnlen(info->szDescription, sizeof info->szDescription));
  const std::string shortName(info->szExt, strnlen(info->szExt, sizeof info->szExt));
  kfFileFreeFormatInfo(block);
  return name.empty() ? std::string(ext) : name + " (" + shortName + ")";
}
}  // namespace

CveImageFormatDialog::CveImageFormatDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager,
                                           CveCaptureImageSettings& settings)
    : wxDialog(parent, kFormatDialogId, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::StillPictureSettings))),
      m_owner(owner),
      m_manager(manager),
      m_settings(settings) {
  // The grid has two columns, so each label must be added right before its control.
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  auto label = [&](unsigned id) { grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(Text(id)))); };
  label(32843);
  grid->Add(m_device = new wxChoice(this, kIdStillDevice), 1, wxEXPAND);
  label(32850);
  grid->Add(m_format = new wxChoice(this, kIdStillFormat), 1, wxEXPAND);
  label(32844);
  grid->Add(m_size = new wxChoice(this, kIdStillSize), 1, wxEXPAND);
  label(32851);
  grid->Add(m_prefix = new wxTextCtrl(this, kIdStillPrefix), 1, wxEXPAND);
  label(32852);
  auto* every = new wxBoxSizer(wxHORIZONTAL);
  every->Add(m_interval = new wxTextCtrl(this, kIdStillInterval), 0, wxRIGHT, 6);
  every->Add(m_unit = new wxChoice(this, kIdStillUnit));
  grid->Add(every);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kIdStillSaveOptions, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Options))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdStillSettingsHelp, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Help))));
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL));
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(sizer);
  // The choice index serves as the driver index, as Fill adds the drivers in the manager's order.
  // If the switch or the new size list fails, the dialog ends with -1 rather than stay open with
  // sizes that may not fit the device.
  m_device->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    if (!m_manager.SwitchDriver(m_device->GetSelection()) || !FillFrameSizes(m_size, m_manager)) {
      ReportVideoError(m_owner, 0);
      EndModal(-1);
      return;
    }
    if (!m_manager.SetPreviewMode()) ReportVideoError(m_owner, 0);
  });
  // The event is not skipped, so the default OK handling of wxWidgets does not run and the dialog
  // stays open when Accept refuses.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowSaveOptions(); }, kIdStillSaveOptions);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowVideoHelp(kHelpStillSettings); }, kIdStillSettingsHelp);
  BindHelpKey(this, [] { ShowVideoHelp(kHelpStillSettings); });
}

void CveImageFormatDialog::ShowSaveOptions() {
  const int entry = m_format->GetSelection();
  // Without a selection the index is -1, which must not reach the id list.
  if (entry < 0 || size_t(entry) >= m_formatIds.size()) return;
  // The file library keeps what its options dialog sets for the format.
  HGLOBAL fileData = kfFileGetFileData(nullptr, nullptr);
  if (!fileData) return;
  static_cast<IMAGEFILEINFO*>(fileData)->dwFormatId = DWORD(m_formatIds[size_t(entry)]);
  kfFileShowDlgSaveOption(ResourceInstance(), m_owner, fileData, 1000);
  k32FileFreeFileData(fileData);
}

// Call it once, before ShowModal: a second call would add the entries again. After false the
// dialog must not be shown.
bool CveImageFormatDialog::Fill() {
  const std::vector<CaptureDriver>* drivers = nullptr;
  if (!m_manager.GetDrivers(&drivers) || !drivers) return false;
  for (const CaptureDriver& d : *drivers) m_device->Append(wxString::FromUTF8(d.name));
  m_device->SetSelection(m_manager.GetCurrentDriver());
  m_interval->SetMaxLength(3);
  m_interval->SetValue(std::to_string(m_settings.interval));
  m_prefix->SetMaxLength(251);
  m_prefix->SetValue(wxString::FromUTF8(m_settings.prefix));
  m_unit->Append(wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Seconds)));
  m_unit->Append(wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Minutes)));
  m_unit->SetSelection(m_settings.unit == 1 ? 1 : 0);
  // Formats without an id are left out, so a list position is not a format number: if 1 is
  // unknown, entries 0 and 1 stand for formats 0 and 2. Both vectors and the list must grow
  // together.
  for (int format = 0; format < 3; ++format) {
    const char* ext = CveCaptureImageSettings::GetExtension(format);
    const int id = k32FileGetFormatID(ext, 0);
    if (id <= 0) continue;
    m_formats.push_back(format);
    m_formatIds.push_back(id);
    m_format->Append(wxString::FromUTF8(FormatEntry(id, ext)));
  }
  if (m_formats.empty()) {
    c32SetDLLErrInfo(nullptr, kErrNoImageFormat, kErrorModule, 16313, 20, 0);
    return false;
  }
  // The first entry is selected when the format in the settings is not offered.
  int at = 0;
  for (size_t i = 0; i < m_formats.size(); ++i)
    if (m_formats[i] == m_settings.format) at = int(i);
  m_format->SetSelection(at);
  return FillFrameSizes(m_size, m_manager);
}

bool CveImageFormatDialog::Accept() {
  const std::string text = m_interval->GetValue().utf8_string();
  char* end = nullptr;
  const long interval = std::strtol(text.c_str(), &end, 10);
  // `*end` refuses text such as 12a, where strtol stops at the a, and the range check refuses 0.
  if (text.empty() || *end || interval < 1 || interval > 999) {
    MessageBox(m_owner, TextFormat(32798, 1, 999).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const std::string prefix = m_prefix->GetValue().utf8_string();
  if (!IsValidPrefix(prefix)) {
    c32SetDLLErrInfo(prefix.c_str(), kErrBadPrefix, kErrorModule, 16313, 21, 0);
    ReportVideoError(m_owner, 0);
    return false;
  }
  // Comes after the text checks and before anything is written to the settings, so a refusal
  // leaves them as they were.
  if (!SelectChosenSize(m_size, m_manager)) {
    ReportVideoError(m_owner, 0);
    return false;
  }
  m_settings.SetPrefix(prefix.empty() ? std::string("Frame") : prefix);
  m_settings.interval = int(interval);
  m_settings.unit = m_unit->GetSelection() == 1 ? 1 : 0;
  // With nothing selected the first entry counts; Fill made sure that there is one.
  m_settings.format = m_formats[size_t(std::max(0, m_format->GetSelection()))];
  return true;
}

int ShowImageFormatDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager,
                          CveCaptureImageSettings& settings) {
  CveImageFormatDialog dialog(parent, owner, manager, settings);
  if (!dialog.Fill()) {
    ReportVideoError(owner, 0);
    return -1;
  }
  return dialog.ShowModal();
}

}  // namespace vmbvideo::ui
