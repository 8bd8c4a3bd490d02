/*
 * Shows the current frame of the document, plays the range or the clips, and passes mark commands
 * to the editor. LoadDocument must succeed before positions and playback work. Buttons and keys
 * lead to Command, and position changes pass through SetPosition, which updates time code, slider
 * and picture. During play the clip's player draws on the video surface, a timer follows its
 * position and its notices arrive in WindowProc. m_playState is -1 when unloaded, 0 stopped, 1
 * playing and 2 paused; m_currentClip is 0 or more during clip play.
 */
#include "PreviewWnd.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include "ButtonEx.h"
#include "CutDialog.h"
#include "OptionPanel.h"
#include "SliderCtrl.h"
#include "TimeCodeCtrl.h"
#include "Skin.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "platform/ui/Dib.h"
#include "platform/ui/DibImage.h"

namespace klcutcf::ui {

namespace {

// About 15 position updates a second while playing.
constexpr int kPlayTimerMs = 67;
constexpr COLORREF kBlack = 0;

// Transport buttons: id, text, tip, elliptic, auto-repeat (ms).
// Face strips of the transport buttons: 30 x 28 cells and 42 x 28 cells,
// each with its mask.
constexpr unsigned kSmallFaces = 11201;
constexpr unsigned kSmallFaceMask = 11202;
constexpr unsigned kWideFaces = 11203;
constexpr unsigned kWideFaceMask = 11204;

struct ButtonDef {
  int id;
  unsigned text;
  unsigned tip;
  bool elliptic;
  int repeatMs;
  unsigned face;
  int column;
};
constexpr ButtonDef kButtons[] = {
    {kIdStepBack, 211, 104, false, 300, kSmallFaces, 0},   {kIdPrevMark, 206, 108, true, 300, kSmallFaces, 1},
    {kIdPrevFrame, 207, 109, true, 180, kSmallFaces, 2},   {kIdPlayRange, 204, 106, true, 0, kWideFaces, 0},
    {kIdStop, 205, 107, true, 0, kWideFaces, 1},           {kIdNextFrame, 208, 110, true, 180, kSmallFaces, 3},
    {kIdNextMark, 209, 111, true, 300, kSmallFaces, 4},    {kIdPlayClips, 210, 112, true, 0, kWideFaces, 2},
    {kIdStepForward, 212, 105, false, 300, kSmallFaces, 5},
};

}  // namespace

// ---------------------------------------------------------------- mark bar

CMarkBar::CMarkBar(wxWindow* parent, const CCutDocument& document)
    : wxWindow(parent, kIdMarkBar, wxDefaultPosition, wxSize(200, 14)), m_document(document), m_blink(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  // A waiting mark blinks.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    m_blinkLit = !m_blinkLit;
    Refresh();
  });
}

// Marks the frame of a waiting mark; a negative position removes the marker and stops the
// blinking.
void CMarkBar::SetPending(int position) {
  m_pending = position;
  // Starts lit, so a new marker shows in its bright colour at once instead of after the first
  // tick.
  m_blinkLit = true;
  if (position >= 0)
    m_blink.Start(500);
  else
    m_blink.Stop();
  Refresh();
}

int CMarkBar::XOf(int frame, int left, int width) const {
  const int low = m_document.RangeStart();
  const int span = m_document.RangeEnd() - low;
  // An empty range would divide by zero below, so everything falls on the left edge.
  if (span <= 0) return left;
  // The product is taken in 64 bits because width times frame can exceed an int in a long video.
  // With a range of 100 to 300, left 8 and width 200, frame 150 lands at 8 + 200 * 50 / 200 = 58.
  return left + static_cast<int>(static_cast<long long>(width) * (frame - low) / span);
}

void CMarkBar::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxColour(48, 48, 56)));
  dc.Clear();
  // The band lines up with the slider's track below it.
  const int left = 8;
  const int width = std::max(1, size.x - 16);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(90, 90, 100)));
  dc.DrawRectangle(left, 5, width, 4);
  const auto& marks = m_document.Marks().Marks();
  // Marks are read in pairs, start and end of a clip; a last mark without a partner is not drawn.
  for (size_t k = 0; k + 1 < marks.size(); k += 2) {
    const int x0 = XOf(marks[k], left, width);
    const int x1 = XOf(marks[k + 1], left, width);
    dc.SetBrush(wxBrush(wxColour(60, 200, 90)));
    // At least one pixel wide, so a clip shorter than a pixel stays visible.
    dc.DrawRectangle(x0, 3, std::max(1, x1 - x0), 8);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(x0, 1, 1, 12);
    dc.DrawRectangle(x1, 1, 1, 12);
  }
  if (m_pending >= 0) {
    const int x = XOf(m_pending, left, width);
    dc.SetBrush(wxBrush(m_blinkLit ? wxColour(255, 70, 70) : wxColour(150, 50, 50)));
    const wxPoint tri[] = {{x - 4, 0}, {x + 4, 0}, {x, 7}};
    dc.DrawPolygon(3, tri);
  }
}

