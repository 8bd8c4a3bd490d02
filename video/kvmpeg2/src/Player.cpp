// Playback of MPEG files in a child window of the caller's window through the
// toolkit's media control (GStreamer underneath). Each player has its own
// control; handles are checked against the players alive. A play-stream
// ("$$" name) plays from a copy of its bytes in an anonymous memory file.
// Everything here runs on the user-interface thread.

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/mediactrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <sys/mman.h>
#include <unistd.h>

#include <gst/gst.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlayStreams.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/Switches.h"
#include "kvmpeg2/kvMPEG2.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Export.h"
#include "platform/ui/MediaControl.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

namespace kvmpeg2 {
namespace {

constexpr DWORD kPlayerTag = 0x504C4159;
constexpr int kWatchMs = 20;
constexpr int kLoadMs = 5000;  // longest wait for the full-screen control

struct VIOPLAYER {
  DWORD tag = kPlayerTag;
  HWND host = nullptr;
  HWND notify = nullptr;
  bool audioOnly = false;
  bool byFrame = false;  // switch SeekByFrame
  std::int64_t rate = 0;    // frames a second in thousandths, or samples a second
  std::int64_t length = 0;  // frames or samples
  std::int64_t playEnd = -1;
  // Gone with the host window when that closes before the player ends.
  wxWeakRef<wxMediaCtrl> media;
  std::unique_ptr<wxTimer> watch;
  std::string path;
  bool fullScreenAllowed = false;
  // Full screen: a control of its own over the whole display plays on from
  // where the host's stood; the host's waits hidden until the picture comes
  // back.
  wxWeakRef<wxFrame> fullScreen;
  wxWeakRef<wxMediaCtrl> hostMedia;
  bool playing = false;  // a play was started and has not ended yet
  // A play-stream plays from a copy in an anonymous memory file.
  int memoryFile = -1;
  ~VIOPLAYER() {
    if (memoryFile >= 0) close(memoryFile);
  }
};

// Playback's MPEG decoders. KavloVideoPlay and KavloAudioPlay (= 1) put the
// FFmpeg decoders that our own readers use (GStreamer's libav plugin) ahead
// of GStreamer's other choices; otherwise their ranks are as installed. The
// ranks are the process's, so they hold for every playback that starts
// after.
void PreferFfmpegDecoders(bool video, bool audio) {
  struct Decoder {
    const char* name;
    bool video;
  };
  static constexpr Decoder kDecoders[] = {{"avdec_mpeg2video", true}, {"avdec_mpegvideo", true},
                                          {"avdec_mp2float", false},  {"avdec_mp1float", false},
                                          {"avdec_mp3float", false},  {"avdec_ac3", false}};
  static std::map<std::string, guint> installed;
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  for (const Decoder& d : kDecoders) {
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), d.name);
    if (!feature) continue;
    const auto at = installed.try_emplace(d.name, gst_plugin_feature_get_rank(feature)).first;
    const bool first = (d.video ? video : audio);
    gst_plugin_feature_set_rank(feature, first ? GST_RANK_PRIMARY + 1 : at->second);
    gst_object_unref(feature);
  }
}

// The most a play-stream's copy may hold.
constexpr std::int64_t kMaxStreamCopy = std::int64_t{1} << 30;

// Copies a play-stream into an anonymous memory file, which the media
// control then reads like any file (and seeks in); -1 when the name names
// no stream, the stream is larger than kMaxStreamCopy or cannot be read.
int CopyStream(const char* name) {
  const std::shared_ptr<StreamEntry> entry = FindStream(name);
  if (!entry || entry->size > kMaxStreamCopy) return -1;
  const int fd = memfd_create("vmb-play-stream", MFD_CLOEXEC);
  if (fd < 0) return -1;
  constexpr std::size_t kPiece = 1 << 20;
  for (std::int64_t at = 0; at < entry->size;) {
    const std::vector<std::uint8_t> bytes = entry->ReadAt(at, kPiece);
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    if (bytes.empty() || written < bytes.size()) {
      close(fd);
      return -1;
    }
    at += static_cast<std::int64_t>(bytes.size());
  }
  return fd;
}

std::set<VIOPLAYER*>& Players() {
  static std::set<VIOPLAYER*> players;
  return players;
}

// A live player whose control still exists.
VIOPLAYER* Find(void* handle) {
  auto* p = static_cast<VIOPLAYER*>(handle);
  return Players().contains(p) && p->tag == kPlayerTag && p->media ? p : nullptr;
}

