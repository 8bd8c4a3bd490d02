// The full-screen player of a show: one top-level window that shows the
// slides for their times with the show's cross-fade, plays the music of its
// sections through the toolkit's media control, and tells the window named
// in the play record when the show is over. Given a window of another
// program (a screen saver's), it shows the slides inside that window instead
// of over the whole screen.

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mediactrl.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "MediaDecode.h"
#include "PlayOrder.h"
#include "RenderPlan.h"
#include "SlideCanvas.h"
#include "VmbSlide/VmbSlide.h"
#include "VmbSlidePlayer/ScreenSaver.h"
#include "platform/ui/ImageHandlers.h"
#include "platform/ui/MediaControl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr int kTickMs = 40;

// A slide's picture laid out for the window: packed RGB, top row first.
struct SlidePicture {
  int index = -1;
  wxSize size;
  std::vector<unsigned char> rgb;
};

// The slide's picture fitted into `size` on the background: a picture
// slide's picture, a video slide's first frame (shown until its clip plays
// over it), a sound slide's sound picture. Needs no window: the next slide
// is made this way on a thread of its own while the current one shows. A
// file that is gone or unreadable leaves the background.
SlidePicture MakePicture(int index, const CSliderItem& item, const CSliderData& settings, wxSize size) {
  SlidePicture out;
  out.index = index;
  out.size = size;
  if (size.x <= 0 || size.y <= 0) return out;
  out.rgb.resize(size_t(size.x) * size_t(size.y) * 3);
  vmbslide::SlideCanvas canvas;
  canvas.SetEnlarge(settings.m_bFitToScreen != 0);
  const uint32_t background = settings.m_crBackground & 0xFFFFFF;
  if (item.m_nKind == SLIDE_KIND_AUDIO) {
    canvas.PaintSoundRgb(out.rgb.data(), size.x, size.y, size.x * 3, background);
  } else if (item.m_nKind == SLIDE_KIND_VIDEO) {
    vmbslide::VideoFrames video;
    const AVFrame* first = video.Open(item.m_szPath) ? video.FrameAt(0) : nullptr;
    canvas.PaintFrameRgb(first, out.rgb.data(), size.x, size.y, size.x * 3, background);
  } else {
    const std::string path = item.m_nKind == SLIDE_KIND_PICTURE ? item.m_szPath : "";
    canvas.PaintPictureRgb(path, item.m_nRotation & 3, out.rgb.data(), size.x, size.y, size.x * 3, background);
  }
  return out;
}

class CSSPlayerFrame;

// What a player handle names; the window may be gone before the handle.
struct SSPlayer {
  CSSPlayerFrame* frame = nullptr;
};

struct MusicRange {
  int first = 0, last = 0;
  std::vector<std::string> files;
  std::vector<int> muted;
};