// ---------------------------------------------------------------- preview

CuPreviewWnd::CuPreviewWnd(CCutDialog& dialog, CCutDocument& document, CMarkEditor& editor, const wxRect& rect)
    : wxPanel(&dialog, kIdPreview, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_dialog(dialog),
      m_document(document),
      m_editor(editor),
      m_timer(this) {
  // Lets this panel receive window messages in WindowProc, where the player's notices come in.
  AttachWindow(this);
  SetBackgroundColour(wxColour(32, 32, 40));
  UsePanelSkin(this, {{kBandTop, BandPlace::kTop},
                      {kBandTopRight, BandPlace::kTopRight},
                      {kBandRight, BandPlace::kRight}});
  // The video area: the dialog's video rectangle moved 5 left and 5 down.
  const int videoLeft = 9 + (kPreviewHeight - 18 - kVideoWidth) / 2 - 5;
  // The constants give left 9 + 11 - 5 = 15 and top 9 + 4 + 5 = 18; the integer division turns 9 /
  // 2 into 4.
  const int videoTop = 9 + (kPreviewHeight - kVideoHeight - 70 - 32 - 9) / 2 + 5;
  m_surface = new wxWindow(this, wxID_ANY, wxPoint(videoLeft, videoTop), wxSize(kVideoWidth, kVideoHeight),
                           wxCLIP_CHILDREN | wxCLIP_SIBLINGS);
  m_surface->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_surface->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_surface);
    PaintSurface(dc);
  });
  // The surface needs a window handle of its own that PlayFrom can hand to the player as the place
  // to draw.
  m_surfaceTarget = std::make_unique<platform::ui::MessageTarget>();
  m_surfaceTarget->AttachWindow(m_surface);

  const int sliderTop = videoTop + kVideoHeight + 10;
  const int sliderWidth = kVideoWidth - 92 + 2;
  m_markBar = new CMarkBar(this, document);
  m_markBar->SetSize(videoLeft - 2, sliderTop, sliderWidth, 14);
  m_dialog.SetTip(m_markBar, TrimText(101));
  m_slider = new CuSlider(this, kIdSlider, wxPoint(videoLeft - 2, sliderTop + 14), wxSize(sliderWidth, 24));
  m_dialog.SetTip(m_slider, TrimText(102));
  m_timeCode = new CTimeCodeCtrl(this, kIdTimeCode);
  m_timeCode->SetSize(videoLeft - 2 + sliderWidth + 4, sliderTop + 10, 100, 20);
  m_dialog.SetTip(m_timeCode, TrimText(103));

  // The transport row below the slider.
  int x = videoLeft - 2;
  const int y = sliderTop + 46;
  for (const ButtonDef& def : kButtons) {
    const bool toggle = def.id == kIdPlayRange || def.id == kIdPlayClips;
    const wxSize size(toggle || def.id == kIdStop ? 42 : 30, 28);
    auto* button = new CuButtonEx(this, def.id, TrimText(def.text), wxPoint(x, y), size, def.elliptic, toggle,
                                  def.repeatMs);
    // The column counts cells as wide as the button, so column 2 of the wide strip starts at 2 *
    // 42 = 84.
    button->SetFace(ButtonFace{def.face, def.column * size.x,
                               def.face == kWideFaces ? kWideFaceMask : kSmallFaceMask});
    if (def.id == kIdPlayRange) m_playRange = button;
    if (def.id == kIdPlayClips) m_playClips = button;
    // The two play toggles stay out of the list because UpdatePlayButtons decides their state from
    // the play state and the clips.
    if (!toggle) m_buttons.push_back(button);
    button->Bind(wxEVT_BUTTON, [this, id = def.id](wxCommandEvent&) { Command(id); });
    m_dialog.SetTip(button, TrimText(def.tip));
    x += size.x + 2;
  }
  m_slider->SetNotify([this](int part, int /*code*/, int value) {
    if (part != kSliderThumb) return;
    // Playback is paused before the thumb's position is taken, or the next timer tick would pull
    // the position back to the player's.
    if (m_playState == 1) {
      Pause();
      UpdatePlayButtons();
    }
    // Slider values count from 0, while positions count from m_start.
    SetPosition(std::min(m_start + value, m_end));
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    // The time code reports through button events too; the int of the event tells a changed value
    // from the Enter key.
    if (e.GetId() == kIdTimeCode && e.GetInt() == kTimeCodeChanged) {
      if (m_playState == 1) {
        Pause();
        UpdatePlayButtons();
      }
      SetPosition(m_timeCode->GetFrame());
      return;
    }
    if (e.GetId() == kIdTimeCode && e.GetInt() == kTimeCodeReturn) {
      // Enter in the time code hands the keys back to the preview.
      SetFocus();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
  EnableControls(false);
}

CuPreviewWnd::~CuPreviewWnd() {
  m_timer.Stop();
  Unload();
}

void CuPreviewWnd::LoadDocument() {
  CesVideoClip* clip = m_document.Clip();
  if (!clip) return;
  // Closes the earlier playback and reader first. When the source then proves invalid, the preview
  // stays in state -1 and ignores positions.
  Unload();
  if (clip->IsSourceInvalid(0)) return;
  m_start = m_document.RangeStart();
  m_end = m_document.RangeEnd();
  m_timeCode->SetTimeBase(m_document.TimeBase());
  m_timeCode->SetLimits(m_start, m_end);
  // Both ends belong to the range, so 100 to 349 makes 250 slider positions.
  m_slider->SetRange(m_end - m_start + 1, false);
  m_playState = 0;
  m_currentClip = -1;
  // The state and this flag must be set before the next two calls: UpdatePlayButtons and
  // SetPosition both treat the preview as unloaded without them.
  m_enabled = true;
  EnableControls(true);
  SetPosition(m_start);
}

void CuPreviewWnd::Unload() {
  m_timer.Stop();
  if (CesVideoClip* clip = m_document.Clip()) clip->ClosePlayback();
  CloseReader();
  m_playState = -1;
  m_currentClip = -1;
}

void CuPreviewWnd::CloseReader() {
  // The reader came from the clip's ReadBegin and goes back to it through ReadEnd. When the
  // document has no clip, the reset below just releases it.
  if (m_reader && m_document.Clip()) m_document.Clip()->ReadEnd(std::move(m_reader));
  m_reader.reset();
}

// Positions outside the range are ignored, not clamped, so callers that may overshoot clamp first.
// With show false the picture is not repainted, which playback uses because the player is drawing
// there.
void CuPreviewWnd::SetPosition(int n, bool show) {
  if (!m_enabled || m_playState < 0 || n < m_start || n > m_end) return;
  m_pos = n;
  m_timeCode->SetFrame(n);
  m_slider->SetPosClamped(n - m_start);
  if (show) m_surface->Refresh();
}

void CuPreviewWnd::PaintSurface(wxDC& dc) {
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  CesVideoClip* clip = m_document.Clip();
  if (m_playState < 0 || !clip) return;
  // The reader is opened by the first paint that needs it and kept for later ones. If opening
  // fails, the area stays black and the next paint tries again.
  if (!m_reader) {
    const COLORREF black = kBlack;
    m_reader = clip->ReadBegin(nullptr, &black);
    if (!m_reader) return;
  }
  // m_pos counts in the document's time base and has to be converted to a frame number of the
  // file.
  const BITMAPINFOHEADER* dib = clip->ReadFrame(*m_reader, m_document.ToFileFrame(m_pos));
  size_t length = 0;
  // A frame that cannot be read, or whose length cannot be determined, leaves the black
  // background.
  if (!dib || !platform::ui::PackedDibLength(reinterpret_cast<const uint8_t*>(dib), length)) return;
  platform::ui::DrawDib(dc, wxRect(m_surface->GetClientSize()),
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(dib), length));
}

void CuPreviewWnd::Command(int id, int position) {
  switch (id) {
    case kIdStepBack: StepBy(-1); break;
    case kIdStepForward: StepBy(1); break;
    case kIdPlayRange:
      m_currentClip = -1;
      PlayRange();
      break;
    case kIdStop:
      Stop(false);
      SetPosition(m_start);
      break;
    case kIdPrevMark:
      if (m_pos > m_start) JogTo(m_document.PrevMark(m_pos));
      break;
    case kIdNextMark:
      if (m_pos <= m_end) JogTo(m_document.NextMark(m_pos));
      break;
    case kIdPrevFrame: JogTo(std::max(m_start, m_pos - 1)); break;
    case kIdNextFrame: JogTo(std::min(m_end, m_pos + 1)); break;
    case kIdPlayClips: PlayClips(); break;
    case kIdAudio:
      m_audio = !m_audio;
      if (m_document.Clip()) m_document.Clip()->SetAudio(m_audio);
      break;
    case kIdMarkIn:
    case kIdMarkOut: {
      // Marks are not changed during clip play, which runs along the clips they define, nor
      // without a loaded video.
      if (IsPlayingClips() || m_playState < 0) return;
      // A negative position stands for the current frame. Cut-out mode uses the current frame even
      // when a position is given.
      const int p = position < 0 || m_editor.IsCutOutMode() ? m_pos : position;
      if (m_editor.IsCutOutMode())
        m_editor.CutOutRange(id == kIdMarkIn ? 1 : 2, p);
      else if (id == kIdMarkIn)
        m_editor.MarkIn(p);
      else
        m_editor.MarkOut(p);
      // A mark set at a given position shows in the time code, although m_pos itself does not
      // move.
      if (position >= 0) m_timeCode->SetFrame(p);
      m_dialog.OnMarksChanged();
      break;
    }
    default: break;
  }
  // A mark command can create the first clip or remove the last one, which changes whether clip
  // play is available.
  UpdatePlayButtons();
  m_surface->Refresh();
}

void CuPreviewWnd::JogTo(int n) {
  // A paused preview is stopped as well, so a jump ends in state 0 whichever way it began.
  if (m_playState == 1 || m_playState == 2) Stop(false);
  SetPosition(n);
}

void CuPreviewWnd::StepBy(int direction) {
  // The step is given in seconds and cut down to whole frames: 2 seconds at a rate of 25 are 50
  // frames, 1 second at 29.97 is 29.
  const int s = static_cast<int>((m_dialog.Options() ? m_dialog.Options()->GetStep() : 25) *
                                 m_document.TimeBaseRate());
  if (s <= 0) return;
  const bool playing = m_playState == 1;
  // Pause first brings m_pos up to the player's position, so the step counts from the frame really
  // reached. Play starts again below from where the step landed.
  if (playing) Pause();
  int target = m_pos + direction * s;
  if (m_currentClip >= 0 && m_document.Marks().GetClipCount() > 0) {
    // Clip play: the step runs along the clips and skips the gaps.
    int left = s;
    int clip = m_currentClip;
    int pos = m_pos;
    const int count = m_document.Marks().GetClipCount();
    while (left > 0) {
      if (direction < 0) {
        const int room = pos - m_document.GetMarkIn(clip);
        if (room >= left || clip == 0) {
          pos = std::max(m_document.GetMarkIn(clip), pos - left);
          break;
        }
        left -= room + 1;
        pos = m_document.GetMarkOut(--clip);
      } else {
        const int room = m_document.GetMarkOut(clip) - pos;
        if (room >= left || clip == count - 1) {
          pos = std::min(m_document.GetMarkOut(clip), pos + left);
          break;
        }
        left -= room + 1;
        pos = m_document.GetMarkIn(++clip);
      }
    }
    m_currentClip = clip;
    target = pos;
  }
  // SetPosition would drop a target beyond the range, so a step too long for what remains goes to
  // the first or last frame instead.
  SetPosition(std::clamp(target, m_start, m_end));
  if (playing) {
    if (m_currentClip >= 0)
      PlayFrom(m_pos, m_document.GetMarkIn(m_currentClip), m_document.GetMarkOut(m_currentClip));
    else
      PlayFrom(m_pos, m_start, m_end);
  }
}

void CuPreviewWnd::PlayFrom(int position, int first, int last) {
  CesVideoClip* clip = m_document.Clip();
  if (!clip) return;
  // The player is opened only when none is open. It gets the surface to draw on and this panel as
  // the receiver of its notices.
  if (clip->PlayMode() == 0) clip->OpenPlayback(m_surfaceTarget->GetSafeHwnd(), GetSafeHwnd());
  clip->Play(m_document.ToFileFrame(position), m_document.ToFileFrame(first), m_document.ToFileFrame(last));
  // OnTimer does nothing in other states, so this has to be set for the controls to follow the
  // player.
  m_playState = 1;
  m_timer.Start(kPlayTimerMs);
}

void CuPreviewWnd::PlayRange() {
  if (m_playState < 0) return;
  // The same command pauses a running playback.
  if (m_playState == 1) {
    Pause();
    UpdatePlayButtons();
    return;
  }
  // At the end there is nothing left to play, so play begins again at the start.
  if (m_pos >= m_end) SetPosition(m_start);
  m_rangePlay = true;
  PlayFrom(m_pos, m_start, m_end);
  UpdatePlayButtons();
}

void CuPreviewWnd::PlayClips() {
  if (m_playState < 0) return;
  if (m_playState == 1) {
    Pause();
    UpdatePlayButtons();
    return;
  }
  const int count = m_document.Marks().GetClipCount();
  if (count == 0) {
    m_currentClip = -1;
    UpdatePlayButtons();
    return;
  }
  if (m_pos >= m_end) SetPosition(m_start);
  // The clip that owns the next mark after the position.
  const int next = m_document.NextMark(m_pos);
  int index = m_document.FindMark(next);
  // Marks alternate between start and end, so half the index is the clip. With marks 100, 200, 300
  // and 400, position 250 finds 300 at index 2, clip 1, and moves there; position 150 finds 200 at
  // index 1, clip 0, and plays on from 150. A mark not found gives clip 0, and the remainder keeps
  // the result below the count.
  int clip = index < 0 ? 0 : (index / 2) % count;
  if (m_pos < m_document.GetMarkIn(clip) || m_pos >= m_document.GetMarkOut(clip))
    SetPosition(m_document.GetMarkIn(clip));
  m_currentClip = clip;
  m_rangePlay = false;
  PlayFrom(m_pos, m_document.GetMarkIn(clip), m_document.GetMarkOut(clip));
  // The dialog stays in this state until Stop or Pause sees that clip play was on and ends it.
  m_dialog.EnterClipPlay(true);
  UpdatePlayButtons();
}

void CuPreviewWnd::OnLastFrame() {
  if (m_currentClip >= 0) {
    const int next = m_currentClip + 1;
    if (next < m_document.Marks().GetClipCount()) {
      // The next clip follows without Stop, so the dialog stays in clip play between clips.
      m_currentClip = next;
      SetPosition(m_document.GetMarkIn(next));
      PlayFrom(m_pos, m_document.GetMarkIn(next), m_document.GetMarkOut(next));
      return;
    }
    // Read before Stop, which sets m_currentClip to -1.
    const int last = m_document.GetMarkOut(m_currentClip);
    Stop(false);
    SetPosition(last);
  } else {
    Stop(false);
    SetPosition(m_end);
  }
  UpdatePlayButtons();
}

void CuPreviewWnd::OnTimer() {
  CesVideoClip* clip = m_document.Clip();
  if (!clip || m_playState != 1) return;
  const int filePos = clip->GetPosition();
  // A negative answer is skipped and the last position stays. The picture is not repainted, as the
  // player shows it.
  if (filePos >= 0) SetPosition(std::clamp(m_document.ToTimeBase(filePos), m_start, m_end), false);
}

void CuPreviewWnd::Stop(bool showStart) {
  // Remembered now because m_currentClip is cleared before the dialog is told.
  const bool wasClipPlay = m_currentClip >= 0;
  m_timer.Stop();
  // The picture is painted here again once the player is closed.
  if (CesVideoClip* clip = m_document.Clip()) clip->ClosePlayback();
  // An unloaded preview keeps its -1; stopping must not make it look ready to play.
  if (m_playState >= 0) m_playState = 0;
  m_currentClip = -1;
  if (wasClipPlay) m_dialog.EnterClipPlay(false);
  if (showStart) SetPosition(m_start);
  m_surface->Refresh();
}

void CuPreviewWnd::Pause() {
  const bool wasClipPlay = m_currentClip >= 0;
  m_timer.Stop();
  if (CesVideoClip* clip = m_document.Clip()) {
    // The position is asked for before the player closes, so that m_pos keeps the frame where play
    // halted and a later play resumes there.
    const int filePos = clip->GetPosition();
    clip->ClosePlayback();
    if (filePos >= 0) SetPosition(std::clamp(m_document.ToTimeBase(filePos), m_start, m_end), false);
  }
  m_playState = 2;
  m_currentClip = -1;
  if (wasClipPlay) m_dialog.EnterClipPlay(false);
  m_surface->Refresh();
}

LRESULT CuPreviewWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam identifies the player and the high word says what happened. A stopped
  // notice counts only in state 1, so one that arrives after the state has changed does nothing.
  if (msg == WM_COMMAND && LOWORD(wParam) == KVIDEO_PLAY_NOTIFY_ID) {
    if (HIWORD(wParam) == KVIDEO_PLAY_LAST_FRAME) {
      OnLastFrame();
    } else if (HIWORD(wParam) == KVIDEO_PLAY_STOPPED && m_playState == 1) {
      Pause();
      UpdatePlayButtons();
    }
    return 0;
  }
  return MessageTarget::WindowProc(msg, wParam, lParam);
}