std::int64_t ToUnits(const VIOPLAYER& p, wxLongLong ms) {
  return PlayPositionFromMs(ms.GetValue(), p.rate, p.audioOnly, p.byFrame);
}

wxLongLong ToMs(const VIOPLAYER& p, std::int64_t units) {
  if (p.rate <= 0) return 0;
  return p.audioOnly ? units * 1000 / p.rate : units * 1000000 / p.rate;
}

long Position(const VIOPLAYER& p) {
  return static_cast<long>(std::clamp<std::int64_t>(ToUnits(p, p.media->Tell()), 0, std::max<std::int64_t>(p.length, 0)));
}

void ForwardInput(VIOPLAYER* raw, wxMediaCtrl* media);
void Finished(VIOPLAYER& p);

// A control that plays the player's file in `parent`; its end finishes the
// play while it is the player's control.
wxMediaCtrl* MakeMedia(VIOPLAYER* raw, wxWindow* parent, const wxPoint& at, const wxSize& size) {
  wxMediaCtrl* media = platform::ui::CreateMediaControl(parent, at, size);
  if (!media) return nullptr;
  if (!media->Load(wxString::FromUTF8(raw->path))) {
    media->Destroy();
    return nullptr;
  }
  media->Bind(wxEVT_MEDIA_FINISHED, [raw, media](wxMediaEvent&) {
    if (Players().contains(raw) && raw->media == media) Finished(*raw);
  });
  ForwardInput(raw, media);
  return media;
}

void EnterFullScreen(VIOPLAYER& p) {
  wxWindow* host = platform::ui::GetHandleWindow(p.host);
  wxMediaCtrl* small = p.media;
  if (p.fullScreen || !small || !host) return;
  const int display = wxDisplay::GetFromWindow(host);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
  // A child of the host's frame, so that it goes when that closes.
  auto* frame = new wxFrame(wxGetTopLevelParent(host), wxID_ANY, wxEmptyString, screen.GetPosition(), screen.GetSize(),
                            wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
  frame->SetBackgroundColour(*wxBLACK);
  wxMediaCtrl* full = MakeMedia(&p, frame, wxPoint(0, 0), frame->GetClientSize());
  if (!full) {
    frame->Destroy();
    return;
  }
  frame->Bind(wxEVT_SIZE, [frame, full](wxSizeEvent& e) {
    full->SetSize(frame->GetClientSize());
    e.Skip();
  });
  // The switch waits for the new control to load, so that whatever the
  // caller asks next goes to a control that can do it.
  auto loaded = std::make_shared<bool>(false);
  full->Bind(wxEVT_MEDIA_LOADED, [loaded](wxMediaEvent& e) {
    *loaded = true;
    e.Skip();
  });
  const bool running = small->GetState() == wxMEDIASTATE_PLAYING;
  small->Pause();
  frame->ShowFullScreen(true);
  // The host may close or the player end while the loop runs.
  wxWeakRef<wxFrame> frameAlive(frame);
  wxWeakRef<wxMediaCtrl> fullAlive(full);
  VIOPLAYER* raw = &p;
  if (!platform::ui::RunModalLoop([loaded] { return *loaded; }, kLoadMs) || !Players().contains(raw) ||
      !frameAlive || !fullAlive || raw->media != small) {
    if (fullAlive) fullAlive->Destroy();
    if (frameAlive) frameAlive->Destroy();
    return;
  }
  const wxFileOffset at = small->Tell();
  full->SetVolume(small->GetVolume());
  if (small->GetPlaybackRate() > 0) full->SetPlaybackRate(small->GetPlaybackRate());
  full->Seek(at);
  if (running)
    full->Play();
  else
    full->Pause();
  small->Hide();
  p.hostMedia = small;
  p.media = full;
  p.fullScreen = frame;
  full->SetFocus();
}

void LeaveFullScreen(VIOPLAYER& p) {
  wxFrame* frame = p.fullScreen;
  if (!frame) return;
  wxMediaCtrl* full = p.media;
  wxMediaCtrl* small = p.hostMedia;
  p.fullScreen = nullptr;
  p.hostMedia = nullptr;
  p.media = small;
  wxWindow* host = platform::ui::GetHandleWindow(p.host);
  if (small && host) {
    const wxFileOffset at = full ? full->Tell() : small->Tell();
    const bool running = full && full->GetState() == wxMEDIASTATE_PLAYING;
    small->SetSize(wxRect(wxPoint(0, 0), host->GetClientSize()));
    small->Show();
    small->Seek(at);
    if (running) small->Play();
  }
  if (full) full->Stop();
  frame->Destroy();
}
void Finished(VIOPLAYER& p) {
  LeaveFullScreen(p);
  p.playEnd = -1;
  p.playing = false;
  if (p.watch) p.watch->Stop();
  PostMessage(p.notify, WM_COMMAND, kPlayFinished, 0);
}

// A play that is stopped or replaced by another before its end is told to
// the notify window as ended otherwise.
void Interrupted(VIOPLAYER& p) {
  if (!p.playing) return;
  p.playing = false;
  PostMessage(p.notify, WM_COMMAND, kPlayEndedOtherwise, 0);
}

LPARAM PointParam(const wxPoint& at) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(at.y & 0xFFFF) << 16) | static_cast<std::uint32_t>(at.x & 0xFFFF));
}

