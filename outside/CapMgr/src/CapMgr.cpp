// The capture manager's flat interface: sessions by handle.

#include "CapMgr/CapMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Preview.h"
#include "Recorder.h"
#include "Session.h"
#include "Snapshot.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/Profile.h"

namespace capmgr {

namespace {

constexpr int kModule = 0;
constexpr int kSource = 16401;
constexpr const char* kSection = "CapMgr";

// Guards the session map and the handle counter only. Find lets go of it before its caller uses
// the session, so the pointer it returns stays good only until kvcCaptureUninit erases that
// session; the one-thread rule of the interface keeps the two apart.
std::mutex g_lock;
std::map<DWORD, std::unique_ptr<Session>> g_sessions;
// Counts up from 1 and is not turned back when a session closes, so the handle of a closed session
// does not come to mean the next one opened.
DWORD g_nextHandle = 1;

// Looks the handle up and records the error itself when it is unknown, so callers simply return
// their failure value on null.
Session* Find(DWORD handle) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_sessions.find(handle);
  if (it == g_sessions.end()) {
    Fail(KVC_ERR_STATE, 1, "Not an open capture session.");
    return nullptr;
  }
  return it->second.get();
}

Session* FindConnected(DWORD handle) {
  Session* s = Find(handle);
  if (s && !s->ConnectedDriver()) {
    Fail(KVC_ERR_STATE, 2, "No capture driver is connected.");
    return nullptr;
  }
  return s;
}

// Block alignment and byte rate are not looked at here, because kvcSetAudioFormat works both out
// again from the fields that are checked.
bool ValidPcm(const WAVEFORMATEX& w) {
  return w.wFormatTag == WAVE_FORMAT_PCM && (w.nChannels == 1 || w.nChannels == 2) &&
         (w.wBitsPerSample == 8 || w.wBitsPerSample == 16) && w.nSamplesPerSec >= 8000 &&
         w.nSamplesPerSec <= 192000;
}

// "<pixel format> <width> x <height>, <rate> fps" of a driver format.
std::string FormatEntry(const KVC_VIDEOFORMAT& f) {
  std::string code;
  // A four-character code holds its first character in the lowest byte: 0x56595559 gives 0x59,
  // 0x55, 0x59, 0x56, which reads "YUYV". Padding blanks and unprintable bytes are left out of the
  // text.
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((f.fourcc >> shift) & 0xFF);
    if (c > ' ' && c < 127) code += c;
  }
  char text[96];
  // The rate is stored times 1000 and %g drops trailing zeros, so 30000 shows as "30 fps" and
  // 29970 as "29.97 fps". A rate of 0 means unknown and is not shown.
  if (f.frameRate > 0)
    std::snprintf(text, sizeof text, "%s %d x %d, %g fps", code.c_str(), f.width, f.height, f.frameRate / 1000.0);
  else
    std::snprintf(text, sizeof text, "%s %d x %d", code.c_str(), f.width, f.height);
  return text;
}

// The window part's list over the session's preview window: the chosen
// entry, -1 when cancelled, -2 (error recorded) when it cannot be shown.
int Choose(const Session& s, const std::string& title, const std::string& prompt,
           const std::vector<std::string>& entries, int selected) {
  const PreviewSink* ui = LoadPreviewSink();
  if (!ui) {
    Fail(KVC_ERR_DEVICE, 84, "The window part (CapMgrUi) cannot be loaded.");
    return -2;
  }
  std::vector<const char*> items;
  // These pointers lead into the strings of `entries`, which therefore must stay unchanged until
  // the dialog returns.
  for (const std::string& e : entries) items.push_back(e.c_str());
  return ui->choose(s.hwnd, title.c_str(), prompt.c_str(), items.data(), static_cast<int>(items.size()), selected);
}

}  // namespace

