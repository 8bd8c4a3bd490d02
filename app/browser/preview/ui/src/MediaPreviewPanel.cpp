/*
 * Plays sound and video files in the preview: one panel class drives a shared player, position
 * slider and button bar, and the audio panel derives from it. SetFile opens the real file and sets
 * the slider range, after which commands arriving in OnCommand start, pause, seek or stop the
 * player. While playing, a timer moves the slider and the time text until the player reports that
 * it has stopped. Create has to succeed before the other methods run, since they use the bar and
 * the information window, and the real path has to be set before SetFile.
 */
#include "previewui/MediaPreviewPanel.h"

#include "preview/PanelRules.h"
#include "previewui/PreviewPane.h"
#include "previewui/WxMediaPlayback.h"
#include "res/Vmb_Res.h"

using namespace preview;

namespace {
constexpr UINT kPositionTickMs = 50;
constexpr int kMinVideoArea = 10;
}  // namespace

// One loop setting shared by all panels of the process; the loop command writes the player's new
// state here.
bool& CVideoPreviewPanel::LoopDefault() {
  static bool loop = false;
  return loop;
}

CVideoPreviewPanel::CVideoPreviewPanel(CPreviewPane* pane, int kind) : CPreviewPanel(pane, kind, kBarMedia) {
  SetBackgroundStyle(wxBG_STYLE_ERASE);
}

CVideoPreviewPanel::~CVideoPreviewPanel() {
  if (m_timer) KillTimer(m_timer);
  m_player.Close();
}

// The base Create comes first, because the bar and the windows used below exist only after it.
bool CVideoPreviewPanel::Create() {
  if (!CPreviewPanel::Create()) return false;
  m_player.SetTexts(PreviewText(res::Vmb_Res::text::DurationFormat, "%d:%02d:%02d"), PreviewText(res::Vmb_Res::text::FileTypeSuffix, " File"));
  m_player.SetFactory(WxPlaybackFactory(PlayWindow(), Kind() == kPanelAudio));
  m_player.SetTypeNamer(ShellTypeName);
  m_player.SetRepaint([this] {
    if (PlayWindow()) PlayWindow()->Refresh();
  });
  Bar()->SetPlayer(&m_player);
  EnableControls(false);
  return true;
}

void CVideoPreviewPanel::KillPositionTimer() {
  if (m_timer) KillTimer(m_timer);
  m_timer = 0;
}

// Shows path but opens RealPath(), so an item without a real path is treated as not playable: the
// player is closed, the controls go grey and only the information text is set.
void CVideoPreviewPanel::SetFile(const char* path) {
  KillPositionTimer();
  auto* play = static_cast<platform::ui::MessageTarget*>(m_info);
  if (!path || !*path || RealPath().empty()) {
    m_player.Close();
    m_info->SetPlayer(nullptr);
    m_info->SetInfo(path && *path ? RealPath().c_str() : nullptr);
    EnableControls(false);
    Refresh();
    return;
  }
  // The information window's handle goes to the player; that window's OnCommand relays the
  // play-end command to this panel.
  if (m_player.Open(RealPath(), play->GetSafeHwnd()) == 1) {
    OpenedLoop();
    m_shown = path;
    // The player is attached before SetInfo, which reads the media details from it.
    m_info->SetPlayer(&m_player);
    LayoutVideo();
    m_info->SetInfo(RealPath().c_str());
    EnableControls(true);
    // The last position is one less than the range: 100 gives a slider of 0 to 99, while 0 or 1
    // still gives 0 to 1, so the slider is never without length.
    Bar()->Slider()->SetRange(0, std::max(1, m_player.Range() - 1));
    UpdatePosition(true);
    UpdateButtons();
  } else {
    m_info->SetPlayer(nullptr);
    m_info->SetInfo(RealPath().c_str());
    EnableControls(false);
    Refresh();
  }
}

void CVideoPreviewPanel::Suspend(int arg) {
  if (arg == 0) PostMessage(WM_COMMAND, cmd::kStop, 0);
}