// The picture's mouse and keys go on to the host window; a mouse move is
// told with its own mark and no position. Where full screen is allowed a
// double click switches it on and off; a click or a key leaves it.
void ForwardInput(VIOPLAYER* raw, wxMediaCtrl* media) {
  constexpr WPARAM kMouseMoveMark = 0x13138686;
  constexpr WPARAM kLeftButton = 0x0001;
  media->Bind(wxEVT_MOTION, [raw](wxMouseEvent& e) {
    if (Players().contains(raw)) SendMessage(raw->host, WM_MOUSEMOVE, kMouseMoveMark, 0);
    e.Skip();
  });
  media->Bind(wxEVT_LEFT_DOWN, [raw](wxMouseEvent& e) {
    if (!Players().contains(raw)) return e.Skip();
    LeaveFullScreen(*raw);
    SendMessage(raw->host, WM_LBUTTONDOWN, kLeftButton, PointParam(e.GetPosition()));
    e.Skip();
  });
  media->Bind(wxEVT_LEFT_DCLICK, [raw](wxMouseEvent& e) {
    if (!Players().contains(raw)) return e.Skip();
    if (raw->fullScreen)
      LeaveFullScreen(*raw);
    else if (raw->fullScreenAllowed)
      EnterFullScreen(*raw);
    SendMessage(raw->host, WM_LBUTTONDBLCLK, kLeftButton, PointParam(e.GetPosition()));
    e.Skip();
  });
  media->Bind(wxEVT_KEY_DOWN, [raw](wxKeyEvent& e) {
    if (!Players().contains(raw)) return e.Skip();
    LeaveFullScreen(*raw);
    SendMessage(raw->host, WM_KEYDOWN, static_cast<WPARAM>(e.GetRawKeyCode()), 0);
    e.Skip();
  });
}

}  // namespace
}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

VMB_EXPORT void* VIODRIVER_PlayBeginEx(const char* name, HWND host, HWND notify,
                                                                  DWORD flags) {
  if (!name) return nullptr;
  wxWindow* parent = platform::ui::GetHandleWindow(host);
  if (!parent) return nullptr;
  const bool stream = IsStreamName(name);
  MPEGINFO info;
  if (!(stream ? ScanStream(name, info) : ScanMpegFile(name, info))) return nullptr;
  auto p = std::make_unique<VIOPLAYER>();
  p->host = host;
  p->notify = notify;
  p->audioOnly = !info.hasVideo;
  p->rate = p->audioOnly ? info.AudioRate : info.VideoRate;
  p->length = p->audioOnly ? info.sampleCount : info.frameCount;
  if (p->rate <= 0) return nullptr;
  p->path = name;
  if (stream) {
    p->memoryFile = CopyStream(name);
    if (p->memoryFile < 0) return nullptr;
    p->path = "/proc/self/fd/" + std::to_string(p->memoryFile);
  }
  char ini[260] = {};
  k32GetKavloIniFileName(ini, sizeof ini);
  const VioSwitches switches = ReadSwitches(ini);
  PreferFfmpegDecoders(switches.kavloVideoPlay == 1, switches.kavloAudioPlay == 1);
  wxMediaCtrl* media = MakeMedia(p.get(), parent, wxPoint(0, 0), parent->GetClientSize());
  if (!media) return nullptr;
  p->media = media;
  // AC-3 sound plays only when the switches say so; otherwise it stays mute.
  if (info.audioType == kAudioAc3 && !switches.playAc3) p->media->SetVolume(0);
  p->byFrame = switches.seekByFrame != 0;
  VIOPLAYER* raw = p.get();
  media->Bind(wxEVT_MEDIA_LOADED, [raw, media, flags](wxMediaEvent&) {
    if (Players().contains(raw) && raw->media == media && !(flags & 1) && raw->playEnd < 0)
      media->Pause();  // shows the first frame
  });
  p->watch = std::make_unique<wxTimer>();
  p->watch->Bind(wxEVT_TIMER, [raw](wxTimerEvent&) {
    if (!Players().contains(raw) || raw->playEnd < 0 || !raw->media) return;
    if (ToUnits(*raw, raw->media->Tell()) >= raw->playEnd) {
      raw->media->Pause();
      Finished(*raw);
    }
  });
  Players().insert(p.get());
  return p.release();
}