// Answers FALSE so that a failing function can record and leave in one statement, in BOOL and bool
// functions alike. The place number tells the failing spots apart in the record; an empty text is
// passed on as null.
BOOL Fail(int code, int place, const std::string& text) {
  c32SetDLLErrInfo(text.empty() ? nullptr : text.c_str(), code, kModule, kSource, place, 0);
  return FALSE;
}

// Reads the file anew at each call, so a changed setting counts from the next use on. The buffer
// has room for 511 characters and the terminator.
std::string Session::Setting(const char* key, const char* fallback) const {
  char buf[512] = {};
  GetPrivateProfileString(kSection, key, fallback, buf, sizeof buf, iniPath.c_str());
  return buf;
}

int Session::SettingInt(const char* key, int fallback) const {
  return static_cast<int>(GetPrivateProfileInt(kSection, key, fallback, iniPath.c_str()));
}

// The answer is either an ALSA device name or a filter graph behind the prefix "lavfi:";
// OpenAudioInput tells them apart by that prefix. A device named in the settings wins for the test
// pattern too.
std::string Session::AudioSource() const {
  const Driver* d = ConnectedDriver();
  // The test pattern sounds a tone unless a device is named.
  if (d && d->kind == DriverKind::TestPattern) return Setting("AudioDevice", "lavfi:sine=frequency=440");
  return Setting("AudioDevice", "default");
}

}  // namespace capmgr

using namespace capmgr;

extern "C" {

BOOL kvcCaptureInit(const char* iniPath, KVC_INITINFO* info) {
  if (!iniPath || !info) return Fail(KVC_ERR_STATE, 3, "No settings file or start record.");
  auto s = std::make_unique<Session>();
  s->iniPath = iniPath;
  s->hwnd = info->hwnd;
  s->style = info->style;
  s->notify = info->notify;
  // The drivers are listed once per session, and the driver indexes of the later calls are
  // positions in this list.
  s->drivers = ListDrivers(s->SettingInt("TestSources", 0) != 0);
  // Default sound is 16-bit stereo at 44100 Hz: 2 channels x 2 bytes make a block of 4, and 44100
  // x 4 = 176400 bytes per second.
  s->audio = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  // Taken only now, so that the slow probing of the devices above does not hold up other lookups.
  std::lock_guard<std::mutex> lock(g_lock);
  const DWORD handle = g_nextHandle++;
  g_sessions.emplace(handle, std::move(s));
  info->handle = handle;
  return TRUE;
}

BOOL kvcCaptureUninit(DWORD handle) {
  // Searches the map itself instead of calling Find: Find takes the same lock, and a std::mutex
  // must not be locked twice by one thread.
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_sessions.find(handle);
  if (it == g_sessions.end()) return Fail(KVC_ERR_STATE, 4, "Not an open capture session.");
  // The callback of a running recording can reach this call. Erasing the session then would
  // destroy it under kvcCaptureVideo, which still uses it after Record returns.
  if (it->second->recording) return Fail(KVC_ERR_STATE, 5, "The session is recording.");
  // The second argument is true where the preview ends (here, on disconnecting and for mode 0) and
  // false where the caller starts it again afterwards.
  StopPreview(*it->second, true);
  g_sessions.erase(it);
  return TRUE;
}

int kvcGetTotalNumOfDrivers(DWORD handle) {
  Session* s = Find(handle);
  return s ? static_cast<int>(s->drivers.size()) : 0;
}

int kvcGetCurrentDriverOrder(DWORD handle) {
  Session* s = Find(handle);
  if (!s) return -1;
  // A live connection outranks the remembered name. Otherwise the name is searched rather than an
  // index, since positions shift as devices come and go; of two devices with the same name the
  // first is taken.
  if (s->connected >= 0) return s->connected;
  const std::string last = s->Setting("Driver", "");
  for (size_t i = 0; i < s->drivers.size(); ++i)
    if (!last.empty() && s->drivers[i].name == last) return static_cast<int>(i);
  return -1;
}

BOOL kvcGetDriverInfo(DWORD handle, int index, KVC_DRIVERINFO* info) {
  Session* s = Find(handle);
  if (!s || !info) return FALSE;
  if (index < 0 || index >= static_cast<int>(s->drivers.size())) return Fail(KVC_ERR_STATE, 6, "No such driver.");
  std::memset(info, 0, sizeof *info);
  info->index = index;
  const Driver& d = s->drivers[index];
  // std::string::copy writes no terminator. The zeroing above and the limit of one less than the
  // field size supply it, so names are cut at 127 characters.
  d.name.copy(info->name, sizeof info->name - 1);
  d.description.copy(info->description, sizeof info->description - 1);
  return TRUE;
}

BOOL kvcConnectDriver(DWORD handle, int index) {
  Session* s = Find(handle);
  if (!s) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 7, "The session is recording.");
  if (index < 0 || index >= static_cast<int>(s->drivers.size())) return Fail(KVC_ERR_STATE, 8, "No such driver.");
  // Everything is collected in locals first, so a device that cannot be opened leaves the earlier
  // connection, its formats and its input as they were.
  std::vector<KVC_VIDEOFORMAT> formats;
  KVC_VIDEOFORMAT current{};
  std::vector<std::string> inputs;
  int input = 0;
  // The preview may be holding the very device that is about to be queried, so it stops first;
  // both the failing and the successful way out start it again.
  StopPreview(*s, false);
  if (!ListFormats(s->drivers[index], formats, current) || !ListInputs(s->drivers[index], inputs, input)) {
    StartPreview(*s);
    return Fail(KVC_ERR_DEVICE, 9, s->drivers[index].description + " cannot be opened.");
  }
  s->connected = index;
  // Replaces the array that kvcGetVideoFormatList hands out, so pointers got from it before this
  // call are dead.
  s->formats = std::move(formats);
  s->current = current;
  s->inputs = std::move(inputs);
  // -1 means that the user has chosen no input in this session: OpenVideoInput then sends no
  // channel and the device stays on the input it has.
  s->input = -1;
  StartPreview(*s);
  WritePrivateProfileString("CapMgr", "Driver", s->drivers[index].name.c_str(), s->iniPath.c_str());
  return TRUE;
}

