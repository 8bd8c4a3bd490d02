/*
 * Runs one dialog that both records video and trims it. In capture mode m_manager uses the preview
 * window, and a finished recording is named by m_tempFile; in trim mode m_player uses that window,
 * and the slider, marks and saves work on m_file. Record passes from the first to the second by
 * stopping the manager before the player opens. Tools and buttons go through Command, which puts
 * off a close during recording until the recording has ended. An m_file equal to m_tempFile marks
 * a recording that exists only as a temporary file.
 */
#include "VideoDialog.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "CaptureOptionsDialog.h"
#include "FrontEnd.h"
#include "PreviewPlayer.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ResourceUi.h"
#include "platform/TemporaryName.h"
#include "platform/ui/MessageBox.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/FrontEndRules.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vmbvideo/VideoSettings.h"
#include "platform/AtomicFile.h"

namespace vmbvideo::ui {

namespace {

// Added to a command number this gives the number of its tool tip text: kIdPlay, 724, uses text
// 32787.
constexpr int kToolTipBase = 32063;
// A zero stands for a separator.
constexpr int kToolCommands[] = {kIdPlay,     kIdPlaySelection, kIdStop,    0,         kIdPrevMark, kIdPrevFrame,
                                 kIdNextFrame, kIdNextMark,     0,          kIdMarkIn, kIdMarkOut};
// The tool bar's picture strip: one 16x16 cell per button, in the buttons'
// order (capture mode, record, then play to mark-out); the stop recording
// picture follows them.
constexpr unsigned kToolBitmap = 21001;
constexpr int kToolCell = 16;
constexpr int kStopRecordImage = 11;

int ToolImage(int id) {
  if (id == kIdCaptureMode) return 0;
  if (id == kIdRecord) return 1;
  if (id == kIdStopRecord) return kStopRecordImage;
  // Play, 724, is cell 2 and mark-out, 732, is cell 10, which relies on the command numbers
  // staying consecutive. Other commands have no picture and give -1.
  return id >= kIdPlay && id <= kIdMarkOut ? id - kIdPlay + 2 : -1;
}

wxBitmap ToolPicture(const wxBitmap& strip, int id) {
  const int image = ToolImage(id);
  // A missing or too small strip gives a blank cell, so the tool is still added. The stop
  // recording picture, cell 11, needs a strip at least 192 pixels wide.
  if (!strip.IsOk() || image < 0 || (image + 1) * kToolCell > strip.GetWidth() || strip.GetHeight() < kToolCell)
    return wxBitmap(kToolCell, kToolCell);
  return strip.GetSubBitmap(wxRect(image * kToolCell, 0, kToolCell, kToolCell));
}

wxString ToolTip(int id) { return wxString::FromUTF8(Text(kToolTipBase + id)); }

constexpr unsigned kTextLabels[] = {32818, 32819, 32820, 32821};

// Copies `from` over `to` through a temporary file beside `to`, so that a
// failed copy leaves `to` as it was; a link at `to` is followed and the file
// it names keeps its mode.
bool CopyOver(const std::string& from, const std::string& to) {
  const std::string temporary = platform::TemporaryPathBeside(to);
  std::error_code ec;
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) platform::RenameKeepingMode(temporary, to, ec);
  if (ec) std::filesystem::remove(temporary, ec);
  return !ec;
}

}  // namespace

