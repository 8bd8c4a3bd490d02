/*
 * Plays one video or sound file at a time through a playback handle made by a factory, and words
 * the file's size, date, type and length for display. Open describes the file, prepares the handle
 * and works out the range, rate and step that later position calls rely on. Requests go to the
 * handle through Act. Positions count frames for a video and samples for a sound. The playing and
 * stopped flags are kept apart from the handle, and a paused file has neither set. The end of
 * playback is noticed through Poll or OnPlayEnd.
 */
#include "preview/MediaPlayer.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/TextCodec.h"

namespace preview {

namespace {
// GoToEnd moves this many times in a row: one seek does not always land
// on the last frames of a long file.
constexpr int kEndSeekRepeats = 5;

// A dot in a folder name does not count: "/a.b/c" has its last dot before its last slash and gives
// an empty extension.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}
}  // namespace

CMediaPlayer::CMediaPlayer(PlaybackFactory factory, DescribeFn describe)
    : m_factory(std::move(factory)), m_describe(std::move(describe)) {
  // Without a describe function the file is read by kVideoGetFileInfo, and a result of 0 or less
  // counts as a failure.
  if (!m_describe) m_describe = [](KVIDEOFILEINFO& info) { return kVideoGetFileInfo(&info) > 0; };
}

CMediaPlayer::~CMediaPlayer() { m_handle.reset(); }

// An empty time format keeps the present one, while an empty suffix does replace the old. The
// format must take three ints (hours, minutes, seconds), because FormatTime hands it straight to
// snprintf.
void CMediaPlayer::SetTexts(std::string timeFormat, std::string typeSuffix) {
  if (!timeFormat.empty()) m_timeFormat = std::move(timeFormat);
  m_typeSuffix = std::move(typeSuffix);
}

// Without a handle the answer is 0, which is why callers need not test for one. Position then also
// reports 0, since nothing writes its variable.
int CMediaPlayer::Act(int action, INT_PTR p1, INT_PTR p2, INT_PTR p3) {
  return m_handle ? m_handle->Action(action, p1, p2, p3) : 0;
}

int CMediaPlayer::Position() {
  int pos = 0;
  Act(kPlayGetPos, reinterpret_cast<INT_PTR>(&pos));
  return pos;
}

void CMediaPlayer::Repaint() {
  if (m_repaint) m_repaint();
}

// The factory receives m_info and both windows, so these must be filled in before the call.
bool CMediaPlayer::Begin() {
  m_handle = m_factory ? m_factory(m_info, m_hPlay, m_hNotify) : nullptr;
  return m_handle != nullptr;
}

void CMediaPlayer::RenewHandle() {
  // A new handle is prepared as Open prepares the first, and shows the
  // file's first frame; a handle left unprepared plays nothing.
  m_handle.reset();
  // On failure the file stays open but has no handle, and later requests end in Act without
  // effect.
  if (!Begin()) return;
  if (Act(kPlayPrepare, m_info.bHasVideo, m_info.bHasAudio) != 1) {
    m_handle.reset();
    return;
  }
  Act(kPlayFit);
  if (m_info.bHasVideo) Act(kPlayShowFrame);
}

int CMediaPlayer::Open(const std::string& path, HWND playWindow, HWND notifyWindow) {
  // The same path, compared without regard to case, leaves the running playback and its windows
  // untouched.
  if (m_bOpen && platform::EqualsNoCase(path, m_path)) return 1;
  m_hPlay = playWindow;
  m_hNotify = notifyWindow ? notifyWindow : playWindow;
  m_bPlaying = false;
  // Close must come before m_info is overwritten, because it frees what the previous description
  // holds.
  Close();
  m_info = KVIDEOFILEINFO{};
  m_bStopped = true;
  // The name has to fit with its terminating zero. The previous file is closed by now, so a path
  // that is too long leaves the player empty.
  if (path.size() >= sizeof m_info.szFileName) return 0;
  std::memcpy(m_info.szFileName, path.c_str(), path.size() + 1);
  bool ok = m_describe(m_info);
  // A stream without a size cannot be shown: it counts as no video.
  if (ok && (m_info.nWidth == 0 || m_info.nHeight == 0)) m_info.bHasVideo = 0;
  if (ok) ok = Begin();
  if (ok && Act(kPlayPrepare, m_info.bHasVideo, m_info.bHasAudio) != 1) {
    m_handle.reset();
    ok = false;
  }
  if (!ok) {
    // m_bOpen is still false here, so a later Close will not free the description; it has to be
    // freed on this path.
    kVideoFreeFileInfo(&m_info);
    m_info = KVIDEOFILEINFO{};
    return 0;
  }
  if (m_info.bHasVideo) {
    m_nRange = static_cast<int>(m_info.nFrames);
    // The rate is given in frames per thousand seconds: 25000 becomes 25.0 a second, and the step
    // becomes the 25 frames of one second.
    m_fps = m_info.dwFrameRate * 0.001;
    m_nStep = std::max<int>(1, static_cast<int>(m_info.dwFrameRate / KVIDEO_FRAME_RATE_SCALE));
  } else {
    // A sound's range is its last position, so 16000 samples give 15999. Its step is one second of
    // samples, and at least 1 so that stepping still moves.
    m_nRange = std::max(0, static_cast<int>(m_info.nAudioSamples) - 1);
    m_fps = 0;
    m_nStep = std::max<int>(1, static_cast<int>(m_info.nSampleRate));
  }
  m_bOpen = true;
  m_path = path;
  Act(kPlayFit);
  if (m_info.bHasVideo) Act(kPlayShowFrame);
  // The texts come last because FormatTime gives zero until m_bOpen, the range and the rate are
  // set.
  FillInfo(path);
  return 1;
}

void CMediaPlayer::Close() {
  if (m_handle) {
    Act(kPlayStop);
    m_handle.reset();
  }
  m_bPlaying = false;
  // The description is freed only for an open file, which keeps a second Close from freeing it
  // twice.
  if (m_bOpen) kVideoFreeFileInfo(&m_info);
  m_bOpen = false;
  m_path.clear();
  Repaint();
  m_texts = MEDIAINFO{};
}

// The position is read after the halt and before the refit, so that playback goes on from the same
// place once the frame is redrawn. Client sizes of 8 or less in either direction are ignored.
void CMediaPlayer::Layout(int clientWidth, int clientHeight) {
  if (!m_bOpen || clientWidth - 8 <= 0 || clientHeight - 8 <= 0) return;
  int pos = 0;
  if (m_bPlaying) {
    Act(kPlayHalt);
    pos = Position();
  }
  Act(kPlayFit);
  if (m_info.bHasVideo) Act(kPlayShowFrame);
  if (m_bPlaying) {
    Act(kPlaySeek, pos);
    Act(kPlayRange, 0, m_nRange, pos);
  }
  Repaint();
}

void CMediaPlayer::Redraw() {
  if (!m_bOpen) return;
  Act(kPlayFit);
  if (m_info.bHasVideo) Act(kPlayShowFrame);
}

void CMediaPlayer::Play() {
  if (!m_bOpen) return;
  m_bPlaying = true;
  m_bStopped = false;
  Act(kPlayFit);
  if (m_info.bHasVideo) Act(kPlayShowFrame);
  int pos = Position();
  // Play at the end starts over: with a range of 250, position 249 or later becomes 0.
  if (pos >= m_nRange - 1) pos = 0;
  Act(kPlayRange, 0, m_nRange, pos);
}

void CMediaPlayer::Pause() {
  if (!m_bOpen) return;
  m_bPlaying = false;
  Act(kPlayStop);
}

void CMediaPlayer::Stop() {
  if (!m_bOpen) return;
  m_bStopped = true;
  m_bPlaying = false;
  // For these format kinds a stop replaces the handle instead of sending kPlayStop; one of them
  // applies only when there is no video.
  if ((m_info.dwFormatKind == kFormatRestartOnStopNoVideo && !m_info.bHasVideo) ||
      m_info.dwFormatKind == kFormatRestartOnStop)
    RenewHandle();
  else
    Act(kPlayStop);
}

void CMediaPlayer::Seek(int position) {
  if (!m_bOpen) return;
  // The upper bound is the range itself, one past a video's last frame index.
  position = std::clamp(position, 0, m_nRange);
  if (m_bPlaying) Act(kPlayHalt);
  Act(kPlaySeek, position);
  if (m_bPlaying) Act(kPlayRange, 0, m_nRange, position);
}

void CMediaPlayer::Rewind() { Seek(0); }

void CMediaPlayer::Restart() {
  if (!m_bOpen || !m_bPlaying) return;
  Act(kPlayHalt);
  Act(kPlayRange, 0, m_nRange, 0);
}

void CMediaPlayer::StepBack() {
  if (!m_bOpen) return;
  if (m_bPlaying) Act(kPlayHalt);
  const int p = Position();
  // With a step of 25, position 10 goes to 0 and position 60 to 35.
  const int target = p <= m_nStep ? 0 : p - m_nStep;
  if (target != p) Act(kPlaySeek, target);
  // While playing, the range call restarts from the target even if it did not move, because the
  // halt above stopped the handle. When not playing, the frame is redrawn only after a real move.
  if (m_bPlaying)
    Act(kPlayRange, 0, m_nRange, target);
  else if (target != p && m_info.bHasVideo)
    Act(kPlayShowFrame);
}

void CMediaPlayer::StepForward() {
  if (!m_bOpen) return;
  if (m_bPlaying) Act(kPlayHalt);
  const int p = Position();
  int target = 0;
  // The target never passes range - 1: from 240 with step 25 and range 250 it is min(265, 249) =
  // 249. An empty range gives 0.
  if (m_nRange > 0) target = p >= m_nRange - 1 ? m_nRange - 1 : std::min(p + m_nStep, m_nRange - 1);
  if (target != p) Act(kPlaySeek, target);
  if (m_bPlaying)
    Act(kPlayRange, 0, m_nRange, target);
  else if (target != p && m_info.bHasVideo)
    Act(kPlayShowFrame);
}

void CMediaPlayer::GoToEnd() {
  if (!m_bOpen) return;
  Act(kPlayHalt);
  if (m_nRange > kLongRange) {
    for (int i = 0; i < kEndSeekRepeats; ++i) Act(kPlaySeek, m_nRange - 2);
  } else {
    Act(kPlaySeek, m_nRange);
  }
  if (m_bPlaying && m_bLoop) Act(kPlayRange, 0, m_nRange, m_nRange);
}

int CMediaPlayer::Poll() {
  if (!m_bOpen) return 0;
  const int pos = Position();
  if (pos >= m_nRange - 1) {
    // Restart does nothing unless the file is playing, so a looping file paused at its end stays
    // paused. The position returned is the one read before the restart or stop.
    if (m_bLoop)
      Restart();
    else
      Stop();
  }
  return pos;
}

void CMediaPlayer::OnPlayEnd() {
  if (!m_bOpen) return;
  if (m_bLoop) {
    Act(kPlayRange, 0, m_nRange, 0);
    return;
  }
  RenewHandle();
  m_bStopped = true;
  m_bPlaying = false;
}

std::string CMediaPlayer::FormatTime(int position) const {
  double seconds = 0;
  if (m_bOpen) {
    // 250 frames at 25 a second give 10 seconds. A rate of zero gives 0 instead of a division by
    // zero.
    if (m_info.bHasVideo)
      seconds = m_fps > 0 ? position / m_fps : 0;
    else
      seconds = m_info.nSampleRate ? static_cast<double>(position) / m_info.nSampleRate : 0;
  }
  const long s = std::max(0L, static_cast<long>(seconds));
  char text[64];
  std::snprintf(text, sizeof text, m_timeFormat.c_str(), static_cast<int>(s / 3600),
                static_cast<int>((s % 3600) / 60), static_cast<int>(s % 60));
  return text;
}

void CMediaPlayer::FitSize(int a, int b, int out[2]) const {
  const long w = m_info.nWidth;
  const long h = m_info.nHeight;
  if (!m_bOpen || !m_info.bHasVideo || w <= 0 || h <= 0) {
    out[0] = std::max(1, a);
    out[1] = std::max(1, b);
    return;
  }
  // f is the width that fits the full height b, and g the height that fits the full width a. For
  // 640 x 480 in 800 x 300, f is 400 and the result 400 x 300; in 400 x 400, f is 533, too wide,
  // so g = 300 decides and gives 400 x 300.
  const long f = static_cast<long>(b) * w / h;
  const long g = static_cast<long>(a) * h / w;
  if (f < a) {
    out[0] = static_cast<int>(f);
    out[1] = static_cast<int>(f * h / w);
  } else {
    out[0] = static_cast<int>(g * w / h);
    out[1] = static_cast<int>(g);
  }
  // Integer division can reach 0 in a tiny box, so each side is raised to at least 1.
  out[0] = std::max(1, out[0]);
  out[1] = std::max(1, out[1]);
}

void CMediaPlayer::GetInfo(MEDIAINFO* out) const {
  if (out) *out = m_texts;
}

void CMediaPlayer::FillInfo(const std::string& path) {
  m_texts = MEDIAINFO{};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // Whole kilobytes, rounded down: 1023 bytes show as 0KB. A file that cannot be read by stat
    // leaves size and date empty.
    m_texts.size = std::to_string(static_cast<long long>(st.st_size / 1024)) + "KB";
    std::tm tm{};
    const time_t t = st.st_mtime;
    gmtime_r(&t, &tm);
    char date[128];
    if (std::strftime(date, sizeof date, "%c", &tm)) m_texts.date = date;
  }
  if (m_typeNamer) m_texts.type = m_typeNamer(path);
  if (m_texts.type.empty()) m_texts.type = platform::AsciiUpper(ExtensionOf(path)) + m_typeSuffix;
  // A sound's last position is one unit short of its length.
  m_texts.duration = FormatTime(m_info.bHasVideo ? m_nRange : m_nRange + 1);
}

std::string ShellTypeName(const std::string& path) {
  gboolean uncertain = FALSE;
  // No file content is passed, so the guess rests on the name alone. An unknown type returns an
  // empty string, which makes FillInfo fall back to the extension if this function is its type
  // namer.
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  std::string out;
  if (type && !g_content_type_is_unknown(type)) {
    if (gchar* desc = g_content_type_get_description(type)) {
      out = desc;
      g_free(desc);
    }
  }
  g_free(type);
  return out;
}

}  // namespace preview