BOOL kvcDisconnectDriver(DWORD handle) {
  Session* s = Find(handle);
  if (!s) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 10, "The session is recording.");
  StopPreview(*s, true);
  s->connected = -1;
  s->formats.clear();
  // Without this the next kvcConnectDriver, which calls StartPreview by itself, would do so with
  // the old mode.
  s->mode = 0;
  return TRUE;
}

DWORD kvcGetCapability(DWORD handle) {
  Session* s = FindConnected(handle);
  if (!s) return 0;
  // The manager's own format and source dialogs serve every driver.
  DWORD caps = KVC_CAP_FORMAT_DLG | KVC_CAP_SOURCE_DLG;
  // A device can be connected without a list when it only reports its present format.
  // kvcGetVideoFormatList fails in that case, so the bit is withheld.
  if (!s->formats.empty()) caps |= KVC_CAP_FORMAT_LIST;
  return caps;
}

BOOL kvcSetMode(DWORD handle, int mode) {
  Session* s = FindConnected(handle);
  if (!s) return FALSE;
  if (mode < 0 || mode > 2) return Fail(KVC_ERR_STATE, 11, "No such preview mode.");
  StopPreview(*s, mode == 0);
  s->mode = mode;
  return StartPreview(*s) ? TRUE : FALSE;
}

BOOL kvcSetAudioFormat(DWORD handle, const WAVEFORMATEX* format) {
  Session* s = Find(handle);
  if (!s || !format) return FALSE;
  if (!ValidPcm(*format)) return Fail(KVC_ERR_FORMAT, 12, "Only 8 or 16-bit PCM with one or two channels can be recorded.");
  s->audio = *format;
  // Derived here, whatever the caller filled in: one channel of 8 bits at 8000 Hz gives 1 x 8 / 8
  // = 1 byte per block and 8000 bytes per second.
  s->audio.nBlockAlign = static_cast<uint16_t>(format->nChannels * format->wBitsPerSample / 8);
  s->audio.nAvgBytesPerSec = s->audio.nBlockAlign * format->nSamplesPerSec;
  s->audio.cbSize = 0;
  return TRUE;
}

