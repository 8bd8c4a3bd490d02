#pragma once
// The preview's media player: opens a video or sound file, plays, pauses,
// stops, seeks, steps by about a second, loops and tells positions as times.
// Playback itself happens behind a playback handle (the windows' media
// control); the player keeps the state and the position arithmetic and is
// tested without a display. Positions are frames for a file with video and
// sound units (sample frames) for a file without.

#include <functional>
#include <memory>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "platform/WinTypes.h"

namespace preview {

// Actions of a playback handle; arguments not named are 0.
enum PlayAction : int {
  kPlayRange = 1,      // p2 end, p3 start: plays from start to end, asynchronously
  kPlayStop = 2,       // stops playing, the position stays
  kPlayHalt = 3,       // halts before a seek or a new layout
  kPlaySeek = 4,       // p1 the position
  kPlayGetPos = 5,     // p1 points at an int that receives the position
  kPlayShowFrame = 6,  // shows the current frame (files with video)
  kPlayPrepare = 7,    // p1 video streams, p2 sound streams; 1 on success
  kPlayFit = 8,        // fits the output to the play window's size
};

// The end of playback reaches the notify window as WM_COMMAND with this
// control id and notification code.
constexpr UINT kPlayEndControl = 34438;
constexpr UINT kPlayEndNotify = 0x1314;

// Format codes of KVIDEOFILEINFO::dwFormatKind after which a stop takes a
// new playback handle instead of stopping the old one.
constexpr DWORD kFormatRestartOnStopNoVideo = 0x800;
constexpr DWORD kFormatRestartOnStop = 0x20000;

// Past this range a file is long: seeks near its end stop short of the
// last two positions, which some files never reach.
constexpr int kLongRange = 100;

// One file's playback handle.
class IMediaPlayback {
 public:
  virtual ~IMediaPlayback() = default;
  virtual int Action(int action, INT_PTR p1, INT_PTR p2, INT_PTR p3) = 0;
};

// Takes a playback handle for a described file, with its output in `play`
// and its end notices sent to `notify`; null when it cannot.
using PlaybackFactory =
    std::function<std::unique_ptr<IMediaPlayback>(const KVIDEOFILEINFO& info, HWND play, HWND notify)>;
// Fills the record whose path is at byte 4; false when the file is not a
// video or sound file that can be read (the video library by default).
using DescribeFn = std::function<bool(KVIDEOFILEINFO& info)>;

// The texts of an open file.
struct MEDIAINFO {
  std::string type;
  std::string size;
  std::string duration;
  std::string date;
};

class CMediaPlayer {
 public:
  explicit CMediaPlayer(PlaybackFactory factory = {}, DescribeFn describe = {});
  ~CMediaPlayer();
  CMediaPlayer(const CMediaPlayer&) = delete;
  CMediaPlayer& operator=(const CMediaPlayer&) = delete;

  void SetFactory(PlaybackFactory factory) { m_factory = std::move(factory); }
  // Called to repaint the play window (after a close or a new layout).
  void SetRepaint(std::function<void()> repaint) { m_repaint = std::move(repaint); }
  // The time format (hours, minutes, seconds) and the suffix after an
  // upper-case extension that names an unknown type.
  void SetTexts(std::string timeFormat, std::string typeSuffix);
  // The type name of a file (ShellTypeName in the program); without one,
  // or when it names none, the upper-case extension and the suffix.
  void SetTypeNamer(std::function<std::string(const std::string& path)> namer) { m_typeNamer = std::move(namer); }

  // 1 when the file is open (at once when it already is, the path compared
  // without case), else 0 with the player closed.
  int Open(const std::string& path, HWND playWindow, HWND notifyWindow = nullptr);
  void Close();
  // The play window's size changed (client size given).
  void Layout(int clientWidth, int clientHeight);
  void Play();
  void Pause();
  void Stop();
  void Rewind();
  void GoToEnd();
  void StepBack();
  void StepForward();
  void ToggleLoop() { m_bLoop = !m_bLoop; }
  void SetLoop(bool loop) { m_bLoop = loop; }
  void Seek(int position);
  // The position; at the end it stops the player, or starts again when looping.
  int Poll();
  void Restart();
  // The playback handle reported the end.
  void OnPlayEnd();
  void Redraw();

  std::string FormatTime(int position) const;
  // The largest size of the video's aspect inside (width, height), each at
  // least 1; the size itself for a file without video.
  void FitSize(int width, int height, int out[2]) const;
  void GetInfo(MEDIAINFO* out) const;

  bool IsOpen() const { return m_bOpen; }
  bool IsPlaying() const { return m_bPlaying; }
  bool IsStopped() const { return m_bStopped; }
  bool IsLooping() const { return m_bLoop; }
  bool HasVideo() const { return m_info.bHasVideo != 0; }
  int Range() const { return m_nRange; }
  int Step() const { return m_nStep; }
  const std::string& Path() const { return m_path; }
  const KVIDEOFILEINFO& Info() const { return m_info; }

 private:
  int Act(int action, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0);
  int Position();
  bool Begin();
  void RenewHandle();
  void FillInfo(const std::string& path);
  void Repaint();

  PlaybackFactory m_factory;
  DescribeFn m_describe;
  std::function<void()> m_repaint;
  std::function<std::string(const std::string&)> m_typeNamer;
  std::string m_timeFormat = "%d:%02d:%02d";
  std::string m_typeSuffix = " file";

  HWND m_hPlay = nullptr;
  HWND m_hNotify = nullptr;
  std::unique_ptr<IMediaPlayback> m_handle;
  int m_nRange = 0;
  double m_fps = 0;
  int m_nStep = 1;
  KVIDEOFILEINFO m_info{};
  std::string m_path;
  MEDIAINFO m_texts;
  bool m_bLoop = false;
  bool m_bOpen = false;
  bool m_bPlaying = false;
  bool m_bStopped = false;
};

// The type name of a file for the preview's texts: the desktop's
// description of its content type, empty when there is none.
std::string ShellTypeName(const std::string& path);

}  // namespace preview