class CSSPlayerFrame : public wxFrame {
 public:
  CSSPlayerFrame(SSPlayer* owner, const CSliderArray& slides, const CSliderData& settings,
                 const CSSAudioSectionArray* sections, HWND notify, int first)
      // Resizable although it has no border: a window that may not be
      // resized keeps its first size as its smallest and largest, and a
      // window manager then leaves it at that size instead of full screen.
      : wxFrame(nullptr, wxID_ANY, "Slideshow", wxDefaultPosition, wxDefaultSize,
                wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR | wxWANTS_CHARS),
        m_owner(owner),
        m_settings(settings),
        m_notify(notify),
        m_timer(this) {
    platform::ui::EnsureImageHandlers();
    for (int i = 0; i < slides.fnGetSize(); ++i) m_slides.push_back(*slides.fnGetAt(i));
    for (int k = 0; sections && !m_settings.m_bMuteMusic && k < sections->GetSize(); ++k) {
      const CSSAudioSection* s = sections->GetAt(k);
      if (!s || s->GetBgSlideDataCount() == 0 || s->GetAudioFilename().empty()) continue;
      MusicRange range{int(m_slides.size()), -1, s->GetAudioFilename(), {}};
      for (int j = 0; j < s->GetBgSlideDataCount(); ++j) {
        const CBgSlideData* d = s->GetBgSlideData(j);
        if (!d) continue;
        range.first = std::min(range.first, d->m_nSlide);
        range.last = std::max(range.last, d->m_nSlide);
        if (d->m_bMuted) range.muted.push_back(d->m_nSlide);
      }
      if (range.last >= range.first) m_music.push_back(std::move(range));
    }
    m_index = std::clamp(first, 0, std::max(int(m_slides.size()) - 1, 0));
    m_order = vmbslide::PlayOrder(int(m_slides.size()), m_index, m_settings.m_bRandom != 0, std::random_device{}());
    m_pos = int(std::find(m_order.begin(), m_order.end(), m_index) - m_order.begin());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(Background());
    // The window has no control of its own; without taking the keyboard
    // focus itself its keys would have nowhere to go and the show could not
    // be stepped or ended from the keyboard.
    SetCanFocus(true);
    Bind(wxEVT_PAINT, &CSSPlayerFrame::OnPaint, this);
    Bind(wxEVT_TIMER, &CSSPlayerFrame::OnTimer, this);
    Bind(wxEVT_CHAR_HOOK, &CSSPlayerFrame::OnKey, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Step(+1); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { Step(-1); });
    Bind(wxEVT_CLOSE_WINDOW, &CSSPlayerFrame::OnClose, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      // Full screen arrives after the first slide was laid out: lay it out again.
      if (!m_started || m_finished || !m_current.IsOk() || m_current.GetSize() == GetClientSize()) return;
      m_current = Picture(m_index, GetClientSize());
      m_previous = wxImage();
      Compose(false);
      MakeNextAhead();
    });
    InhibitScreenSaver(true);
  }

  ~CSSPlayerFrame() override {
    m_timer.Stop();
    ShowPointer();
    LetScreenSaverGo();
    if (m_owner) m_owner->frame = nullptr;
  }

  // The handle ends: the window goes (later, when the toolkit deletes it).
  void EndPlay() {
    m_owner = nullptr;
    m_finished = true;
    m_timer.Stop();
    StopMusic();
    ShowPointer();
    LetScreenSaverGo();
    Hide();
    Destroy();
  }

  // The show goes into `window` (an X window of another program) when it
  // starts. The screen saver is then what plays: it is not held off.
  void SetHost(unsigned long window) {
    m_host = window;
    if (m_host) LetScreenSaverGo();
  }

  void Start() {
    if (m_started) return;
    m_started = true;
    wxSize hostSize;
    if (m_host && EmbedInHost(hostSize)) {
      SetSize(0, 0, hostSize.x, hostSize.y);
      Show();
    } else {
      // The whole screen of the window that started the show, also where no
      // window manager places a full-screen window.
      const wxRect screen = ScreenRect();
      SetSize(screen);
      HidePointer();
      ShowFullScreen(true, wxFULLSCREEN_ALL);
      if (GetScreenRect() != screen) SetSize(screen);
      Raise();
      SetFocus();
    }
    if (m_slides.empty()) {
      Finish();
      return;
    }
    ShowSlide(m_index, false);
    m_timer.Start(kTickMs);
  }

  // The show is over: the window hides and the caller hears of it once.
  void Finish() {
    if (m_finished) return;
    m_finished = true;
    m_timer.Stop();
    StopMusic();
    ShowPointer();
    LetScreenSaverGo();
    Hide();
    PostMessage(m_notify, WM_SS_PLAYEND, 0, 0);
  }

 private:
  // The pointer is out of sight while the show fills the screen, as over a
  // picture the viewer shows full screen; the program's windows get their
  // cursors back when it ends. In a screen saver's window the screen saver
  // sees to the pointer.
  void HidePointer() {
    if (m_pointerHidden) return;
    m_pointerHidden = true;
    platform::ui::HidePointer(this);
  }
  void ShowPointer() {
    if (!m_pointerHidden) return;
    m_pointerHidden = false;
    platform::ui::ShowPointer(this, wxNullCursor);
  }

  wxRect ScreenRect() const {
    const wxWindow* starter = platform::ui::GetHandleWindow(m_notify);
    const int display = starter ? wxDisplay::GetFromWindow(starter) : wxNOT_FOUND;
    return wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetGeometry();
  }

  // Makes this (not yet shown) window a child of the host window; `size`
  // gets the host's size. False when that cannot be: the show then takes
  // the screen as usual.
  bool EmbedInHost(wxSize& size) {
    int width = 0, height = 0;
    if (!vmbslide::EmbedInHostWindow(GetHandle(), m_host, width, height)) return false;
    size = wxSize(width, height);
    return true;
  }

  wxColour Background() const {
    const uint32_t c = m_settings.m_crBackground;
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }

  // The slide's picture fitted into the window: the one made ahead when it
  // is that slide at this size, else made now.
  wxImage Picture(int index, const wxSize& size) {
    SlidePicture made;
    if (m_ahead.valid() && m_aheadIndex == index && m_aheadSize == size) made = m_ahead.get();
    if (made.index < 0) made = MakePicture(index, m_slides[size_t(index)], m_settings, size);
    if (made.rgb.empty()) return wxImage();
    wxImage image(size.x, size.y, false);
    std::memcpy(image.GetData(), made.rgb.data(), made.rgb.size());
    return image;
  }

  // Makes the slide that follows in the play order while this one shows.
  void MakeNextAhead() {
    if (m_ahead.valid()) m_ahead.wait();
    m_ahead = {};
    if (m_order.empty()) return;
    int next = m_pos + 1;
    if (next >= int(m_order.size())) {
      if (!m_settings.m_bLoop) return;
      next = 0;
    }
    const int index = m_order[size_t(next)];
    if (m_slides[size_t(index)].m_nKind == SLIDE_KIND_BLANK) return;
    m_aheadIndex = index;
    m_aheadSize = GetClientSize();
    m_ahead = std::async(std::launch::async, MakePicture, index, m_slides[size_t(index)], m_settings, m_aheadSize);
  }

  void ShowSlide(int index, bool fade) {
    m_index = index;
    const CSliderItem& item = m_slides[size_t(index)];
    m_seconds = vmbslide::SlideSeconds(item, m_settings, vmbslide::MediaLengthSeconds);
    const int tenths = m_settings.m_nTransition != 0 ? std::max(m_settings.m_nTransitionSpeed, 0) : 0;
    // A video slide starts on its first frame at once: its clip plays over it.
    m_fadeMs = fade && item.m_nKind != SLIDE_KIND_VIDEO ? std::min(tenths * 100, int(m_seconds * 500)) : 0;
    m_previous = m_current;
    m_current = Picture(index, GetClientSize());
    m_clock.Start();
    UpdateMusic();
    PlayClip(item);
    Compose(true);
    MakeNextAhead();
  }

  // A slide's own medium: its video (shown over the window), its sound, or
  // its narration.
  void PlayClip(const CSliderItem& item) {
    if (m_clip) {
      m_clip->Stop();
      m_clip->Hide();
    }
    std::string path;
    m_clipIsVideo = item.m_nKind == SLIDE_KIND_VIDEO;
    if (m_clipIsVideo || item.m_nKind == SLIDE_KIND_AUDIO)
      path = item.m_szPath;
    else if (item.m_bNarration && m_settings.m_bPlayNarration && item.m_nNarrationSource == 1)
      path = item.m_szNarration;
    if (path.empty()) return;
    if (!m_clip) {
      m_clip = platform::ui::CreateMediaControl(this, wxPoint(0, 0), GetClientSize());
      if (!m_clip) return;
      m_clip->Hide();
      m_clip->Bind(wxEVT_MEDIA_LOADED, [this](wxMediaEvent&) {
        if (!m_clip || m_finished) return;
        if (m_clipIsVideo) {
          m_clip->SetSize(GetClientSize());
          m_clip->Show();
          // The slide lasts as long as its clip from the clip's start: the
          // time it took to load is not taken off its end.
          m_clock.Start();
        }
        m_clip->SetVolume(m_clipIsVideo && !m_settings.m_bPlayVideoSound ? 0.0 : 1.0);
        m_clip->Play();
      });
    }
    m_clip->Load(wxString::FromUTF8(path));
  }

  void Compose(bool fresh) {
    const long elapsed = m_clock.Time();
    if (!fresh && !m_current.IsOk()) return;
    if (m_fadeMs > 0 && elapsed < m_fadeMs && m_previous.IsOk() && m_previous.GetSize() == m_current.GetSize()) {
      const int weight = int(elapsed * 256 / m_fadeMs);
      wxImage mixed(m_current.GetWidth(), m_current.GetHeight(), false);
      const unsigned char* a = m_previous.GetData();
      const unsigned char* b = m_current.GetData();
      unsigned char* t = mixed.GetData();
      const size_t n = size_t(m_current.GetWidth()) * size_t(m_current.GetHeight()) * 3;
      for (size_t i = 0; i < n; ++i) t[i] = (unsigned char)(a[i] + (((int(b[i]) - int(a[i])) * weight) >> 8));
      m_shown = wxBitmap(mixed);
    } else {
      m_fadeMs = 0;
      m_shown = wxBitmap(m_current);
    }
    Refresh(false);
  }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(Background()));
    dc.Clear();
    if (m_shown.IsOk()) dc.DrawBitmap(m_shown, 0, 0);
    const CSliderItem* item = m_index < int(m_slides.size()) ? &m_slides[size_t(m_index)] : nullptr;
    wxString text;
    if (item && m_settings.m_bShowCaption && item->m_szCaption[0])
      text = wxString::FromUTF8(item->m_szCaption);
    else if (item && m_settings.m_bShowFileName)
      text = wxFileName(wxString::FromUTF8(item->m_szPath)).GetFullName();
    if (!text.empty()) {
      dc.SetFont(GetFont().Scaled(1.5f));
      const wxSize extent = dc.GetTextExtent(text);
      const wxSize size = GetClientSize();
      dc.SetTextForeground(*wxBLACK);
      dc.DrawText(text, (size.x - extent.x) / 2 + 1, size.y - extent.y - 23);
      dc.SetTextForeground(*wxWHITE);
      dc.DrawText(text, (size.x - extent.x) / 2, size.y - extent.y - 24);
    }
  }

  void OnTimer(wxTimerEvent&) {
    if (m_finished) return;
    if (m_fadeMs > 0) Compose(false);
    if (m_clock.Time() >= long(m_seconds * 1000)) Step(+1);
  }

  // Goes on by one in the play order (the show's own, or shuffled).
  void Step(int direction) {
    if (m_finished || m_order.empty()) return;
    int next = m_pos + direction;
    if (next < 0) next = 0;
    if (next >= int(m_order.size())) {
      if (!m_settings.m_bLoop) {
        Finish();
        return;
      }
      next = 0;
    }
    m_pos = next;
    ShowSlide(m_order[size_t(next)], direction > 0);
  }

  void OnKey(wxKeyEvent& e) {
    switch (e.GetKeyCode()) {
      case WXK_ESCAPE: Finish(); break;
      case WXK_RIGHT:
      case WXK_SPACE:
      case WXK_PAGEDOWN:
      case WXK_DOWN: Step(+1); break;
      case WXK_LEFT:
      case WXK_PAGEUP:
      case WXK_UP: Step(-1); break;
      default: e.Skip();
    }
  }

  void OnClose(wxCloseEvent& e) {
    // Closed from outside: the show ends; the window goes with the handle.
    Finish();
    if (e.CanVeto())
      e.Veto();
    else
      e.Skip();
  }

  void LetScreenSaverGo() {
    if (!m_holdingScreenSaver) return;
    m_holdingScreenSaver = false;
    InhibitScreenSaver(false);
  }

  // --- Music ---
  void UpdateMusic() {
    int wanted = -1;
    for (size_t k = 0; k < m_music.size(); ++k)
      if (m_index >= m_music[k].first && m_index <= m_music[k].last) wanted = int(k);
    if (wanted != m_section) {
      StopMusic();
      m_section = wanted;
      if (wanted >= 0) PlayMusicFile(0);
    }
    if (m_media && m_section >= 0) {
      const auto& muted = m_music[size_t(m_section)].muted;
      m_media->SetVolume(std::find(muted.begin(), muted.end(), m_index) != muted.end() ? 0.0 : 1.0);
    }
  }

  void PlayMusicFile(size_t file) {
    if (m_section < 0 || file >= m_music[size_t(m_section)].files.size()) return;
    m_musicFile = file;
    if (!m_media) {
      m_media = platform::ui::CreateMediaControl(this, wxPoint(0, 0), wxSize(1, 1));
      if (!m_media) return;
      m_media->Hide();
      m_media->Bind(wxEVT_MEDIA_LOADED, [this](wxMediaEvent&) {
        if (m_media) m_media->Play();
      });
      m_media->Bind(wxEVT_MEDIA_FINISHED, [this](wxMediaEvent&) { PlayMusicFile(m_musicFile + 1); });
    }
    m_media->Load(wxString::FromUTF8(m_music[size_t(m_section)].files[file]));
  }

  void StopMusic() {
    if (m_media) m_media->Stop();
    if (m_clip) m_clip->Stop();
    m_section = -1;
  }

  SSPlayer* m_owner;
  unsigned long m_host = 0;  // the window played in; 0: the screen
  std::vector<CSliderItem> m_slides;
  CSliderData m_settings;
  std::vector<MusicRange> m_music;
  HWND m_notify;
  wxTimer m_timer;
  // The next slide, made while this one shows, and for which slide and size.
  std::future<SlidePicture> m_ahead;
  int m_aheadIndex = -1;
  wxSize m_aheadSize;
  wxStopWatch m_clock;
  int m_index = 0;               // the slide shown
  std::vector<int> m_order;      // slide indices in play order
  int m_pos = 0;                 // m_index's place in m_order
  double m_seconds = 5;
  int m_fadeMs = 0;
  wxImage m_previous, m_current;
  wxBitmap m_shown;
  wxMediaCtrl* m_media = nullptr;
  wxMediaCtrl* m_clip = nullptr;
  bool m_clipIsVideo = false;
  int m_section = -1;
  size_t m_musicFile = 0;
  bool m_started = false;
  bool m_finished = false;
  bool m_pointerHidden = false;
  bool m_holdingScreenSaver = true;
};

}  // namespace