// Only builds the controls; RunCaptureMode or RunTrimMode then chooses the mode. The sound check
// box and the settings button are created for trimming too, but hidden, because EnterTrimMode uses
// the check box without testing for it.
CveVideoDialog::CveVideoDialog(wxWindow* parent, HWND owner, bool capture)
    : wxDialog(parent, 21001, Text(res::VMBVIDEO_Res::text::CaptureVideo), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_owner(owner),
      m_captureExport(capture) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_toolbar = new wxToolBar(this, 741, wxDefaultPosition, wxDefaultSize,
                            wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
  m_toolStrip = platform::LoadResourceBitmap(ResourceInstance(), kToolBitmap);
  m_toolbar->SetToolBitmapSize(wxSize(kToolCell, kToolCell));
  if (capture) {
    for (int id : {kIdCaptureMode, kIdRecord}) m_toolbar->AddTool(id, ToolTip(id), ToolPicture(m_toolStrip, id), ToolTip(id));
    m_toolbar->AddSeparator();
  }
  for (int id : kToolCommands) {
    if (!id) {
      m_toolbar->AddSeparator();
      continue;
    }
    m_toolbar->AddTool(id, ToolTip(id), ToolPicture(m_toolStrip, id), ToolTip(id));
  }
  m_toolbar->Realize();
  sizer->Add(m_toolbar, 0, wxEXPAND);
  m_preview = new wxWindow(this, kIdPreview, wxDefaultPosition, wxSize(400, 300));
  m_preview->SetBackgroundColour(*wxBLACK);
  // The capture manager takes a window handle instead of a wxWindow, and this target supplies one
  // for the preview.
  m_previewTarget = std::make_unique<platform::ui::MessageTarget>();
  m_previewTarget->AttachWindow(m_preview);
  sizer->Add(m_preview, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
  m_slider = new wxSlider(this, kIdSlider, 0, 0, 1, wxDefaultPosition, wxSize(400, -1));
  sizer->Add(m_slider, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
  auto* grid = new wxFlexGridSizer(2, 4, 4, 8);
  for (int i = 0; i < 4; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(Text(kTextLabels[i]))));
    // The texts get the numbers 601 to 604 in turn: selection, size, mark-in and mark-out.
    // UpdateTexts fills them by the same index.
    m_texts[i] = new wxStaticText(this, kIdSelection + i, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::EmptyTimeCode)));
    grid->Add(m_texts[i]);
  }
  sizer->Add(grid, 0, wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_recordSound = new wxCheckBox(this, kIdRecordSound, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::RecordSound)));
  m_recordSound->Show(capture);
  buttons->Add(m_recordSound, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
  m_settings = new wxButton(this, kIdSettings, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Settings)));
  m_settings->Show(capture);
  buttons->Add(m_settings, 0, wxRIGHT, 6);
  m_save = new wxButton(this, kIdSave, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Save)));
  m_saveAs = new wxButton(this, kIdSaveAs, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::SaveAs)));
  buttons->Add(m_save, 0, wxRIGHT, 6);
  buttons->Add(m_saveAs, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdClose, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::Close))));
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
  SetSizerAndFit(sizer);
  // Escape acts as the Close button, so it passes through Command and its check for a running
  // recording.
  SetEscapeId(kIdClose);

  BindHelpKey(this, [this] { ShowVideoHelp(m_captureMode ? kHelpCapture : kHelpTrim); });
  Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { Command(e.GetId()); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  // Moving the slider seeks, and Seek stops any playing.
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
    if (m_player && m_player->IsOpen()) m_player->Seek(uint32_t(m_slider->GetValue()));
  });
}

// The dialog is unregistered first so that it is no longer the current capture dialog while it is
// torn down. The player lets go of the temporary file before that file is deleted.
CveVideoDialog::~CveVideoDialog() {
  if (GetCurrentCaptureDialog() == this) SetCurrentCaptureDialog(nullptr);
  m_player.reset();
  if (m_manager) m_manager->Stop();
  DeleteTempFile();
}

int CveVideoDialog::RunCaptureMode(const std::string& folder) {
  m_defaultFolder = folder;
  m_stayOpen = true;
  SetCurrentCaptureDialog(nullptr);
  // The dialog is registered as the current capture dialog only once capture mode has started; a
  // failed start returns -1 without showing it.
  if (!EnterCaptureMode()) {
    ReportVideoError(m_owner, 0);
    return -1;
  }
  SetCurrentCaptureDialog(this);
  CentreOnParent();
  return ShowModal();
}

