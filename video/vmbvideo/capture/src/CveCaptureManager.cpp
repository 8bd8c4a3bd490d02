/*
 * Runs capture sessions of the kvc library for a preview window and keeps their settings in an ini
 * file. Start opens the session, connects a driver and then loads the settings; the calls that
 * follow use the stored handle until Stop closes the session and writes the settings back. The
 * hooks, the current dialog and the stop state belong to the whole module, since the library's
 * callback is a plain function that gets no manager. While CaptureVideo waits for the library,
 * CaptureNotify advances that state, informs the dialog and answers 0 on idle to end the
 * recording.
 */
#include "vmbvideo/CveCaptureManager.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"

namespace {

// Section and key names must match the settings files already stored, spelling included; under
// another name each read would give its fallback.
constexpr const char* kSection = "VMBVideoCaputre";
constexpr int kErrMemory = 1001;
constexpr int kErrNoFormat = 3200;
constexpr int kErrPathTooLong = 4014;
constexpr int kErrWithText = 5000;

// The six rates every driver is offered, frames a second x 1000.
constexpr DWORD kFixedRates[] = {30000, 29970, 25000, 24000, 15000, 10000};

CaptureHooks g_hooks;
// Not owned: a dialog has to be unset here before it is destroyed, because CaptureNotify calls
// through this pointer.
ICaptureDialog* g_dialog = nullptr;
int g_state = 0;
// Set by RequestStop, acted on by the idle notification and cleared when CaptureVideo begins.
int g_stop = 0;

// Records the error and returns FALSE, so a caller can fail in one return statement. The place
// number, 1 to 5 in this file, tells which check failed when codes are equal. Without a text id or
// a text hook the record carries no text.
BOOL Fail(int code, int place, int textId = 0) {
  std::string text;
  if (textId && g_hooks.resourceText) text = g_hooks.resourceText(textId);
  c32SetDLLErrInfo(text.empty() ? nullptr : text.c_str(), code, 0, VIDEO_SRC_CAPTURE, place, 0);
  return FALSE;
}

// The buffer holds 1023 characters and the terminator; a longer value is cut.
std::string ReadText(const char* key, const std::string& fallback, const std::string& ini) {
  char buf[1024] = {};
  GetPrivateProfileString(kSection, key, fallback.c_str(), buf, sizeof buf, ini.c_str());
  return buf;
}

UINT ReadInt(const char* key, int fallback, const std::string& ini) {
  return GetPrivateProfileInt(kSection, key, fallback, ini.c_str());
}

void WriteInt(const char* key, long long value, const std::string& ini) {
  WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), ini.c_str());
}

// Gives an empty string on failure, otherwise a folder that ends in a slash so that a file name
// can be appended directly.
std::string AppDataFolder() {
  char buf[MAX_PATH] = {};
  if (!k32GetAppDataFolder(buf, MAX_PATH, 1, 1)) return {};
  std::string s = buf;
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bool IniPath(std::string& path) {
  return g_hooks.videoIniPath ? g_hooks.videoIniPath(path) : DefaultVideoIniPath(path);
}

bool HasWaveInput() { return g_hooks.hasWaveInput ? g_hooks.hasWaveInput() : SystemHasWaveInput(); }

}  // namespace

void SetCurrentCaptureDialog(ICaptureDialog* dialog) { g_dialog = dialog; }
ICaptureDialog* GetCurrentCaptureDialog() { return g_dialog; }
int GetCaptureState() { return g_state; }
void SetCaptureHooks(const CaptureHooks& hooks) { g_hooks = hooks; }
const CaptureHooks& GetCaptureHooks() { return g_hooks; }

bool DefaultVideoIniPath(std::string& path) {
  const std::string folder = AppDataFolder();
  if (folder.empty()) return false;
  path = folder + "vmbVideo.ini";
  if (path.size() > MAX_PATH) {
    path.clear();
    return Fail(kErrPathTooLong, 1);
  }
  return true;
}

