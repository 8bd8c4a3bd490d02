#pragma once
// The one object through which the video and still dialogs talk to the
// capture manager: it starts and stops a session with a preview window,
// connects a driver, caches the driver, format and frame-rate lists, keeps the
// capture settings of the settings file and records to a temporary file.
// Everything runs on the dialog's thread; notifications of the session go to
// the module's current capture dialog.

#include <string>
#include <vector>

#include "CapMgr/CapMgr.h"
#include "platform/WaveFormat.h"
#include "platform/WinTypes.h"

// What a dialog that captures is told by the manager's session.
class ICaptureDialog {
 public:
  virtual ~ICaptureDialog() = default;
  virtual void OnCaptureStarted() = 0;
  virtual void OnCaptureElapsed(DWORD elapsedMs) = 0;
  virtual void OnCloseRequest() = 0;
};

// The module's current capture dialog (null outside a capture); the video
// and still dialogs set it while they can receive notifications.
void SetCurrentCaptureDialog(ICaptureDialog* dialog);
ICaptureDialog* GetCurrentCaptureDialog();

// Capture state of the module: 0 idle, 1 stopping, 2 first progress seen,
// 3 recording (a stop request is honoured from here on).
int GetCaptureState();

// The session callback of every manager of the module.
int CaptureNotify(int code, void* record);

// Pieces of the front end that the manager calls and the module provides.
// Unset hooks fall back to: the settings file "vmbVideo.ini" in the
// application-data folder; the system's sound capture devices as ALSA sees
// them; no audio dialog (quality unchanged); no texts (errors 5000 carry
// none); no message dispatch during a recording.
struct CaptureHooks {
  // Full path of the settings file; false when it cannot be made.
  bool (*videoIniPath)(std::string& path) = nullptr;
  // True when the system has a sound input device.
  bool (*hasWaveInput)() = nullptr;
  // Runs the audio quality dialog owned by `owner` with `quality`
  // preselected; true on OK with the chosen quality in `quality`.
  bool (*audioDialog)(HWND owner, int& quality) = nullptr;
  // A text of the front end's resource library ("" when missing).
  std::string (*resourceText)(int id) = nullptr;
  // Dispatches the thread's pending window messages (called between frames
  // of a recording, so that the dialog's buttons work while it runs).
  void (*pumpMessages)() = nullptr;
};
void SetCaptureHooks(const CaptureHooks& hooks);
const CaptureHooks& GetCaptureHooks();

// The settings file of the front end when no hook names it: the
// application-data folder + "vmbVideo.ini"; false (error 4014) when the
// path is longer than 260.
bool DefaultVideoIniPath(std::string& path);
// True when ALSA knows a sound capture device.
bool SystemHasWaveInput();

// Error source of the dialogs and the capture manager.
constexpr int VIDEO_SRC_CAPTURE = 16313;
// Texts of the front end's resource library shown with error 5000.
constexpr int IDS_CAP_NO_DRIVER = 32796;
constexpr int IDS_CAP_CONNECT_FAILED = 32797;

// Settings of section "VMBVideoCaputre".
constexpr DWORD CAPTURE_LIMIT_MAX_MS = 360000;

struct CaptureDriver {
  std::string name;
  std::string description;
};

class CveCaptureManager {
 public:
  CveCaptureManager();
  // Stops a session that is still open (also the one a failed Start left).
  ~CveCaptureManager();
  CveCaptureManager(const CveCaptureManager&) = delete;
  CveCaptureManager& operator=(const CveCaptureManager&) = delete;

  BOOL Start(HWND previewWindow);
  BOOL Stop();
  BOOL IsConnected() const { return m_connected; }
  DWORD GetHandle() const { return m_handle; }
  HWND GetPreviewWindow() const { return m_preview; }

  BOOL GetDrivers(const std::vector<CaptureDriver>** list);
  int GetDriverCount() const { return m_driverCount; }
  int GetCurrentDriver();
  BOOL SwitchDriver(int index);
  DWORD GetCapability() const { return m_capability; }

  BOOL HasOwnSound();
  BOOL SetPreviewMode();
  BOOL ShowAudioDialog(HWND owner);
  BOOL GetTempCaptureName(std::string& path);
  BOOL CaptureVideo();
  BOOL IsCapturing() const { return m_capturing; }
  // The file the last CaptureVideo recorded into.
  const std::string& GetCaptureFile() const { return m_captureFile; }

  BOOL GetFrameRates(const std::vector<DWORD>** list, int* count);
  int GetCurrentFrameRate();
  void SetCurrentFrameRate(int index) { m_curFrameRate = index; }

  BOOL GetVideoFormats(const std::vector<KVC_VIDEOFORMAT>** list, int* count);
  BOOL SelectFrameSize(int width, int height);
  BOOL GetFrameSize(int* width, int* height);

  // Ends the running capture at the next idle notification, once it has
  // reported progress twice; earlier requests are ignored.
  static void RequestStop();

  // Settings.
  const std::string& GetWorkingFolder() const { return m_workingFolder; }
  void SetWorkingFolder(const std::string& folder);
  BOOL GetNeedAudio() const { return m_needAudio; }
  void SetNeedAudio(BOOL on) { m_needAudio = on ? 1 : 0; }
  int GetAudioQuality() const { return m_audioQuality; }
  void SetAudioQuality(int quality) { m_audioQuality = quality; }
  BOOL GetAutoStop() const { return m_autoStop; }
  void SetAutoStop(BOOL on) { m_autoStop = on ? 1 : 0; }
  DWORD GetLimitTime() const { return m_limitTime; }
  void SetLimitTime(DWORD ms) { m_limitTime = ms > CAPTURE_LIMIT_MAX_MS ? CAPTURE_LIMIT_MAX_MS : ms; }

  // The PCM format of an audio quality (0 CD stereo, 1 radio, 2 telephone).
  static WAVEFORMATEX AudioFormatOf(int quality);
  // "30" for whole rates, else "29.970".
  static std::string FormatFrameRate(DWORD rateX1000);
  // The request kvcCaptureVideo receives for these settings.
  static KVC_CAPTUREREQ MakeCaptureRequest(const char* path, DWORD rateX1000, BOOL needAudio,
                                           BOOL autoStop, DWORD limitMs);

 private:
  void LoadSettings();
  void SaveSettings();

  HWND m_preview = nullptr;
  DWORD m_handle = 0;
  BOOL m_connected = 0;
  std::vector<CaptureDriver> m_drivers;
  bool m_driversCached = false;
  int m_driverCount = -1;
  int m_currentDriver = -1;
  DWORD m_capability = 0;
  BOOL m_needAudio = 1;
  BOOL m_capturing = 0;
  std::string m_workingFolder;
  int m_audioQuality = 1;
  std::vector<KVC_VIDEOFORMAT> m_formats;
  bool m_formatsCached = false;
  std::vector<DWORD> m_frameRates;
  bool m_ratesCached = false;
  int m_curFrameRate = 0;
  BOOL m_autoStop = 0;
  DWORD m_limitTime = 10000;
  std::string m_iniPath;
  std::string m_captureFile;
  int m_storedNeedAudio = 1;
};
