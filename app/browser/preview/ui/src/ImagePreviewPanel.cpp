/*
 * Drives the embedded viewer and a separate player for the sound note. SetFile resolves the path,
 * looks for a note, decides whether the picture is editable and calls OpenView, which hands the
 * file over. The viewer reports back with INVIEW_MSG_DECODED, and then UpdateZoomControls reads
 * its state and sets the zoom controls. m_decode tracks the decodes handed over, and m_busy is
 * copied from it after each hand-over and each report. The note runs on its own timer, which
 * StopSound ends.
 */
#include "previewui/ImagePreviewPanel.h"

#include <cstring>

#include <wx/settings.h>

#include "Inview/Inview.h"
#include "platform/PathAlias.h"
#include "platform/Paths.h"
#include "platform/ui/Messages.h"
#include "preview/PanelRules.h"
#include "previewui/PreviewPane.h"
#include "previewui/WxMediaPlayback.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"
#include "viewer/ExifAudio.h"

using namespace preview;

namespace {
// Packs the colour with red in the lowest byte, as COLORREF wants: red 212, green 208, blue 200
// gives 0x00C8D0D4.
COLORREF ButtonFaceRef() {
  const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return static_cast<COLORREF>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
}
// 50 ms means about 20 polls a second while a note plays.
constexpr UINT_PTR kSoundTickMs = 50;
// Items whose picture cannot be turned or edited in place.
constexpr DWORD kNotEditableFlags = BI_FLAG_MULTI_FRAME | BI_FLAG_TYPE_MISMATCH;
}  // namespace

// Both callbacks look the service up when they run, so one set after the panel was made still
// works and an unset one is skipped.
CImagePreviewPanel::CImagePreviewPanel(CPreviewPane* pane)
    : CPreviewPanel(pane, kPanelImage, kBarImage),
      m_decode([] {
                 if (auto& f = PreviewPaneServices().pauseLoader) f();
               },
               [] {
                 if (auto& f = PreviewPaneServices().wakeLoader) f();
               }) {}

CImagePreviewPanel::~CImagePreviewPanel() {
  m_decode.Reset();
  StopSound();
  // The viewer is found by the information window's handle, so this has to run while m_info still
  // exists.
  if (m_info) DestroyEmbededView(m_info->GetSafeHwnd());
}

bool CImagePreviewPanel::Create() {
  // The base makes the bar and the information window, which everything below uses.
  if (!CPreviewPanel::Create()) return false;
  m_tempSound = viewer::ExifAudioTempPath();
  // Removes a sound file left at the temporary path, so that it is not there before the first
  // picture is shown.
  if (!m_tempSound.empty()) CVfsManager::Instance().DeleteFile(m_tempSound, FALSE);
  m_soundPath.clear();
  m_sound.SetFactory(WxPlaybackFactory(m_info, true));
  m_sound.SetTexts(PreviewText(res::Vmb_Res::text::DurationFormat, "%d:%02d:%02d"), PreviewText(res::Vmb_Res::text::FileTypeSuffix, " File"));
  Bar()->Slider()->SetRange(0, viewer::kZoomSliderMax);
  ClearView();
  return true;
}

// Does nothing when the toolbar lacks the button. Leaving out `checked` also releases a toggle
// button, so callers set a pressed state afterwards.
void CImagePreviewPanel::SetButton(UINT id, bool enabled, bool checked) {
  wxToolBar* tb = Bar()->ToolBar();
  if (!tb->FindById(static_cast<int>(id))) return;
  tb->EnableTool(static_cast<int>(id), enabled);
  if (tb->FindById(static_cast<int>(id))->CanBeToggled()) tb->ToggleTool(static_cast<int>(id), checked);
}

// Can be called repeatedly: each step checks first whether there is something to undo. The button
// is looked up because ShowLastTool may have taken it off the toolbar.
void CImagePreviewPanel::StopSound() {
  if (m_timer) {
    KillTimer(m_timer);
    m_timer = 0;
  }
  if (m_sound.IsOpen()) m_sound.Close();
  if (Bar() && Bar()->ToolBar()->FindById(cmd::kSoundNote)) Bar()->ToolBar()->ToggleTool(cmd::kSoundNote, false);
}