void CveVideoDialog::DeleteTempFile() {
  if (m_tempFile.empty()) return;
  std::error_code ec;
  std::filesystem::remove(m_tempFile, ec);
  // m_file is cleared with it, so it does not go on naming a recording that was thrown away.
  if (m_file == m_tempFile) m_file.clear();
  m_tempFile.clear();
}

// The player goes first, since it holds a window inside the preview and may have the temporary
// file open, which is deleted further down. On failure m_manager is empty while m_captureMode
// stays set; both callers then report the error and end the dialog or do not show it.
bool CveVideoDialog::EnterCaptureMode() {
  wxBusyCursor wait;
  m_player.reset();
  m_captureMode = true;
  SetTitle(wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::CaptureVideo)));
  m_save->Hide();
  m_saveAs->Enable(false);
  m_recordSound->Show();
  m_settings->Show();
  m_settings->Enable(true);
  m_slider->SetRange(0, 1);
  m_slider->SetValue(0);
  m_slider->Enable(false);
  // The playing and marking tools have consecutive numbers, so one loop reaches them all; they
  // have no meaning without a player.
  for (int id = kIdPlay; id <= kIdMarkOut; ++id) m_toolbar->EnableTool(id, false);
  SetRecordButton(false);
  for (wxStaticText* text : m_texts) text->SetLabel(wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::EmptyTimeCode)));
  // Going back to capture mode discards a recording that was not saved elsewhere.
  DeleteTempFile();
  m_file.clear();
  m_manager = std::make_unique<CveCaptureManager>();
  if (!m_manager->Start(m_previewTarget->GetSafeHwnd())) {
    m_manager.reset();
    return false;
  }
  const bool wave = SystemHasWaveInput() || GetCaptureHooks().hasWaveInput;
  m_recordSound->SetValue(m_manager->GetNeedAudio() != 0);
  // The box can be changed only when there is a wave input and the capture source does not bring
  // its own sound.
  m_recordSound->Enable(wave && !m_manager->HasOwnSound());
  // A missing live picture is only reported; capture mode is entered all the same.
  if (!m_manager->SetPreviewMode()) AskBox(m_owner, 32771, MB_OK);
  m_preview->Refresh();
  m_toolbar->EnableTool(kIdRecord, true);
  m_toolbar->EnableTool(kIdCaptureMode, true);
  Layout();
  return true;
}

void CveVideoDialog::SetRecordButton(bool recording) {
  const int from = recording ? kIdRecord : kIdStopRecord, to = recording ? kIdStopRecord : kIdRecord;
  const int position = m_toolbar->GetToolPos(from);
  // The button to be replaced is absent when the wanted one is already there, or when the dialog
  // was built without capture buttons. There is nothing to change in either case.
  if (position == wxNOT_FOUND) return;
  // The one button changes its command and picture in place.
  m_toolbar->DeleteTool(from);
  m_toolbar->InsertTool(size_t(position), to, ToolTip(to), ToolPicture(m_toolStrip, to), wxNullBitmap, wxITEM_NORMAL,
                        ToolTip(to));
  // wxToolBar needs Realize again after tools are inserted.
  m_toolbar->Realize();
}

void CveVideoDialog::OnCaptureStarted() {
  // The stop button appears only when the capture has really started; until then Record has left
  // the record button disabled.
  SetRecordButton(true);
  m_toolbar->EnableTool(kIdStopRecord, true);
}

void CveVideoDialog::OnCaptureElapsed(DWORD elapsedMs) {
  // While recording, the selection's text serves as the clock: 65500 ms is shown as 65.5 seconds
  // in time code form.
  m_texts[0]->SetLabel(wxString::FromUTF8(FormatTimeCode(elapsedMs / 1000.0)));
  // A stop asked for before the recording could take it is asked again.
  if (m_stopWanted) CveCaptureManager::RequestStop();
}

void CveVideoDialog::OnCloseRequest() {
  // The close is queued and runs from the event loop after the caller has returned, since
  // CloseDialog destroys the manager.
  if (m_captureMode) CallAfter([this] { Command(kIdClose); });
}