// While something plays, its own button stays enabled and pressed as the way to pause, and the
// other is disabled. Otherwise both are released, and clip play also needs at least one clip.
void CuPreviewWnd::UpdatePlayButtons() {
  if (!m_playRange || !m_playClips) return;
  const bool hasClips = m_document.Marks().GetClipCount() > 0;
  const bool loaded = m_playState >= 0 && m_enabled;
  if (m_playState == 1 && m_currentClip < 0) {
    m_playRange->Enable(true);
    m_playRange->SetValue(true);
    m_dialog.SetTip(m_playRange, TrimText(507));
    m_playClips->Enable(false);
    m_playClips->SetValue(false);
    m_dialog.SetTip(m_playClips, TrimText(112));
  } else if (m_playState == 1) {
    m_playRange->Enable(false);
    m_playRange->SetValue(false);
    m_dialog.SetTip(m_playRange, TrimText(106));
    m_playClips->Enable(true);
    m_playClips->SetValue(true);
    m_dialog.SetTip(m_playClips, TrimText(507));
  } else {
    m_playRange->Enable(loaded);
    m_playRange->SetValue(false);
    m_dialog.SetTip(m_playRange, TrimText(106));
    m_playClips->Enable(loaded && hasClips);
    m_playClips->SetValue(false);
    m_dialog.SetTip(m_playClips, TrimText(112));
  }
}