// A running position timer means playback was already started, so a second call does nothing.
void CVideoPreviewPanel::Tenth() {
  if (m_player.IsOpen() && !m_timer) PostMessage(WM_COMMAND, cmd::kPlay, 0);
}

// Centres the fitted picture in the space above the bar. In an area of 400 by 300, a fit of 400 by
// 200 is placed at 0, 50. It runs after PanelLayout on each resize, replacing the full-area size
// the information window was given there.
void CVideoPreviewPanel::LayoutVideo() {
  if (!m_player.IsOpen() || Kind() != kPanelVideo) return;
  wxSize area = GetClientSize();
  const PreviewServices& s = PreviewPaneServices();
  if (!s.barShown || s.barShown()) area.y -= CPreviewBar::kHeight;
  area.x = std::max(area.x, kMinVideoArea);
  area.y = std::max(area.y, kMinVideoArea);
  int fit[2];
  m_player.FitSize(area.x, area.y, fit);
  m_info->SetSize(std::max(0, (area.x - fit[0]) / 2), std::max(0, (area.y - fit[1]) / 2), fit[0], fit[1]);
  m_player.Layout(fit[0], fit[1]);
}

void CVideoPreviewPanel::OnPanelSize() { LayoutVideo(); }

// Pass false while the user holds the slider, or the polled position would pull the thumb away.
// The label is set only when its text differs, since this runs on each 50 ms tick.
void CVideoPreviewPanel::UpdatePosition(bool setSlider) {
  const int pos = m_player.Poll();
  if (setSlider) Bar()->Slider()->SetValue(pos);
  const wxString text = wxString::FromUTF8(m_player.FormatTime(pos));
  if (Bar()->Text()->GetLabel() != text) Bar()->Text()->SetLabel(text);
}

void CVideoPreviewPanel::UpdateButtons() {
  const MediaButtons b = MediaButtonStates(m_player);
  wxToolBar* tb = Bar()->ToolBar();
  tb->ToggleTool(cmd::kPlay, b.playChecked);
  tb->ToggleTool(cmd::kPause, b.pauseChecked);
  tb->EnableTool(cmd::kPause, b.pauseEnabled);
  tb->ToggleTool(cmd::kStop, b.stopChecked);
  tb->ToggleTool(cmd::kLoop, b.loopChecked);
}

void CVideoPreviewPanel::EnableControls(bool on) {
  wxToolBar* tb = Bar()->ToolBar();
  // Relies on the ids from kPlay to kLoop being consecutive.
  for (UINT id = cmd::kPlay; id <= cmd::kLoop; ++id) tb->EnableTool(static_cast<int>(id), on);
  tb->EnableTool(cmd::kMediaProperties, true);
  Bar()->Slider()->Enable(on);
  Bar()->Text()->Enable(on);
  if (!on) Bar()->Text()->SetLabel("");
}

void CVideoPreviewPanel::SeekToSlider() {
  m_player.Seek(SliderSeekTarget(Bar()->Slider()->GetValue(), m_player.Range()));
  UpdatePosition(false);
}

// Pauses a playing file while the slider is held and remembers that in m_wasPlaying, so that the
// release can resume it.
void CVideoPreviewPanel::OnSliderPress() {
  if (!m_player.IsOpen()) return;
  m_wasPlaying = m_player.IsPlaying();
  if (m_wasPlaying) {
    KillPositionTimer();
    m_player.Pause();
    UpdatePosition(false);
  }
  // The seek waits until the slider has handled the same mouse press and has its new value.
  CallAfter([this] { SeekToSlider(); });
}

void CVideoPreviewPanel::OnSliderDrag() { SeekToSlider(); }

void CVideoPreviewPanel::OnSliderRelease() {
  SeekToSlider();
  if (m_wasPlaying) PostMessage(WM_COMMAND, cmd::kPlay, 0);
  m_wasPlaying = false;
}