// CaptureVideo returns only when the recording is over, and commands and capture callbacks can
// arrive in the meantime. The buttons and flags are therefore set before it and sorted out after
// it.
void CveVideoDialog::Record() {
  m_toolbar->EnableTool(kIdRecord, false);
  m_toolbar->EnableTool(kIdCaptureMode, false);
  SetCurrentCaptureDialog(this);
  // A stop request left from an earlier recording would otherwise end this one at its first
  // elapsed-time call.
  m_stopWanted = false;
  m_manager->SetNeedAudio(m_recordSound->GetValue());
  m_recordSound->Enable(false);
  const BOOL ok = m_manager->CaptureVideo();
  SetRecordButton(false);
  m_toolbar->EnableTool(kIdRecord, false);
  SetCurrentCaptureDialog(nullptr);
  // The file name is taken before the close check so that CloseDialog finds the recording and
  // deletes it.
  if (ok) m_tempFile = m_manager->GetCaptureFile();
  if (m_closeWanted) {
    // The dialog was closed while it recorded: the recording has stopped.
    CloseDialog();
    return;
  }
  if (ok) {
    m_file = m_tempFile;
    // The manager must give up the preview before the player puts its own window there. A failed
    // stop is reported, but the recording is still opened.
    if (!m_manager->Stop()) ReportVideoError(m_owner, 0);
    m_manager.reset();
    m_captureMode = false;
    if (EnterTrimMode()) {
      // EnterTrimMode has put the file's name in the title; for a recording that would be the
      // temporary name, so it is replaced.
      SetTitle(wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::ReviewRecording)));
      m_toolbar->EnableTool(kIdRecord, false);
      m_toolbar->EnableTool(kIdCaptureMode, true);
      SetCurrentCaptureDialog(this);
      return;
    }
  }
  // Reached when the capture failed or its file could not be opened. The remains are cleared away
  // and capture mode is started afresh.
  ReportVideoError(m_owner, 0);
  DeleteTempFile();
  if (m_manager) m_manager->Stop();
  m_manager.reset();
  // Command ignores a change to capture mode while this flag is set, so it is cleared to force a
  // restart.
  m_captureMode = false;
  Command(kIdCaptureMode);
}

void CveVideoDialog::ShowSettingsMenu() {
  wxMenu menu;
  menu.Append(kIdMenuOptions, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::CaptureOptions2)));
  menu.Append(kIdMenuAudio, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::SoundQuality)));
  menu.Append(kIdMenuVideoFormat, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::VideoFormat)));
  menu.Append(kIdMenuCompression, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::VideoCompression)));
  menu.Append(kIdMenuVideoSource, wxString::FromUTF8(Text(res::VMBVIDEO_Res::text::VideoSource)));
  const DWORD caps = m_manager->GetCapability();
  // An entry is greyed when the capture driver does not report the matching dialog.
  menu.Enable(kIdMenuVideoFormat, (caps & KVC_CAP_FORMAT_DLG) != 0);
  menu.Enable(kIdMenuCompression, (caps & KVC_CAP_COMPRESS_DLG) != 0);
  menu.Enable(kIdMenuVideoSource, (caps & KVC_CAP_SOURCE_DLG) != 0);
  // Bound to the menu itself, because a menu choice has the same event type as a tool and would
  // otherwise reach Command, which does not handle these numbers.
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { MenuCommand(e.GetId()); });
  // PopupMenu returns once the menu is dismissed, so the menu can live on the stack.
  PopupMenu(&menu);
}