BOOL kvcGetAudioFormat(DWORD handle, WAVEFORMATEX* format) {
  Session* s = Find(handle);
  if (!s || !format) return FALSE;
  *format = s->audio;
  return TRUE;
}

BOOL kvcGetExtensionName(DWORD handle, char* buffer, int size) {
  if (!Find(handle)) return FALSE;
  // Three letters and the terminator need 4 bytes.
  if (!buffer || size < 4) return Fail(KVC_ERR_STATE, 13, "The buffer is too small.");
  std::strcpy(buffer, "avi");
  return TRUE;
}

int kvcGetVideoFormatNum(DWORD handle) {
  Session* s = FindConnected(handle);
  return s ? static_cast<int>(s->formats.size()) : 0;
}

BOOL kvcGetVideoFormatList(DWORD handle, const KVC_VIDEOFORMAT** list) {
  Session* s = FindConnected(handle);
  if (!s || !list) return FALSE;
  if (s->formats.empty()) return Fail(KVC_ERR_FORMAT, 14, "The driver offers no list of formats.");
  *list = s->formats.data();
  return TRUE;
}

BOOL kvcGetVideoFormat(DWORD handle, KVC_VIDEOFORMAT* format) {
  Session* s = FindConnected(handle);
  if (!s || !format) return FALSE;
  *format = s->current;
  return TRUE;
}

BOOL kvcSetVideoFomat(DWORD handle, const KVC_VIDEOFORMAT* format) {
  Session* s = FindConnected(handle);
  if (!s || !format) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 15, "The session is recording.");
  // Only size and pixel format decide the match, and the session takes its own record, so a rate
  // or preference altered by the caller has no effect. The format a device reported on connecting
  // need not be in this list, and is then refused here.
  for (const KVC_VIDEOFORMAT& f : s->formats) {
    if (f.width == format->width && f.height == format->height && f.fourcc == format->fourcc) {
      StopPreview(*s, false);
      s->current = f;
      StartPreview(*s);
      return TRUE;
    }
  }
  return Fail(KVC_ERR_FORMAT, 16, "The driver does not offer that format.");
}

BOOL kvcCaptureVideo(DWORD handle, const KVC_CAPTUREREQ* request) {
  Session* s = FindConnected(handle);
  if (!s || !request || !request->path || !*request->path) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 17, "The session is already recording.");
  // The recording takes the device over from the preview and feeds the
  // window itself.
  StopPreview(*s, false);
  // Record calls the session's callback on this same thread. The flag makes calls from there that
  // would reopen the device, switch drivers or close the session fail until Record has returned.
  s->recording = true;
  const bool ok = Record(*s, *request);
  s->recording = false;
  StartPreview(*s);
  return ok ? TRUE : FALSE;
}

BOOL kvcCaptureImage(DWORD handle, BYTE** dib, DWORD* size) {
  Session* s = FindConnected(handle);
  if (!s || !dib || !size) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 18, "The session is recording.");
  // The preview gives the device up before the still frame is taken and resumes whether or not
  // that worked.
  StopPreview(*s, false);
  const bool ok = Snapshot(*s, dib, size);
  StartPreview(*s);
  return ok ? TRUE : FALSE;
}

// free accepts only memory of the malloc family, so the picture block of Snapshot has to come from
// there. Null does nothing.
void kvcFreeImage(BYTE* dib) { std::free(dib); }