void CuPreviewWnd::EnableControls(bool enable) {
  for (CuButtonEx* b : m_buttons) b->Enable(enable);
  m_slider->Enable(enable);
  m_timeCode->Enable(enable);
  if (enable) {
    UpdatePlayButtons();
  } else {
    // Switched off directly, because UpdatePlayButtons would enable them again whenever a video is
    // loaded.
    m_playRange->Enable(false);
    m_playRange->SetValue(false);
    m_playClips->Enable(false);
    m_playClips->SetValue(false);
  }
}

void CuPreviewWnd::ShowPendingMarker(int position) { m_markBar->SetPending(position); }

void CuPreviewWnd::ShowProgress(int percent) { m_slider->SetProgress(percent); }

void CuPreviewWnd::RefreshMarks() { m_markBar->Refresh(); }

// Answers whether the key was used; false leaves it to the caller.
bool CuPreviewWnd::OnKey(int keyCode) {
  const bool loaded = m_playState >= 0;
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (!loaded) return false;
      // During play Enter has no effect here but still counts as used.
      if (m_playState != 1) Command(kIdPlayRange);
      return true;
    case WXK_ESCAPE:
      // Escape is taken only to stop a running playback; in other states the caller gets it.
      if (!loaded || m_playState != 1) return false;
      Command(kIdStop);
      return true;
    case WXK_SPACE:
      if (!loaded) return false;
      // Space also pauses, since PlayClips pauses whichever kind of play is running.
      Command(kIdPlayClips);
      return true;
    case WXK_HOME: JogTo(m_start); return true;
    case WXK_END: JogTo(m_end); return true;
    case WXK_UP: Command(kIdStepBack); return true;
    case WXK_DOWN: Command(kIdStepForward); return true;
    case WXK_PAGEUP: Command(kIdPrevMark); return true;
    case WXK_PAGEDOWN: Command(kIdNextMark); return true;
    case WXK_LEFT: Command(kIdPrevFrame); return true;
    case WXK_RIGHT: Command(kIdNextFrame); return true;
    case WXK_F3:
      // Goes through the option panel rather than straight to Command, so the key obeys the same
      // pending-mark checks as the panel's button.
      if (loaded && m_dialog.Options()) m_dialog.Options()->Command(kIdPageMarkIn);
      return loaded;
    case WXK_F4:
      if (loaded && m_dialog.Options()) m_dialog.Options()->Command(kIdPageMarkOut);
      return loaded;
    default: return false;
  }
}

}  // namespace klcutcf::ui