BOOL vmbSSPlayInit(const CSliderArray* slides, const CSliderData* settings, const CSSAudioSectionArray* sections,
                   SSData* data, HSSPLAY* handle) {
  if (!handle) return FALSE;
  *handle = nullptr;
  if (!slides || !settings || !data || data->m_dw[0] != sizeof(SSData) || slides->fnGetSize() <= 0) return FALSE;
  const HWND notify = reinterpret_cast<HWND>(uintptr_t(data->m_dw[1]));
  auto player = std::make_unique<SSPlayer>();
  player->frame = new CSSPlayerFrame(player.get(), *slides, *settings, sections, notify, int(data->m_dw[7]));
  *handle = player.release();
  return TRUE;
}

BOOL vmbSSPlayAction(HSSPLAY handle, int command, int /*arg1*/, int /*arg2*/) {
  auto* player = static_cast<SSPlayer*>(handle);
  if (!player || !player->frame || command != 0) return FALSE;
  player->frame->Start();
  return TRUE;
}

BOOL vmbSSPlayInWindow(HSSPLAY handle, unsigned long window) {
  auto* player = static_cast<SSPlayer*>(handle);
  if (!player || !player->frame || !window) return FALSE;
  player->frame->SetHost(window);
  return TRUE;
}

void vmbSSPlayEnd(HSSPLAY handle) {
  auto* player = static_cast<SSPlayer*>(handle);
  if (!player) return;
  if (CSSPlayerFrame* frame = player->frame) frame->EndPlay();
  delete player;
}
