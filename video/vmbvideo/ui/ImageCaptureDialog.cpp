/*
 * Shows a capture device's live preview and writes its frames as numbered picture files, either on
 * a click or on timer ticks. Run loads the settings and opens the device before the dialog
 * appears; from then on buttons, radio buttons and menu entries go through Command. Both ways of
 * taking a picture end in Snapshot, which uses the stem, extension and format id that were set
 * beforehand. Snapshot and Start only return false on failure, and their callers report the
 * pending error. The settings are written back when the dialog is closed through Command.
 */
#include "ImageCaptureDialog.h"

#include <filesystem>
#include <span>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "FrontEnd.h"
#include "ImageFormatDialog.h"
#include "k32Base/OwnedHandles.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/ui/MessageBox.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo::ui {

namespace {
constexpr int kStillSource = 16313;
constexpr int kDialogId = 21003;
}  // namespace

// The title falls back to English when the resource library has no text for it. The device stays
// untouched until Run.
CveImageCaptureDialog::CveImageCaptureDialog(wxWindow* parent, HWND owner, std::string folder)
    : wxDialog(parent, kDialogId, Text(res::VMBVIDEO_Res::text::CaptureStillPictures).empty() ? wxString("Capture Still Pictures") : wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::CaptureStillPictures))),
      m_owner(owner),
      m_folder(std::move(folder)),
      m_timer(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_preview = new wxWindow(this, kIdStillPreview, wxDefaultPosition, wxSize(320, 240));
  m_preview->SetBackgroundColour(*wxBLACK);
  m_previewTarget = std::make_unique<platform::ui::MessageTarget>();
  m_previewTarget->AttachWindow(m_preview);
  sizer->Add(m_preview, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
  auto* modes = new wxBoxSizer(wxHORIZONTAL);
  m_manual = new wxRadioButton(this, kIdManual, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::OnePictureClick)), wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
  m_automatic = new wxRadioButton(this, kIdAutomatic, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Automatic)));
  m_interval = new wxStaticText(this, kIdInterval, "");
  modes->Add(m_manual, 0, wxRIGHT, 8);
  modes->Add(m_automatic, 0, wxRIGHT, 8);
  modes->Add(m_interval, 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(modes, 0, wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kIdStillSettings, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Settings2))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdCapture, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Capture2))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdStopRun, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Stop))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdRefresh, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::RefreshPreview))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdCloseStill, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Close))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdStillHelp, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Help))));
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
  SetSizerAndFit(sizer);
  // Escape and the title bar's close button act like the Close button, so they also stop the
  // device and save the settings.
  SetEscapeId(kIdCloseStill);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  BindHelpKey(this, [] { ShowVideoHelp(kHelpStill); });
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // Frames are skipped while a modal dialog keeps this one disabled.
    if (!IsEnabled()) return;
    // One failed picture ends the run; otherwise the same error could come up again at each tick.
    if (!Snapshot()) {
      StopRun();
      ReportVideoError(m_owner, 0);
    }
  });
}

// Covers the ways out that do not pass through the Close command, such as a dialog that never
// started. The pointer Run registered must be withdrawn before the object is gone.
CveImageCaptureDialog::~CveImageCaptureDialog() {
  SetCurrentCaptureDialog(nullptr);
  m_timer.Stop();
}

// Registers the dialog only once the device runs, so a failed start leaves nothing registered.
int CveImageCaptureDialog::Run() {
  SetCurrentCaptureDialog(nullptr);
  if (!Start()) {
    ReportVideoError(m_owner, 0);
    return -1;
  }
  SetCurrentCaptureDialog(this);
  CentreOnParent();
  return ShowModal();
}

bool CveImageCaptureDialog::Start() {
  m_ini = GetVideoIniPath();
  m_settings.Load(m_ini);
  UpdateInterval();
  // Looked up before the device is opened, so a missing picture format fails early with no device
  // to shut down.
  if (!TakeFormatId()) {
    c32SetDLLErrInfo(nullptr, kErrNoImageFormat, kErrorModule, kStillSource, 1, 0);
    return false;
  }
  (m_settings.automatic ? m_automatic : m_manual)->SetValue(true);
  FindWindow(kIdStopRun)->Enable(false);
  FindWindow(kIdRefresh)->Enable(false);
  m_manager = std::make_unique<CveCaptureManager>();
  if (!m_manager->Start(m_previewTarget->GetSafeHwnd())) {
    m_manager.reset();
    return false;
  }
  {
    wxBusyCursor wait;
    // A missing preview is not fatal: the user is told and the dialog opens all the same.
    if (!m_manager->SetPreviewMode()) AskBox(m_owner, 32771, MB_OK);
  }
  m_preview->Refresh();
  return true;
}

