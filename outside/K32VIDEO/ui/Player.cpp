// Playback of a video or sound file in a child window of the caller's video
// window, through the toolkit's media control. The video library loads this
// module for its kVideoPlay* calls. Each player has its own control;
// handles are checked against the players alive. Everything here runs on the
// user-interface thread.

#include <wx/mediactrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

#include "K32VIDEO/K32Video.h"
#include "platform/Export.h"
#include "platform/ui/MediaControl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"

namespace {

constexpr int kWatchMs = 20;

struct Player {
  HWND notify = nullptr;
  bool audioOnly = false;
  double rate = 0;          // frames or samples a second
  int64_t length = 0;       // frames or samples
  int64_t playEnd = -1;     // where a play stops (units), -1 none
  // The control seeks on its own thread: until it tells a position before the
  // end of the range, the position it tells may still be the one before the
  // seek, which must not end the play.
  bool seekSettled = true;
  int unsettledTicks = 0;
  wxWeakRef<wxMediaCtrl> media;
  std::unique_ptr<wxTimer> watch;
};

std::set<Player*>& Players() {
  static std::set<Player*> players;
  return players;
}

Player* Find(HANDLE handle) {
  auto* p = static_cast<Player*>(handle);
  return Players().contains(p) && p->media ? p : nullptr;
}

int64_t ToUnits(const Player& p, wxLongLong ms) {
  return static_cast<int64_t>(static_cast<double>(ms.GetValue()) * p.rate / 1000.0 + 0.5);
}

wxFileOffset ToMs(const Player& p, int64_t units) {
  return p.rate > 0 ? static_cast<wxFileOffset>(static_cast<double>(units) * 1000.0 / p.rate) : 0;
}

int64_t Position(const Player& p) {
  return std::clamp<int64_t>(ToUnits(p, p.media->Tell()), 0, std::max<int64_t>(p.length - 1, 0));
}

void Notify(const Player& p, WORD code) {
  if (p.notify)
    PostMessage(p.notify, WM_COMMAND, (static_cast<WPARAM>(code) << 16) | KVIDEO_PLAY_NOTIFY_ID, 0);
}

void Reached(Player& p) {
  p.playEnd = -1;
  if (p.watch) p.watch->Stop();
  Notify(p, KVIDEO_PLAY_LAST_FRAME);
}

}  // namespace

extern "C" {

VMB_EXPORT int kVideoUiPlayBeginEx(KVIDEOFILEINFO* info, HWND video, HWND notify,
                                                               HANDLE* handle, int) {
  if (!info || !handle) return 0;
  *handle = nullptr;
  wxWindow* parent = platform::ui::GetHandleWindow(video);
  if (!parent) return 0;
  auto p = std::make_unique<Player>();
  p->notify = notify;
  p->audioOnly = !info->bHasVideo;
  p->rate = p->audioOnly ? static_cast<double>(info->nSampleRate) : info->dwFrameRate / 1000.0;
  p->length = p->audioOnly ? info->nAudioSamples : info->nFrames;
  if (p->rate <= 0) return 0;
  wxMediaCtrl* media = platform::ui::CreateMediaControl(parent, wxPoint(0, 0), parent->GetClientSize());
  if (!media) return 0;
  if (!media->Load(wxString::FromUTF8(info->szFileName))) {
    media->Destroy();
    return 0;
  }
  p->media = media;
  Player* raw = p.get();
  media->Bind(wxEVT_MEDIA_FINISHED, [raw](wxMediaEvent&) {
    if (Players().contains(raw)) Reached(*raw);
  });
  media->Bind(wxEVT_MEDIA_LOADED, [raw](wxMediaEvent&) {
    // Shows the first frame until asked to play.
    if (Players().contains(raw) && raw->playEnd < 0 && raw->media) raw->media->Pause();
  });
  p->watch = std::make_unique<wxTimer>();
  p->watch->Bind(wxEVT_TIMER, [raw](wxTimerEvent&) {
    if (!Players().contains(raw) || raw->playEnd < 0 || !raw->media) return;
    const int64_t at = ToUnits(*raw, raw->media->Tell());
    if (!raw->seekSettled) {
      constexpr int kSettleTicks = 5000 / kWatchMs;
      if (at < raw->playEnd || ++raw->unsettledTicks >= kSettleTicks)
        raw->seekSettled = true;
      else
        return;
    }
    if (at >= raw->playEnd) {
      raw->media->Pause();
      Reached(*raw);
    }
  });
  Players().insert(p.get());
  *handle = p.release();
  return 1;
}

VMB_EXPORT int kVideoUiPlayAction(KVIDEOFILEINFO*, int action, INT_PTR a, int b, int c,
                                                              HANDLE handle) {
  Player* p = Find(handle);
  if (!p) return 0;
  const auto clampUnit = [p](int64_t u) { return std::clamp<int64_t>(u, 0, std::max<int64_t>(p->length - 1, 0)); };
  switch (action) {
    case KVIDEO_PLAY_PLAY: {
      const bool whole = a == 0 && b == 0;
      const int64_t from = whole ? 0 : clampUnit(c);
      p->playEnd = whole || b >= p->length - 1 ? -1 : clampUnit(b);
      if (p->media->Seek(ToMs(*p, from)) < 0 || !p->media->Play()) return 0;
      p->seekSettled = p->playEnd >= 0 && from >= p->playEnd;
      p->unsettledTicks = 0;
      if (p->playEnd >= 0) p->watch->Start(kWatchMs);
      return 1;
    }
    case KVIDEO_PLAY_STOP: {
      const bool playing = p->media->GetState() == wxMEDIASTATE_PLAYING;
      p->playEnd = -1;
      p->watch->Stop();
      p->media->Pause();
      if (playing) Notify(*p, KVIDEO_PLAY_STOPPED);
      return 1;
    }
    case KVIDEO_PLAY_SHOW:
      p->playEnd = -1;
      p->watch->Stop();
      p->media->Pause();
      return p->media->Seek(ToMs(*p, clampUnit(a))) >= 0 ? 1 : 0;
    case KVIDEO_PLAY_POSITION:
      if (!a) return 0;
      *reinterpret_cast<int*>(a) = static_cast<int>(Position(*p));
      return 1;
    case KVIDEO_PLAY_REFRESH:
      p->media->Refresh();
      return 1;
    case KVIDEO_PLAY_MODE0:
      return 1;
    case KVIDEO_PLAY_START_AT:
      return p->media->Seek(ToMs(*p, clampUnit(a))) >= 0 ? 1 : 0;
    case KVIDEO_PLAY_AUDIO:
      return p->media->SetVolume(a ? 1.0 : 0.0) ? 1 : 0;
    default:
      return 0;
  }
}

VMB_EXPORT int kVideoUiPlayEnd(KVIDEOFILEINFO*, HANDLE handle) {
  auto* p = static_cast<Player*>(handle);
  if (!Players().erase(p)) return 0;
  p->watch->Stop();
  if (wxMediaCtrl* media = p->media) {
    media->Stop();
    media->Destroy();
  }
  delete p;
  return 1;
}
}