void CImagePreviewPanel::SetFile(const char* path) {
  if (m_sound.IsOpen()) StopSound();
  m_soundPath.clear();
  m_path = path ? path : "";
  m_info->SetInfo(path);
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  if (m_path.empty() || !vfs.GetRealPath(m_path, real, 1, TRUE, TRUE)) {
    ClearView();
    return;
  }
  SetButton(cmd::kImageProperties, true, false);
  const PreviewServices& s = PreviewPaneServices();
  auto exists = [&vfs](const std::string& p) { return vfs.GetFileAttributes(p) != INVALID_FILE_ATTRIBUTES; };
  m_soundPath = FindSoundNote(m_path, real, m_tempSound, s.associateSound && s.associateSound(), exists);
  // Released only after FindSoundNote, which is given the real path.
  vfs.ReleaseRealPath(m_path, FALSE, TRUE);

  wxToolBar* tb = Bar()->ToolBar();
  m_soundButtonShown = !m_soundPath.empty();
  Bar()->ShowLastTool(m_soundButtonShown);
  tb->EnableTool(cmd::kSoundNote, m_soundButtonShown);
  tb->ToggleTool(cmd::kSoundNote, false);
  if (m_soundPath.empty()) m_info->SetPlayer(nullptr);
  else m_info->SetPlayer(&m_sound);

  BROWSERITEM item{};
  const bool haveItem = s.focusItem && s.focusItem(&item);
  // Editing needs an item in focus of the image kind, a folder that is not read-only and neither
  // of the excluded flags; without an item the answer is no.
  m_editable = haveItem && !(s.folderReadOnly && s.folderReadOnly()) && item.nKind == BI_KIND_IMAGE &&
               !(item.dwFlags & kNotEditableFlags);
  // Only the disabling happens here. For an editable picture UpdateZoomControls sets these buttons
  // once the viewer can say whether it is writable.
  if (!m_editable) {
    for (UINT id : {cmd::kRotateLeft, cmd::kRotateRight, cmd::kFlip}) SetButton(id, false);
  }
  for (UINT id : {cmd::kAdjustImage, cmd::kRedEye}) SetButton(id, m_editable && s.editPicture);
  // The pane holds the real path while the file is shown; a document shows
  // its first page.
  std::string file = RealPath().empty() ? real : RealPath();
  std::string page;
  // When no page picture can be had, the document's own path goes to the viewer.
  if (haveItem && (item.dwFlags & BI_FLAG_DOCUMENT) && s.documentPage && s.documentPage(file, &page)) file = page;
  OpenView(file);
}

void CImagePreviewPanel::OpenView(const std::string& file) {
  INVIEWPARAM param{};
  param.hwndHost = m_info->GetSafeHwnd();
  // A path longer than the record's buffer (a 255-byte name) is read
  // through a short link to it rather than cut off.
  platform::CopyPathToBuffer(platform::ReadablePathAlias(file), param.szPath);
  param.crBack = ButtonFaceRef();
  param.bFitLarge = 1;
  param.bFitSmall = 0;
  param.nZoom = 1;
  param.nRotate = 0;
  param.bDispOption = 0;
  param.bGrayRepaint = 1;
  param.bDropKept = OptionWord();
  const int accepted = EmbeddedViewExt(&param);
  // Only the answer INVIEW_OPENED counts as accepted, and m_busy is refreshed at once because the
  // hand-over can change it.
  m_decode.HandedOver(accepted == INVIEW_OPENED);
  m_busy = m_decode.Busy() ? 1 : 0;
}

// Sends the viewer a record whose path stays empty, then puts the bar into its state without a
// picture. The decode tracker is not touched.
void CImagePreviewPanel::ClearView() {
  if (!m_info) return;
  INVIEWPARAM param{};
  param.hwndHost = m_info->GetSafeHwnd();
  param.crBack = ButtonFaceRef();
  param.bFitLarge = 1;
  param.nZoom = 1;
  param.bGrayRepaint = 1;
  param.bDropKept = OptionWord();
  EmbeddedViewExt(&param);
  Bar()->EnableImageButtons(false);
  Bar()->ToolBar()->ToggleTool(cmd::kSoundNote, false);
  Bar()->Slider()->SetValue(0);
  Bar()->Slider()->Disable();
  Bar()->Text()->Disable();
  Bar()->Text()->SetLabel("");
}

void CImagePreviewPanel::SetZoomText(double factor) {
  char text[32];
  // A factor of 0.333 gives "33%"; zero or less gives "0%".
  std::snprintf(text, sizeof text, "%.0f%%", factor > 0 ? factor * 100 : 0.0);
  Bar()->Text()->SetLabel(text);
}