void CveVideoDialog::MenuCommand(int id) {
  if (!m_manager) return;
  const DWORD handle = m_manager->GetHandle();
  BOOL ok = TRUE;
  switch (id) {
    case kIdMenuOptions: {
      ShowCaptureOptions(this, m_owner, *m_manager);
      m_preview->Refresh();
      // After the options dialog the box is set again from the presence of a wave input, which
      // replaces the user's earlier choice. A source with its own sound leaves it alone.
      if (!m_manager->HasOwnSound()) {
        const bool wave = SystemHasWaveInput() || GetCaptureHooks().hasWaveInput;
        m_recordSound->Enable(wave);
        m_recordSound->SetValue(wave);
      }
      return;
    }
    case kIdMenuAudio:
      // The driver's own sound dialog is preferred; without one the manager shows its dialog
      // instead.
      ok = (m_manager->GetCapability() & KVC_CAP_AUDIO_DLG) ? kvcShowDlgAudioFormat(handle)
                                                            : m_manager->ShowAudioDialog(m_previewTarget->GetSafeHwnd());
      break;
    case kIdMenuVideoFormat: ok = kvcShowDlgVideoFormat(handle); break;
    case kIdMenuCompression: ok = kvcShowDlgVideoCompress(handle); break;
    case kIdMenuVideoSource: ok = kvcShowDlgVideoSource(handle); break;
    default: return;
  }
  if (!ok) ReportVideoError(m_owner, 0);
  m_preview->Refresh();
}

// Player and manager are released before the temporary file is deleted, as either may still be
// using it. A recording not saved by now is lost.
void CveVideoDialog::CloseDialog() {
  m_player.reset();
  if (m_manager) {
    if (!m_manager->Stop()) ReportVideoError(m_owner, 0);
    m_manager.reset();
  }
  DeleteTempFile();
  SetCurrentCaptureDialog(nullptr);
  EndModal(wxID_OK);
}

int CveVideoDialog::RunTrimMode(const std::string& path) {
  m_file = path;
  m_stayOpen = false;
  if (!EnterTrimMode()) {
    ReportVideoError(m_owner, 0);
    return 0;
  }
  CentreOnParent();
  const int result = ShowModal();
  // CloseDialog ends with wxID_OK, which is not zero, so after a normal close m_savedInPlace
  // decides the result.
  return m_savedInPlace && result != 0 ? 1 : 0;
}

bool CveVideoDialog::EnterTrimMode() {
  SetTitle(wxString::FromUTF8(TextFormat(32772, std::filesystem::path(m_file).filename().string().c_str())));
  m_save->Show();
  m_recordSound->Hide();
  if (m_settings) m_settings->Hide();
  m_slider->Enable(true);
  for (int id = kIdPlay; id <= kIdMarkOut; ++id) m_toolbar->EnableTool(id, true);
  m_player = std::make_unique<CvePreviewPlayer>();
  if (!m_player->Open(m_file, m_preview)) {
    m_player.reset();
    // A reportable error already left by the failed open is kept, as it says more than the general
    // one set here.
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 1, 0);
    return false;
  }
  // The slider follows the playing. SetValue sends no slider event, so this does not come back as
  // a Seek that would stop it.
  m_player->SetOnTick([this] { m_slider->SetValue(int(m_player->GetPosition())); });
  m_save->Enable(true);
  m_saveAs->Enable(true);
  UpdateSlider();
  UpdateTexts();
  Layout();
  return true;
}

void CveVideoDialog::UpdateSlider() {
  const int count = int(m_player->FrameCount());
  // The last frame is count - 1, so 100 frames give 0 to 99. A single frame gets 0 to 1, as the
  // range must not be empty.
  m_slider->SetRange(0, std::max(1, count - 1));
  m_slider->SetLineSize(1);
  m_slider->SetPageSize(1);
  m_slider->SetValue(int(m_player->GetPosition()));
}