BOOL kvcShowDlgAudioFormat(DWORD) { return Fail(KVC_ERR_STATE, 19, "The driver has no dialog of its own."); }
BOOL kvcShowDlgVideoFormat(DWORD handle) {
  Session* s = FindConnected(handle);
  if (!s) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 80, "The session is recording.");
  if (s->formats.empty()) return Fail(KVC_ERR_FORMAT, 81, "The driver offers no formats to choose.");
  std::vector<std::string> entries;
  int selected = 0;
  for (const KVC_VIDEOFORMAT& f : s->formats) {
    if (f.fourcc == s->current.fourcc && f.width == s->current.width && f.height == s->current.height)
      selected = static_cast<int>(entries.size());
    entries.push_back(FormatEntry(f));
  }
  const int chosen = Choose(*s, "Video Format", "Picture format and size of " + s->ConnectedDriver()->name + ":",
                            entries, selected);
  if (chosen == -2) return FALSE;
  // A cancelled dialog leaves the running preview alone. Another entry goes through
  // kvcSetVideoFomat, which stops and restarts the preview around the change.
  return chosen < 0 || chosen == selected ? TRUE : kvcSetVideoFomat(handle, &s->formats[static_cast<size_t>(chosen)]);
}
BOOL kvcShowDlgVideoCompress(DWORD) { return Fail(KVC_ERR_STATE, 19, "The driver has no dialog of its own."); }
BOOL kvcShowDlgVideoSource(DWORD handle) {
  Session* s = FindConnected(handle);
  if (!s) return FALSE;
  if (s->recording) return Fail(KVC_ERR_STATE, 82, "The session is recording.");
  int current = 0;
  std::vector<std::string> inputs;
  if (!ListInputs(*s->ConnectedDriver(), inputs, current))
    return Fail(KVC_ERR_DEVICE, 83, s->ConnectedDriver()->description + " has no inputs to choose.");
  // The session's own choice outranks what the device reports, because it reaches the device only
  // when that is next opened. The range check covers a list that has become shorter since.
  if (s->input >= 0 && s->input < static_cast<int>(inputs.size())) current = s->input;
  const int chosen = Choose(*s, "Video Source", "Input of " + s->ConnectedDriver()->name + ":", inputs, current);
  if (chosen == -2) return FALSE;
  if (chosen < 0 || chosen == current) return TRUE;
  // The next opening of the device reads the chosen input.
  StopPreview(*s, false);
  s->inputs = std::move(inputs);
  // Kept as the position in the list: the third entry is 2, and OpenVideoInput passes it on as
  // "channel" 2.
  s->input = chosen;
  StartPreview(*s);
  return TRUE;
}
BOOL kvcShowDlgSwitchPlugin(DWORD handle) {
  Session* s = Find(handle);
  if (!s) return Fail(KVC_ERR_STATE, 85, "Not an open capture session.");
  if (s->recording) return Fail(KVC_ERR_STATE, 86, "The session is recording.");
  if (s->drivers.empty()) return Fail(KVC_ERR_DEVICE, 19, "There are no capture drivers to choose.");
  std::vector<std::string> entries;
  // The description carries the device node, which tells two cameras of the same model apart in
  // the list.
  for (const Driver& d : s->drivers) entries.push_back(d.description.empty() ? d.name : d.name + " - " + d.description);
  // With no driver known the index is -1; the list then opens on its first entry.
  const int current = std::max(kvcGetCurrentDriverOrder(handle), 0);
  const int chosen = Choose(*s, "Capture Plug-in", "Capture driver of the next capture:", entries, current);
  // Whatever is chosen below, this session's connection and preview stay untouched; only the
  // settings file changes.
  if (chosen == -2) return FALSE;
  if (chosen < 0 || chosen >= static_cast<int>(s->drivers.size())) return TRUE;
  // The next session connects the remembered driver first.
  WritePrivateProfileString(kSection, "Driver", s->drivers[static_cast<size_t>(chosen)].name.c_str(),
                            s->iniPath.c_str());
  return TRUE;
}
}