// `setSlider` is false when the slider itself caused the change, so the thumb is not moved under
// the user's hand.
void CImagePreviewPanel::UpdateZoomControls(bool setSlider) {
  INVIEWSTATE state{};
  const int answer = InviewCommand(m_info->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&state), 0);
  wxSlider* slider = Bar()->Slider();
  wxStaticText* text = Bar()->Text();
  if (answer == 1 && state.bHasInfo) {
    // Relies on the ids from kZoomIn to kFitToWindow being consecutive. It also releases the fit
    // button, so the ToggleTool call below must come later.
    for (UINT id = cmd::kZoomIn; id <= cmd::kFitToWindow; ++id) SetButton(id, true);
    slider->Enable();
    text->Enable();
    if (m_editable)
      for (UINT id : {cmd::kRotateLeft, cmd::kRotateRight, cmd::kFlip}) SetButton(id, state.bWritable != 0);
    const viewer::PanelZoom z = viewer::PanelZoomOfState(state);
    if (z.factor <= 0) {
      text->SetLabel("0%");
      if (setSlider) slider->SetValue(0);
    } else {
      if (setSlider) slider->SetValue(viewer::SliderPositionOfZoom(z.zoom));
      SetZoomText(z.factor);
    }
    Bar()->ToolBar()->ToggleTool(cmd::kFitToWindow, state.bFit != 0);
    // At either end of the slider the matching button is greyed, which has to follow the loop that
    // enabled them all.
    SetButton(cmd::kZoomIn, slider->GetValue() < viewer::kZoomSliderMax, false);
    SetButton(cmd::kZoomOut, slider->GetValue() > 0, false);
    return;
  }
  for (UINT id = cmd::kZoomIn; id <= cmd::kFitToWindow; ++id) SetButton(id, false);
  slider->SetValue(0);
  slider->Disable();
  text->Disable();
  text->SetLabel(answer == 1 ? "100%" : "");
}

void CImagePreviewPanel::OnPanelSize() {
  if (!m_info) return;
  const wxSize size = m_info->GetClientSize();
  // The viewer is resized before its state is read, so the slider and text show the zoom that
  // holds at the new size.
  InviewCommand(m_info->GetSafeHwnd(), INVIEW_CMD_RESIZE, size.x, size.y);
  INVIEWSTATE state{};
  if (InviewCommand(m_info->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&state), 0) == 1 &&
      state.bHasInfo) {
    const viewer::PanelZoom z = viewer::PanelZoomOfState(state);
    Bar()->Slider()->SetValue(z.factor > 0 ? viewer::SliderPositionOfZoom(z.zoom) : 0);
    SetZoomText(z.factor);
  }
}

void CImagePreviewPanel::OnSlider(int position) {
  InviewCommand(m_info->GetSafeHwnd(), INVIEW_CMD_SETZOOM, viewer::ZoomOfSliderPosition(position), 0);
  UpdateZoomControls(false);
}

void CImagePreviewPanel::OnPanelShown(bool shown) {
  if (!shown) StopSound();
}

void CImagePreviewPanel::Reset() { m_decode.Reset(); }

// With `wait`, gives the decode up to 40 rounds of 25 ms, about a second plus message handling,
// and may return with it still pending. Without it, the decode is broken off and the tracker
// suspended, which Resume later relies on.
void CImagePreviewPanel::Stop(int wait) {
  if (m_decode.Pending() <= 0) return;
  if (wait) {
    // Let the viewer's decode thread end, handling this panel's messages.
    for (int i = 0; i < 40 && m_decode.Pending() > 0; ++i) {
      HANDLE thread = GetEmbededViewThreadHandle();
      if (!thread) break;
      // Handling messages here lets INVIEW_MSG_DECODED arrive, which updates the tracker.
      wxTheApp->Yield(true);
      wxMilliSleep(25);
    }
    return;
  }
  m_decode.Suspend();
  TerminateEmbededView();
}

void CImagePreviewPanel::Resume() {
  if (!m_decode.Resume()) return;
  // Passes a copy, because SetFile assigns m_path while still using its argument.
  SetFile(m_path.empty() ? nullptr : std::string(m_path).c_str());
}