void CveVideoDialog::UpdateTexts() {
  if (!m_player) return;
  const CPreviewMarks& marks = m_player->Marks();
  const double fps = m_player->FramesPerSecond();
  // Both marks belong to the selection: in 10 and out 34 make 25 frames, one second at 25 fps. A
  // mark-out before the mark-in counts as nothing selected.
  const uint32_t selected = marks.MarkOut() >= marks.MarkIn() ? marks.MarkOut() - marks.MarkIn() + 1 : 0;
  m_texts[0]->SetLabel(wxString::FromUTF8(FormatTimeCode(selected / fps)));
  const uint64_t size = marks.AllSelected() || marks.Count() == 0
                            ? m_player->FileSize()
                            : m_player->FileSize() * selected / marks.Count();
  m_texts[1]->SetLabel(wxString::FromUTF8(FormatByteSize(size, Text(res::VMBVIDEO_Res::text::Bytes), Text(res::VMBVIDEO_Res::text::KB), Text(res::VMBVIDEO_Res::text::MB))));
  m_texts[2]->SetLabel(wxString::FromUTF8(FormatTimeCode(marks.MarkIn() / fps)));
  m_texts[3]->SetLabel(wxString::FromUTF8(FormatTimeCode(marks.MarkOut() / fps)));
  Layout();
}

// Commands that work without a player are handled first; those after the player check need an open
// video. Closing and entering capture mode destroy the player, so callers must not use it
// afterwards.
void CveVideoDialog::Command(int id) {
  CvePreviewPlayer* player = m_player.get();
  if (id == kIdClose) {
    if (IsRecording()) {
      // Closing while recording stops the recording first; the dialog
      // closes once it has stopped.
      m_closeWanted = m_stopWanted = true;
      CveCaptureManager::RequestStop();
      return;
    }
    CloseDialog();
    return;
  }
  if (id == kIdSettings) {
    if (m_manager && !IsRecording()) ShowSettingsMenu();
    return;
  }
  if (id == kIdRecordSound) {
    if (m_manager) m_manager->SetNeedAudio(m_recordSound->GetValue());
    return;
  }
  if (id == kIdCaptureMode) {
    if (!m_captureMode) {
      if (!EnterCaptureMode()) {
        ReportVideoError(m_owner, 0);
        EndModal(-1);
      }
      SetCurrentCaptureDialog(this);
    }
    return;
  }
  if (id == kIdRecord) {
    if (m_manager && !IsRecording()) Record();
    return;
  }
  if (id == kIdStopRecord) {
    // The flag outlasts this one request, so OnCaptureElapsed can repeat it.
    m_stopWanted = true;
    CveCaptureManager::RequestStop();
    return;
  }
  if (!player) return;
  // The slider gives the position for stepping and marking; during playing the tick keeps it level
  // with the player.
  const uint32_t position = uint32_t(m_slider->GetValue());
  switch (id) {
    case kIdPlay: player->Play(); break;
    case kIdPlaySelection: player->PlaySelection(); break;
    case kIdStop: player->Stop(); break;
    case kIdPrevMark: m_slider->SetValue(int(player->PrevMark(position))); break;
    case kIdPrevFrame:
      // StepBack and StepForward do nothing while playing, so the playing is stopped first.
      player->Stop();
      player->StepBack(position, 1);
      if (position > 0) m_slider->SetValue(int(position - 1));
      break;
    case kIdNextFrame:
      player->Stop();
      player->StepForward(position, 1);
      if (position < player->FrameCount()) m_slider->SetValue(int(position + 1));
      break;
    case kIdNextMark: m_slider->SetValue(int(player->NextMark(position))); break;
    case kIdMarkIn:
      player->Stop();
      player->SetMarkIn(position);
      UpdateTexts();
      break;
    case kIdMarkOut:
      player->Stop();
      player->SetMarkOut(position);
      UpdateTexts();
      break;
    case kIdSave: Save(); break;
    case kIdSaveAs: SaveAs(); break;
    default: break;
  }
}

