/*
 * Plays one media file through a wxMediaCtrl behind the message-style IMediaPlayback interface.
 * Action turns each request into a private method or a direct call on the control, which Prepare
 * creates and starts loading. Loading finishes later, so a seek or play that comes first is
 * remembered and carried out by the loaded event. Positions cross the interface as frames or sound
 * samples and are converted to milliseconds for the control. The end of the file is posted to the
 * notify window.
 */
#include "previewui/WxMediaPlayback.h"

#include <algorithm>
#include <cmath>

#include <wx/mediactrl.h>
#include <wx/time.h>

#include "platform/ui/MediaControl.h"
#include "platform/ui/Messages.h"

using namespace preview;

namespace {

// How long a sought place counts as the position while the control has not
// reported it yet.
constexpr long kSeekSettleMs = 500;

class CWxMediaPlayback : public IMediaPlayback {
 public:
  // A frame rate of 25000 gives 25 units a second. With neither rate known it stays 0, and ToMs
  // then sends each seek to the start.
  CWxMediaPlayback(wxWindow* host, bool hidden, const KVIDEOFILEINFO& info, HWND notify)
      : m_host(host), m_hidden(hidden), m_notify(notify) {
    // Positions are frames of a video, else sound units.
    if (info.bHasVideo && info.nWidth && info.nHeight && info.dwFrameRate)
      m_unitsPerSecond = info.dwFrameRate / 1000.0;
    else if (info.nSampleRate)
      m_unitsPerSecond = info.nSampleRate;
    m_path = wxString::FromUTF8(info.szFileName);
  }

  // The host owns the control as its child window, so this object must go before the host does, or
  // m_ctrl would dangle.
  ~CWxMediaPlayback() override {
    if (m_ctrl) {
      m_ctrl->Stop();
      m_ctrl->Destroy();
    }
  }

  int Action(int action, INT_PTR p1, INT_PTR p2, INT_PTR p3) override {
    (void)p2;
    switch (action) {
      case kPlayPrepare: return Prepare() ? 1 : 0;
      case kPlayRange:
        SeekUnits(static_cast<int>(p3));
        m_wantPlay = true;
        if (m_loaded) m_ctrl->Play();
        return 1;
      case kPlayStop:
      case kPlayHalt:
        m_wantPlay = false;
        if (m_loaded) m_ctrl->Pause();
        return 1;
      case kPlaySeek: SeekUnits(static_cast<int>(p1)); return 1;
      case kPlayGetPos:
        // The caller passes the address of an int in p1; null is accepted and skips the write.
        if (p1) *reinterpret_cast<int*>(p1) = CurrentUnits();
        return 1;
      case kPlayShowFrame:
        if (m_ctrl && !m_hidden) m_ctrl->Refresh();
        return 1;
      case kPlayFit: Fit(); return 1;
      default: return 0;
    }
  }

 private:
  bool Prepare() {
    if (m_ctrl) return true;
    m_ctrl = platform::ui::CreateMediaControl(m_host, wxPoint(0, 0), m_hidden ? wxSize(1, 1) : m_host->GetClientSize(),
                                              wxBORDER_NONE);
    if (!m_ctrl) return false;
    if (m_hidden) m_ctrl->Hide();
    // Seek comes before Play so that a start asked for while loading begins at the requested
    // place.
    m_ctrl->Bind(wxEVT_MEDIA_LOADED, [this](wxMediaEvent&) {
      m_loaded = true;
      if (m_pendingMs >= 0) m_ctrl->Seek(m_pendingMs);
      m_pendingMs = -1;
      if (m_wantPlay) m_ctrl->Play();
    });
    m_ctrl->Bind(wxEVT_MEDIA_FINISHED, [this](wxMediaEvent&) {
      m_finished = true;
      m_wantPlay = false;
      if (m_notify)
        ::PostMessage(m_notify, WM_COMMAND,
                                  (static_cast<WPARAM>(kPlayEndNotify) << 16) | kPlayEndControl, 0);
    });
    if (!m_ctrl->Load(m_path)) {
      // Dropping the control lets a later Prepare try again instead of returning true for one that
      // never loaded.
      m_ctrl->Destroy();
      m_ctrl = nullptr;
      return false;
    }
    Fit();
    return true;
  }

  void Fit() {
    if (!m_ctrl || m_hidden) return;
    m_ctrl->SetSize(m_host->GetClientSize());
  }

  wxFileOffset ToMs(int units) const {
    return m_unitsPerSecond > 0 ? static_cast<wxFileOffset>(std::llround(units * 1000.0 / m_unitsPerSecond)) : 0;
  }

  // Clearing the finished mark first matters, since CurrentUnits would otherwise go on reporting
  // the end.
  void SeekUnits(int units) {
    m_finished = false;
    const wxFileOffset ms = ToMs(std::max(0, units));
    m_lastSeekUnits = units;
    // The control moves a while after a seek: until it reports the new
    // place, the place asked for is the position.
    m_seekPending = true;
    m_seekStarted = wxGetLocalTimeMillis();
    if (m_loaded)
      m_ctrl->Seek(ms);
    else
      m_pendingMs = ms;
  }

  // At 25 units a second the control has arrived within 2.5 frames of the target, at 8000 within
  // 800 samples.
  int CurrentUnits() {
    if (!m_ctrl || !m_loaded) return std::max(0, m_lastSeekUnits);
    // At the end the control may stand just short of the last unit.
    if (m_finished) return std::max(m_lastSeekUnits, static_cast<int>(m_ctrl->Length() * m_unitsPerSecond / 1000.0));
    const int told = static_cast<int>(m_ctrl->Tell() * m_unitsPerSecond / 1000.0);
    if (m_seekPending) {
      const bool arrived = std::abs(told - m_lastSeekUnits) <= std::max(2.0, m_unitsPerSecond / 10);
      if (!arrived && wxGetLocalTimeMillis() - m_seekStarted < kSeekSettleMs) return std::max(0, m_lastSeekUnits);
      m_seekPending = false;
    }
    return told;
  }

  wxWindow* m_host;
  bool m_hidden;
  HWND m_notify;
  wxString m_path;
  double m_unitsPerSecond = 0;
  wxMediaCtrl* m_ctrl = nullptr;
  bool m_loaded = false;
  bool m_wantPlay = false;
  bool m_finished = false;
  wxFileOffset m_pendingMs = -1;
  int m_lastSeekUnits = 0;
  bool m_seekPending = false;
  wxLongLong m_seekStarted;
};

}  // namespace

// The returned function keeps the raw host pointer, so the host must outlive it; a null host
// yields no playback.
PlaybackFactory WxPlaybackFactory(wxWindow* host, bool hidden) {
  return [host, hidden](const KVIDEOFILEINFO& info, HWND, HWND notify) -> std::unique_ptr<IMediaPlayback> {
    if (!host) return nullptr;
    return std::make_unique<CWxMediaPlayback>(host, hidden, info, notify);
  };
}