void CImagePreviewPanel::OnRangeCommand(int id) { SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Works as a toggle: the first press opens and plays the note, later ones stop or restart the
// player that is already open.
void CImagePreviewPanel::PlaySoundNote() {
  if (m_soundPath.empty()) return;
  CVfsManager& vfs = CVfsManager::Instance();
  if (!m_sound.IsOpen()) {
    std::string real;
    const bool ok = vfs.GetRealPath(m_soundPath, real, 1, TRUE, TRUE) &&
                    m_sound.Open(real, m_info->GetSafeHwnd()) == 1;
    // A filled `real` shows that a path was obtained, so it is given back even when the player
    // could not open it.
    if (!real.empty()) vfs.ReleaseRealPath(m_soundPath, FALSE, FALSE);
    if (!ok) {
      SetButton(cmd::kSoundNote, false, false);
      return;
    }
  }
  if (m_sound.IsPlaying()) {
    if (m_timer) KillTimer(m_timer);
    m_timer = 0;
    Bar()->ToolBar()->ToggleTool(cmd::kSoundNote, false);
    m_sound.Stop();
  } else {
    m_sound.Play();
    m_timer = SetTimer(kSoundTimer, kSoundTickMs);
    Bar()->ToolBar()->ToggleTool(cmd::kSoundNote, true);
  }
}

void CImagePreviewPanel::EditPicture(UINT id) {
  const PreviewServices& s = PreviewPaneServices();
  if (!s.editPicture || m_path.empty()) return;
  BROWSERITEM item{};
  if (!s.focusItem || !s.focusItem(&item)) return;
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  // Returns before the busy bracket begins, so every beginBusy below meets its endBusy.
  if (!vfs.GetRealPath(m_path, real, 0, TRUE, TRUE)) return;
  if (s.beginBusy) s.beginBusy();
  const bool changed = s.editPicture(id, real, item);
  if (changed && s.refreshItem) s.refreshItem(item.szName);
  if (s.endBusy) s.endBusy();
  if (s.mainWnd) ::PostMessage(s.mainWnd, 1128, 1, 0);
  // The real path is held until the edit and the refresh are over.
  vfs.ReleaseRealPath(m_path, TRUE, TRUE);
}

void CImagePreviewPanel::OnCommand(UINT id) {
  if (!m_info) return;
  const HWND host = m_info->GetSafeHwnd();
  switch (id) {
    case cmd::kProperties:
    case cmd::kImageProperties: PostToMain(cmd::kFileProperties); break;
    case cmd::kZoomIn: InviewCommand(host, INVIEW_CMD_ZOOMIN, 0, 0); UpdateZoomControls(true); break;
    case cmd::kZoomOut: InviewCommand(host, INVIEW_CMD_ZOOMOUT, 0, 0); UpdateZoomControls(true); break;
    case cmd::kActualSize: InviewCommand(host, INVIEW_CMD_ACTUAL, 0, 0); UpdateZoomControls(true); break;
    case cmd::kFitToWindow: {
      INVIEWSTATE state{};
      InviewCommand(host, INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&state), 0);
      // The state starts zeroed, so if the viewer fills in nothing the button asks for fit.
      InviewCommand(host, state.bFit ? INVIEW_CMD_ACTUAL : INVIEW_CMD_FIT, 0, 0);
      UpdateZoomControls(true);
      break;
    }
    // Turning is left to the main window, under command ids of its own.
    case cmd::kRotateLeft: PostToMain(cmd::kRotateLeftFrame); break;
    case cmd::kRotateRight: PostToMain(cmd::kRotateRightFrame); break;
    case cmd::kFlip: PostToMain(cmd::kFlipFrame); break;
    case cmd::kSoundNote: PlaySoundNote(); break;
    case cmd::kAdjustImage:
    case cmd::kRedEye: EditPicture(id); break;
    case kPlayEndControl:
      m_sound.GoToEnd();
      m_sound.OnPlayEnd();
      break;
    default: break;
  }
}

LRESULT CImagePreviewPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case INVIEW_MSG_DECODED:
      // The tracker must count the decode as ended before Busy is read.
      m_decode.Decoded();
      m_busy = m_decode.Busy() ? 1 : 0;
      UpdateZoomControls(true);
      return 0;
    // As a message this carries a slider position in wParam, not a zoom; OnSlider converts it.
    case INVIEW_CMD_SETZOOM: OnSlider(static_cast<int>(wParam)); return 0;
    case WM_TIMER:
      if (wParam == kSoundTimer) {
        if (!m_sound.IsStopped() && m_sound.IsOpen()) m_sound.Poll();
        // Checked again because Poll may have found the end of the note; then the timer ends and
        // the button is released.
        if (!m_sound.IsOpen() || m_sound.IsStopped()) {
          KillTimer(kSoundTimer);
          m_timer = 0;
          Bar()->ToolBar()->ToggleTool(cmd::kSoundNote, false);
        }
      }
      return 0;
    case WM_DESTROY:
      StopSound();
      TerminateEmbededView();
      return 0;
    default: return CPreviewPanel::WindowProc(msg, wParam, lParam);
  }
}