void CVideoPreviewPanel::OnPanelShown(bool shown) {
  if (shown) return;
  KillPositionTimer();
  m_player.Close();
}

void CVideoPreviewPanel::OnCommand(UINT id) {
  switch (id) {
    case cmd::kPlay:
      // Playing again from the end starts at the beginning, if PlayRewindsFirst says so for the
      // current position and range.
      if (PlayRewindsFirst(m_player.Poll(), m_player.Range())) {
        m_player.Rewind();
        UpdateButtons();
      }
      m_player.Play();
      UpdateButtons();
      if (!m_timer) m_timer = SetTimer(kPositionTimer, kPositionTickMs);
      break;
    case cmd::kStop:
      KillPositionTimer();
      m_player.Stop();
      Bar()->Slider()->SetValue(0);
      Bar()->Text()->SetLabel(wxString::FromUTF8(m_player.FormatTime(0)));
      m_player.Rewind();
      UpdateButtons();
      break;
    case cmd::kPause:
      KillPositionTimer();
      m_player.Pause();
      UpdatePosition(true);
      UpdateButtons();
      break;
    case cmd::kToStart:
      m_player.Rewind();
      UpdatePosition(true);
      break;
    case cmd::kBack:
      m_player.StepBack();
      UpdatePosition(true);
      break;
    case cmd::kForward:
      m_player.StepForward();
      UpdatePosition(true);
      SeekToSlider();
      break;
    case cmd::kToEnd:
      m_player.GoToEnd();
      UpdatePosition(true);
      break;
    case cmd::kLoop:
      m_player.ToggleLoop();
      LoopDefault() = m_player.IsLooping();
      UpdatePosition(true);
      UpdateButtons();
      break;
    case cmd::kMediaProperties:
      KillPositionTimer();
      m_player.Pause();
      UpdatePosition(true);
      UpdateButtons();
      PostToMain(cmd::kFileProperties);
      break;
    // The end position is shown before OnPlayEnd gets its turn. The timer is left alone here; its
    // next tick ends it if the player has stopped.
    case kPlayEndControl:
      m_player.GoToEnd();
      UpdatePosition(true);
      m_player.OnPlayEnd();
      UpdateButtons();
      break;
    default: break;
  }
}

// The timer ends itself once the player is stopped or closed, and the buttons are then brought up
// to date.
LRESULT CVideoPreviewPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kPositionTimer) {
    if (!m_player.IsStopped() && m_player.IsOpen()) {
      UpdatePosition(true);
    } else {
      KillPositionTimer();
      UpdateButtons();
    }
    return 0;
  }
  return CPreviewPanel::WindowProc(msg, wParam, lParam);
}

CAudioPreviewPanel::CAudioPreviewPanel(CPreviewPane* pane) : CVideoPreviewPanel(pane, kPanelAudio) {}

bool CAudioPreviewPanel::Create() {
  // Made before the base Create, which passes PlayWindow() to the playback factory. The window
  // stays hidden, as sound has no picture.
  m_playWnd = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
  m_playWnd->Hide();
  return CVideoPreviewPanel::Create();
}

void CAudioPreviewPanel::SetFile(const char* path) {
  CVideoPreviewPanel::SetFile(path);
  // Sound uses the full range as the slider's end, replacing the range less one set by the base.
  if (m_player.IsOpen()) Bar()->Slider()->SetRange(0, std::max(1, m_player.Range()));
  // Sent rather than posted, so the position, time text and buttons are at their stopped state
  // when SetFile returns.
  SendMessage(WM_COMMAND, cmd::kStop, 0);
}

int CAudioPreviewPanel::OnUpdatePanelCommand(CCmdUI* ui) {
  if (ui->m_nID == cmd::kToggleBar) return CPreviewPanel::OnUpdatePanelCommand(ui);
  // EnableControls switches the player buttons together, so the play button's state answers for
  // the other commands too.
  ui->Enable(Bar()->ToolBar()->GetToolEnabled(cmd::kPlay));
  return 1;
}