bool SystemHasWaveInput() {
  int card = -1;
  // ALSA starts its walk at -1 and sets the number back to -1 after the last card; the device loop
  // below works the same way. A card whose control cannot be opened is passed over and the search
  // goes on.
  while (snd_card_next(&card) == 0 && card >= 0) {
    char name[32];
    snprintf(name, sizeof name, "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, name, 0) < 0) continue;
    int device = -1;
    bool found = false;
    snd_pcm_info_t* info;
    snd_pcm_info_alloca(&info);
    while (!found && snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
      snd_pcm_info_set_device(info, static_cast<unsigned>(device));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
      // The query is for the capture direction, so it fails on a device that only plays, and the
      // loop moves on.
      found = snd_ctl_pcm_info(ctl, info) == 0;
    }
    snd_ctl_close(ctl);
    if (found) return true;
  }
  return false;
}

int CaptureNotify(int code, void* record) {
  switch (code) {
    case KVC_NOTIFY_STARTED:
      // This holds up the calling thread for 300 ms before the dialog hears of the start.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (g_dialog) g_dialog->OnCaptureStarted();
      return 1;
    case KVC_NOTIFY_PROGRESS:
      // The first progress takes the state from 0 to 2, the second to 3, where it stays. This
      // happens before the dialog is told, so a dialog asking for the state inside its callback
      // sees the new value. It also counts when no dialog is set.
      g_state = g_state < 2 ? 2 : 3;
      if (g_dialog && record) g_dialog->OnCaptureElapsed(static_cast<const KVC_PROGRESS*>(record)->elapsedMs);
      return 1;
    case KVC_NOTIFY_IDLE:
      // Messages are dispatched before the stop flag is tested, so a press of the stop button
      // handled here ends the recording in this same notification.
      if (g_hooks.pumpMessages) g_hooks.pumpMessages();
      if (g_stop) {
        g_state = 1;
        return 0;
      }
      return 1;
    case KVC_NOTIFY_CLOSE:
      if (g_dialog) g_dialog->OnCloseRequest();
      return 1;
    default: return 0;
  }
}

void CveCaptureManager::RequestStop() {
  // A request in another state is dropped, not remembered, so the user has to ask again.
  if (g_state == 3) g_stop = 1;
}

CveCaptureManager::CveCaptureManager() = default;

CveCaptureManager::~CveCaptureManager() {
  // Stop sets the handle to 0, so a manager already stopped does nothing here.
  if (m_handle) Stop();
}

BOOL CveCaptureManager::Start(HWND previewWindow) {
  KVC_INITINFO info{};
  info.hwnd = previewWindow;
  info.style = WS_CHILD | WS_VISIBLE;
  info.notify = CaptureNotify;
  std::string ini;
  if (!IniPath(ini)) return FALSE;
  if (!kvcCaptureInit(ini.c_str(), &info)) return FALSE;
  m_iniPath = ini;
  m_preview = previewWindow;
  // Stored before the driver checks: when one of them fails, m_connected is still FALSE, but Stop
  // finds the handle and can close the session.
  m_handle = info.handle;
  m_driverCount = kvcGetTotalNumOfDrivers(m_handle);
  m_currentDriver = kvcGetCurrentDriverOrder(m_handle);
  if (m_currentDriver == -1) m_currentDriver = 0;
  if (m_driverCount <= 0) return Fail(kErrWithText, 2, IDS_CAP_NO_DRIVER);
  if (!kvcConnectDriver(m_handle, m_currentDriver)) return Fail(kErrWithText, 3, IDS_CAP_CONNECT_FAILED);
  m_capability = kvcGetCapability(m_handle);
  // Loaded only once a driver is connected. Stop likewise saves only when connected, so a failed
  // start cannot overwrite the stored settings with the defaults of the members.
  LoadSettings();
  m_connected = TRUE;
  return TRUE;
}

BOOL CveCaptureManager::Stop() {
  if (!m_connected) {
    // A start that failed after the session opened leaves it to close here.
    if (m_handle) kvcCaptureUninit(m_handle);
    m_handle = 0;
    return TRUE;
  }
  // Both calls are made before their results are combined, so a failed disconnect does not keep
  // the session from being closed or the settings from being saved.
  const BOOL disconnected = kvcDisconnectDriver(m_handle);
  const BOOL closed = kvcCaptureUninit(m_handle);
  SaveSettings();
  m_connected = FALSE;
  m_handle = 0;
  return disconnected && closed;
}

void CveCaptureManager::SetWorkingFolder(const std::string& folder) {
  m_workingFolder = folder;
  if (!m_workingFolder.empty() && m_workingFolder.back() != '/') m_workingFolder += '/';
}

void CveCaptureManager::LoadSettings() {
  SetWorkingFolder(ReadText("WorkingFolder", AppDataFolder(), m_iniPath));
  // The stored choice is kept beside the effective one, because a system without sound input
  // forces the latter to 0 and SaveSettings must still write back what the user chose.
  m_storedNeedAudio = static_cast<int>(ReadInt("NeedCaputreAudio", 1, m_iniPath));
  m_needAudio = HasWaveInput() ? m_storedNeedAudio : 0;
  m_audioQuality = static_cast<int>(ReadInt("AudioQuality", 1, m_iniPath));
  m_curFrameRate = static_cast<int>(ReadInt("CurFrameRate", 0, m_iniPath));
  m_autoStop = static_cast<BOOL>(ReadInt("AutoStop", 0, m_iniPath));
  // Read unsigned: a negative time is a huge one and takes the limit.
  SetLimitTime(ReadInt("LimitTime", 10000, m_iniPath));
}

void CveCaptureManager::SaveSettings() {
  WritePrivateProfileString(kSection, "WorkingFolder", m_workingFolder.c_str(), m_iniPath.c_str());
  // Without a sound input the switch was forced off; the stored choice stays.
  WriteInt("NeedCaputreAudio", HasWaveInput() ? m_needAudio : m_storedNeedAudio, m_iniPath);
  WriteInt("AudioQuality", m_audioQuality, m_iniPath);
  WriteInt("CurFrameRate", m_curFrameRate, m_iniPath);
  WriteInt("AutoStop", m_autoStop, m_iniPath);
  WriteInt("LimitTime", m_limitTime, m_iniPath);
}

BOOL CveCaptureManager::GetDrivers(const std::vector<CaptureDriver>** list) {
  if (!m_driversCached) {
    if (m_driverCount <= 0) return FALSE;
    // Filled aside and moved in only when complete, so a failed query leaves no partial list. The
    // list is built once, and the pointer handed out stays valid as long as the manager.
    std::vector<CaptureDriver> drivers;
    for (int i = 0; i < m_driverCount; ++i) {
      KVC_DRIVERINFO info{};
      if (!kvcGetDriverInfo(m_handle, i, &info)) return FALSE;
      // Ends the fixed-size texts by force, so that making strings of them cannot run past the
      // arrays.
      info.name[sizeof info.name - 1] = 0;
      info.description[sizeof info.description - 1] = 0;
      drivers.push_back({info.name, info.description});
    }
    m_drivers = std::move(drivers);
    m_driversCached = true;
  }
  if (list) *list = &m_drivers;
  return TRUE;
}

int CveCaptureManager::GetCurrentDriver() {
  m_currentDriver = kvcGetCurrentDriverOrder(m_handle);
  return m_currentDriver;
}

BOOL CveCaptureManager::SwitchDriver(int index) {
  if (!kvcDisconnectDriver(m_handle)) return FALSE;
  m_capability = 0;
  m_currentDriver = index;
  if (!kvcConnectDriver(m_handle, index)) return FALSE;
  m_capability = kvcGetCapability(m_handle);
  // The formats belong to the previous driver, so the next GetVideoFormats asks again; elements
  // reached through an earlier list pointer are gone. The frame rates stay, as they come from
  // constants and the settings file.
  m_formats.clear();
  m_formatsCached = false;
  return TRUE;
}

BOOL CveCaptureManager::HasOwnSound() {
  KVC_VIDEOFORMAT f{};
  if (!kvcGetVideoFormat(m_handle, &f)) return FALSE;
  return f.preference == 101 && f.soundMarker == -1;
}

BOOL CveCaptureManager::SetPreviewMode() {
  return kvcSetMode(m_handle, (m_capability & KVC_CAP_PREVIEW_OVERLAY) ? 1 : 2);
}

BOOL CveCaptureManager::ShowAudioDialog(HWND owner) {
  if (m_audioQuality < 0 || m_audioQuality > 2) m_audioQuality = 1;
  // The dialog works on a copy. Without a dialog, on cancel or with an unchanged choice, the
  // method reports success and sends nothing to the library.
  int quality = m_audioQuality;
  if (!g_hooks.audioDialog || !g_hooks.audioDialog(owner ? owner : m_preview, quality) ||
      quality == m_audioQuality)
    return TRUE;
  m_audioQuality = quality;
  const WAVEFORMATEX format = AudioFormatOf(quality);
  return kvcSetAudioFormat(m_handle, &format);
}

BOOL CveCaptureManager::GetTempCaptureName(std::string& path) {
  char ext[32] = {};
  if (!kvcGetExtensionName(m_handle, ext, sizeof ext)) return FALSE;
  // The name is fixed, so recordings in the same folder with the same extension share one path.
  // The extension comes without its dot.
  path = m_workingFolder + "iTav." + ext;
  return TRUE;
}

BOOL CveCaptureManager::CaptureVideo() {
  if (m_needAudio) {
    const WAVEFORMATEX format = AudioFormatOf(m_audioQuality);
    if (!kvcSetAudioFormat(m_handle, &format)) return FALSE;
  }
  std::string path;
  if (!GetTempCaptureName(path)) return FALSE;
  const std::vector<DWORD>* rates = nullptr;
  int count = 0;
  if (!GetFrameRates(&rates, &count)) return FALSE;
  // GetCurrentFrameRate first brings the index into the range of this list, so a stale index from
  // the settings cannot reach past its end.
  const DWORD rate = (*rates)[GetCurrentFrameRate()];
  // The request holds only a pointer to the characters, so the local path has to live until
  // kvcCaptureVideo returns.
  const KVC_CAPTUREREQ request = MakeCaptureRequest(path.c_str(), rate, m_needAudio, m_autoStop, m_limitTime);
  m_captureFile = path;
  // Clears what an earlier recording left; a stop flag still set would end this one at its first
  // idle notification.
  g_stop = 0;
  g_state = 0;
  m_capturing = TRUE;
  // Returns only when the recording is over; the notifications arrive during this call.
  const BOOL ok = kvcCaptureVideo(m_handle, &request);
  m_capturing = FALSE;
  return ok;
}

BOOL CveCaptureManager::GetFrameRates(const std::vector<DWORD>** list, int* count) {
  if (!m_ratesCached) {
    m_frameRates.assign(std::begin(kFixedRates), std::end(kFixedRates));
    const int extra = static_cast<int>(ReadInt("FrameRateNo", 0, m_iniPath));
    for (int i = 0; i < extra; ++i) {
      const std::string key = "FrmaeRate" + std::to_string(i);
      const UINT rate = ReadInt(key.c_str(), 0, m_iniPath);
      // The extras end at the first rate that is missing or 0, whatever the count says: with a
      // count of 3 and the rates 12000 and 0, the list has 6 + 1 = 7 entries. A negative count
      // adds none.
      if (rate == 0) break;
      m_frameRates.push_back(rate);
    }
    m_ratesCached = true;
  }
  if (list) *list = &m_frameRates;
  if (count) *count = static_cast<int>(m_frameRates.size());
  return TRUE;
}

int CveCaptureManager::GetCurrentFrameRate() {
  GetFrameRates(nullptr, nullptr);
  // An index outside the list falls back to the first rate, 30000, and the corrected value is what
  // Stop later saves.
  if (m_curFrameRate < 0 || m_curFrameRate >= static_cast<int>(m_frameRates.size())) m_curFrameRate = 0;
  return m_curFrameRate;
}

BOOL CveCaptureManager::GetVideoFormats(const std::vector<KVC_VIDEOFORMAT>** list, int* count) {
  if (!m_formatsCached) {
    m_formats.clear();
    const int n = kvcGetVideoFormatNum(m_handle);
    // A driver that reports no formats gives an empty list, which is cached as a success.
    if (n > 0) {
      const KVC_VIDEOFORMAT* formats = nullptr;
      if (!kvcGetVideoFormatList(m_handle, &formats) || !formats) return FALSE;
      try {
        m_formats.assign(formats, formats + n);
      } catch (const std::bad_alloc&) {
        return Fail(kErrMemory, 4);
      }
    }
    m_formatsCached = true;
  }
  if (list) *list = &m_formats;
  if (count) *count = static_cast<int>(m_formats.size());
  return TRUE;
}

BOOL CveCaptureManager::SelectFrameSize(int width, int height) {
  if (!GetVideoFormats(nullptr, nullptr)) return FALSE;
  const KVC_VIDEOFORMAT* chosen = nullptr;
  for (const KVC_VIDEOFORMAT& f : m_formats) {
    if (f.width != width || f.height != height) continue;
    // The first format of this size with a nonzero preference wins at once; otherwise the first
    // one of this size is taken. With preferences 0, 0 and 5 the third is chosen.
    if (f.preference != 0) {
      chosen = &f;
      break;
    }
    if (!chosen) chosen = &f;
  }
  if (!chosen) return Fail(kErrNoFormat, 5);
  return kvcSetVideoFomat(m_handle, chosen);
}

BOOL CveCaptureManager::GetFrameSize(int* width, int* height) {
  KVC_VIDEOFORMAT f{};
  if (!kvcGetVideoFormat(m_handle, &f)) return FALSE;
  if (width) *width = f.width;
  if (height) *height = f.height;
  return TRUE;
}

WAVEFORMATEX CveCaptureManager::AudioFormatOf(int quality) {
  struct Q {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  };
  static constexpr Q kQualities[] = {{2, 44100, 16}, {1, 22050, 8}, {1, 11025, 8}};
  // A quality outside 0 to 2 is treated as 1.
  const Q& q = kQualities[quality >= 0 && quality <= 2 ? quality : 1];
  WAVEFORMATEX w{};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = q.channels;
  w.nSamplesPerSec = q.rate;
  w.wBitsPerSample = q.bits;
  // For quality 0 this is 16 * 2 * 44100 / 8 = 176400 bytes a second, and the block below is 16 *
  // 2 / 8 = 4 bytes.
  w.nAvgBytesPerSec = q.bits * q.channels * q.rate / 8;
  w.nBlockAlign = static_cast<uint16_t>(q.bits * q.channels / 8);
  w.cbSize = 0;
  return w;
}

std::string CveCaptureManager::FormatFrameRate(DWORD rateX1000) {
  char buf[32];
  if (rateX1000 % 1000 == 0)
    snprintf(buf, sizeof buf, "%d", static_cast<int>(rateX1000 / 1000));
  else
    snprintf(buf, sizeof buf, "%.3f", rateX1000 * 0.001);
  return buf;
}

KVC_CAPTUREREQ CveCaptureManager::MakeCaptureRequest(const char* path, DWORD rateX1000, BOOL needAudio,
                                                     BOOL autoStop, DWORD limitMs) {
  KVC_CAPTUREREQ r{};
  r.path = path;
  // The rate is frames a second times 1000, so the quotient is the frame time in microseconds,
  // rounded down: 30000 gives 33333. A rate of 0 gives 0 instead of a division by zero.
  r.framePeriod = rateX1000 ? 1000000000u / rateX1000 : 0;
  r.one = 1;
  r.needAudio = needAudio ? 1 : 0;
  r.zero = 0;
  r.limitMs = autoStop ? limitMs : 0;
  return r;
}