VMB_EXPORT void* VIODRIVER_PlayBegin(const char* name, HWND host, HWND notify) {
  return VIODRIVER_PlayBeginEx(name, host, notify, 0);
}

VMB_EXPORT long VIODRIVER_Play(void* handle, long duration) {
  VIOPLAYER* p = Find(handle);
  if (!p) return kPlayBadHandle;
  Interrupted(*p);
  const std::int64_t start = ToUnits(*p, p->media->Tell());
  // A play to the end of the file finishes through the control's own end.
  p->playEnd = duration > 0 && start + duration < p->length ? start + duration : -1;
  if (!p->media->Play()) {
    p->playEnd = -1;
    PostMessage(p->notify, WM_COMMAND, kPlayEndedOtherwise, 0);
    return kPlayBadHandle;
  }
  p->playing = true;
  if (p->playEnd >= 0) p->watch->Start(kWatchMs);
  return 1;
}

VMB_EXPORT long VIODRIVER_PlayStop(void* handle) {
  VIOPLAYER* p = Find(handle);
  if (!p) return kPlayBadHandle;
  p->playEnd = -1;
  p->watch->Stop();
  p->media->Pause();
  Interrupted(*p);
  return Position(*p);
}

VMB_EXPORT long VIODRIVER_PlayPause(void* handle) {
  VIOPLAYER* p = Find(handle);
  if (!p) return kPlayBadHandle;
  p->media->Pause();
  return Position(*p);
}

VMB_EXPORT long VIODRIVER_PlayGoto(void* handle, long position) {
  VIOPLAYER* p = Find(handle);
  if (!p) return kPlayBadHandle;
  const std::int64_t to = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(p->length - 1, 0));
  return p->media->Seek(static_cast<wxFileOffset>(ToMs(*p, to).GetValue())) >= 0 ? 1 : kPlayBadHandle;
}

VMB_EXPORT long VIODRIVER_PlayGetCurrentPos(void* handle) {
  VIOPLAYER* p = Find(handle);
  return p ? Position(*p) : kPlayBadHandle;
}

VMB_EXPORT long VIODRIVER_PlaySetWindowSize(void* handle, int width, int height) {
  VIOPLAYER* p = Find(handle);
  if (!p || width < 0 || height < 0) return 0;
  (p->hostMedia ? p->hostMedia.get() : p->media.get())->SetSize(width, height);
  return 1;
}

VMB_EXPORT long VIODRIVER_PlaySetStatus(void* handle, const VIOPLAYSTATUS* status) {
  VIOPLAYER* p = Find(handle);
  if (!p || !status) return kPlayBadHandle;
  if (status->dwFlags & 0x18) {
    p->media->Show((status->dwFlags & 0x8) != 0);
    p->media->SetVolume((status->dwFlags & 0x10) ? 1.0 : 0.0);
  }
  if (status->dwFlags & 0x20) p->fullScreenAllowed = status->bFullScreen != 0;
  if (status->dwFlags & 0x1) return p->media->SetPlaybackRate(status->dwSpeed / 1000.0) ? 1 : 0;
  return 1;
}

VMB_EXPORT long VIODRIVER_PlayGetStatus(void*, DWORD* status) {
  if (status) *status = 20;
  return 1;
}

VMB_EXPORT void VIODRIVER_PlayEnd(void* handle) {
  auto* p = static_cast<VIOPLAYER*>(handle);
  if (!Players().erase(p)) return;
  p->watch->Stop();
  for (wxMediaCtrl* media : {p->hostMedia.get(), p->media.get()}) {
    if (!media) continue;
    media->Stop();
    media->Destroy();
  }
  if (wxFrame* frame = p->fullScreen) frame->Destroy();
  delete p;
}

VMB_EXPORT long VIODRIVER_PlayUpdate(void* handle) {
  VIOPLAYER* p = Find(handle);
  if (!p) return 0;
  p->media->Refresh();
  return 1;
}

VMB_EXPORT long VIODRIVER_DisplayFromFile() { return 0; }
}