void CveImageCaptureDialog::UpdateInterval() {
  const std::string unit = Text(m_settings.unit == 1 ? 32802 : 32801);
  m_interval->SetLabel(wxString::FromUTF8(TextFormat(32805, m_settings.interval, unit.c_str())));
}

// Prefers the format of the settings, then takes the first of 0, 1 and 2 that the file library
// knows. With 2 set but only 1 known, the settings change to 1, and closing the dialog saves that.
// When none is known, the settings stay as they are and m_formatId is not positive.
bool CveImageCaptureDialog::TakeFormatId() {
  int id = k32FileGetFormatID(CveCaptureImageSettings::GetExtension(m_settings.format), 0);
  if (id <= 0) {
    for (int format = 0; format < 3; ++format) {
      id = k32FileGetFormatID(CveCaptureImageSettings::GetExtension(format), 0);
      if (id > 0) {
        m_settings.format = format;
        break;
      }
    }
  }
  m_formatId = id;
  return id > 0;
}

// Finds a free name, fetches a frame, turns it into a 24-bit RGB buffer and writes it. m_stem,
// m_ext and m_formatId must already be set.
bool CveImageCaptureDialog::Snapshot() {
  const std::string name = NextStillName(m_settings, m_stem, m_ext, [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  });
  if (name.empty()) {
    // Every number is taken: nothing is overwritten.
    c32SetDLLErrInfo(Text(res::VMBVIDEO_Res::text::EveryPictureNumberOfName).c_str(), kErrWithText, kErrorModule, kStillSource, 2, 0);
    return false;
  }
  BYTE* dib = nullptr;
  DWORD size = 0;
  if (!m_manager || !kvcCaptureImage(m_manager->GetHandle(), &dib, &size) || !dib) return false;
  HBUF32 raw = nullptr;
  k32base::OwnedPalette palette;
  DWORD type = 0;
  const bool made = k32cvt::DibToBuf(std::span<const BYTE>(dib, size), &raw, &palette.handle, &type) && raw;
  LONG xppm = 0, yppm = 0;
  // The resolution has to be read here, as the frame is given back just below; a block too small
  // for the header leaves both values 0.
  if (size >= sizeof(BITMAPINFOHEADER)) {
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    xppm = header->biXPelsPerMeter;
    yppm = header->biYPelsPerMeter;
  }
  kvcFreeImage(dib);
  if (!made) {
    c32SetDLLErrInfo(nullptr, kErrMemory, kErrorModule, kStillSource, 3, 0);
    return false;
  }
  k32base::OwnedBuffer buffer(raw);
  if (type != IMGTYPE_RGB24) {
    // The conversion gets the address of the handle, so the buffer gives up ownership first.
    // Whatever handle is left afterwards is freed on failure or owned again on success.
    HBUF32 converted = buffer.release();
    if (!gfnConvertDataType(&converted, &palette.handle, type, IMGTYPE_RGB24)) {
      buf32Free(converted);
      c32SetDLLErrInfo(nullptr, kErrPixels, kErrorModule, kStillSource, 4, 0);
      return false;
    }
    buffer.reset(converted);
  }
  return gfnWriteBufferToFile(name.c_str(), m_formatId, buffer.get(), nullptr, IMGTYPE_RGB24, xppm, yppm, nullptr,
                              nullptr, nullptr) == 1;
}