void CveVideoDialog::SaveAs() {
  // A whole file is only copied, so the codec matters just when a part is to be saved.
  if (!m_player->Marks().AllSelected() && !CheckCodecPresent(m_owner, m_file)) return;
  m_player->Stop();
  const std::string format = m_player->GetFormatName();
  if (format.empty()) {
    c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 2, 0);
    ReportVideoError(m_owner, 0);
    return;
  }
  const std::string ext = PathExtension(m_file);
  const std::string ini = GetVideoIniPath();
  std::string name = m_file;
  // A recording is offered a numbered name in the default folder, while an existing file is
  // offered its own name.
  if (!m_tempFile.empty() && m_file == m_tempFile)
    name = TextFormat(32807, platform::AddTrailingSeparator(m_defaultFolder).c_str(), ReadSaveAsIndex(ini), ext.c_str());
  std::string chosen;
  for (;;) {
    chosen = AskSaveName(m_owner, format, ext, name, true);
    if (chosen.empty()) return;
    // The temporary file cannot be the target, because it is deleted when the dialog closes or
    // returns to capture mode.
    if (m_tempFile.empty() || !platform::EqualsNoCase(chosen, m_tempFile)) break;
    AskBox(m_owner, 32800, MB_OK);
  }
  // The number moves on only when a recording goes into the suggested folder, whatever name was
  // typed there.
  if (!m_tempFile.empty() && m_file == m_tempFile &&
      std::filesystem::path(chosen).parent_path() == std::filesystem::path(name).parent_path())
    WriteSaveAsIndex(ini, ReadSaveAsIndex(ini) + 1);
  if (m_player->Marks().AllSelected()) {
    // With everything selected, choosing the file itself leaves nothing to write.
    if (chosen != m_file) {
      wxBusyCursor wait;
      if (!CopyOver(m_file, chosen)) {
        c32SetDLLErrInfo(chosen.c_str(), kErrCopy, kErrorModule, 16313, 3, 0);
        ReportVideoError(m_owner, 0);
        return;
      }
    }
    if (!m_stayOpen) Command(kIdClose);
    return;
  }
  SaveRange(chosen);
}

void CveVideoDialog::Save() {
  // A recording has no lasting place yet, so saving it means asking for a name.
  if (!m_tempFile.empty() && m_file == m_tempFile) {
    SaveAs();
    return;
  }
  m_player->Stop();
  // With nothing cut off there is nothing to write, and the question only settles whether to
  // close.
  if (m_player->Marks().AllSelected()) {
    if (AskBox(m_owner, 32775, MB_YESNO | MB_ICONQUESTION) == IDYES) Command(kIdClose);
    return;
  }
  SaveRange(m_file);
}

void CveVideoDialog::SaveRange(const std::string& target) {
  // Marks and position are read now because closing the player resets them.
  const uint32_t in = m_player->Marks().MarkIn(), out = m_player->Marks().MarkOut();
  // Equal marks select a single frame, which has to be confirmed.
  if (in == out && AskBox(m_owner, 32774, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  const uint32_t position = uint32_t(m_slider->GetValue());
  // The file is free while it is written (it may be the target itself).
  m_player->Close();
  const int result = RunInWaitDialog(this, {}, {}, [&](const SaveProgress& progress) {
    return TrimSave(m_file, target, in, out, progress);
  });
  if (result == kSaveFailed) ReportVideoError(m_owner, 0);
  if (result == kSaveDone) {
    // RunTrimMode reports this to its caller as a result of 1.
    if (target == m_file) m_savedInPlace = true;
    if (!m_stayOpen) {
      // Closing destroys m_player, so nothing below may run after it.
      Command(kIdClose);
      return;
    }
  }
  // A failed or unfinished save, and a dialog that stays open, come back to the source file with
  // the same marks and position.
  if (!ReopenPlayer(in, out)) return;
  m_player->Seek(std::min(position, m_player->FrameCount()));
  m_slider->SetValue(int(m_player->GetPosition()));
}

// Opens m_file again in the existing player. On failure the dialog is closed and m_player is gone,
// so a caller that gets false must return at once.
bool CveVideoDialog::ReopenPlayer(uint32_t markIn, uint32_t markOut) {
  if (!m_player->Open(m_file, m_preview)) {
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 4, 0);
    ReportVideoError(m_owner, 0);
    Command(kIdClose);
    return false;
  }
  // Open resets the marks to the whole file, so they are restored after it and before the texts
  // are worked out from them.
  m_player->RestoreMarks(markIn, markOut);
  UpdateSlider();
  UpdateTexts();
  return true;
}

}  // namespace vmbvideo::ui