// The caller makes sure m_manager exists. PopupMenu returns after the menu is closed, so the menu
// can live on the stack.
void CveImageCaptureDialog::ShowSettingsMenu() {
  // The capture settings menu without the sound and compression entries.
  wxMenu menu;
  menu.Append(kIdStillMenuSettings, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Settings2)));
  menu.Append(kIdStillMenuVideoFormat, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::VideoFormat)));
  menu.Append(kIdStillMenuVideoSource, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::VideoSource)));
  const DWORD caps = m_manager->GetCapability();
  menu.Enable(kIdStillMenuVideoFormat, (caps & KVC_CAP_FORMAT_DLG) != 0);
  menu.Enable(kIdStillMenuVideoSource, (caps & KVC_CAP_SOURCE_DLG) != 0);
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { Command(e.GetId()); });
  PopupMenu(&menu);
}

// Locks the mode and the settings during a run, so format, stem and extension cannot drift apart
// between ticks. Capture and Close stay usable.
void CveImageCaptureDialog::EnableIdle(bool idle) {
  FindWindow(kIdStopRun)->Enable(!idle);
  m_manual->Enable(idle);
  FindWindow(kIdStillSettings)->Enable(idle);
  m_automatic->Enable(idle);
}

// The first picture comes one interval after the start, not at once. Stem and extension are fixed
// here for the whole run.
void CveImageCaptureDialog::StartRun() {
  m_stem = JoinStem(m_folder, m_settings.prefix);
  m_ext = CveCaptureImageSettings::GetExtension(m_settings.format);
  if (!m_timer.Start(int(m_settings.IntervalMs()))) {
    c32SetDLLErrInfo(nullptr, kErrWindow, kErrorModule, kStillSource, 5, 0);
    ReportVideoError(m_owner, 0);
    return;
  }
  EnableIdle(false);
}

void CveImageCaptureDialog::StopRun() {
  m_timer.Stop();
  EnableIdle(true);
}

void CveImageCaptureDialog::Command(int id) {
  switch (id) {
    case kIdManual: m_settings.automatic = 0; break;
    case kIdAutomatic: m_settings.automatic = 1; break;
    case kIdCapture:
      // A click during a run takes an extra picture at once and leaves the timer going; the run is
      // then not started again below.
      if (m_timer.IsRunning() && !Snapshot()) {
        StopRun();
        ReportVideoError(m_owner, 0);
        break;
      }
      if (m_settings.automatic) {
        if (!m_timer.IsRunning()) StartRun();
      } else {
        // Rebuilt at each click, because the settings may have changed since the last one.
        m_stem = JoinStem(m_folder, m_settings.prefix);
        m_ext = CveCaptureImageSettings::GetExtension(m_settings.format);
        if (!Snapshot()) ReportVideoError(m_owner, 0);
      }
      break;
    case kIdStopRun: StopRun(); break;
    case kIdStillSettings:
      if (m_manager && !m_timer.IsRunning()) ShowSettingsMenu();
      break;
    case kIdStillMenuSettings:
      if (!m_manager) break;
      // Changes m_settings in place, so the format id and the interval label are brought up to
      // date afterwards.
      ShowImageFormatDialog(this, m_owner, *m_manager, m_settings);
      m_preview->Refresh();
      if (!TakeFormatId()) {
        c32SetDLLErrInfo(nullptr, kErrNoImageFormat, kErrorModule, kStillSource, 6, 0);
        ReportVideoError(m_owner, 0);
      }
      UpdateInterval();
      break;
    case kIdStillMenuVideoFormat:
    case kIdStillMenuVideoSource:
      if (!m_manager) break;
      if (!(id == kIdStillMenuVideoFormat ? kvcShowDlgVideoFormat : kvcShowDlgVideoSource)(m_manager->GetHandle()))
        ReportVideoError(m_owner, 0);
      m_preview->Refresh();
      break;
    case kIdStillHelp: ShowVideoHelp(kHelpStill); break;
    case kIdRefresh:
      if (m_manager && !m_manager->SetPreviewMode()) ReportVideoError(m_owner, 0);
      m_preview->Refresh();
      break;
    case kIdCloseStill:
      // The timer stops first so that no tick asks for a frame while the device shuts down. A
      // failed stop is reported but does not keep the dialog open.
      StopRun();
      if (m_manager && !m_manager->Stop()) ReportVideoError(m_owner, 0);
      m_manager.reset();
      m_settings.Save(m_ini);
      SetCurrentCaptureDialog(nullptr);
      EndModal(wxID_OK);
      break;
    default: break;
  }
}

}  // namespace vmbvideo::ui
