// The profile library's flat interface: the module's catalogue, its current
// profile and the reference-counted start.

#include "kvwmeprofile/kvWMEProfile.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ProfileCatalog.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "kvCaptureRC/kvCaptureRC.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "platform/ResourceLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr int kErrMemory = 1001;

// The whole state of the library, replaced as one by Start and Shutdown. Record refuses each index
// until `started` is set, and `current` is an index into `table`, not tied to a particular
// profile.
struct Module {
  bool started = false;
  int references = 0;
  HWND owner = nullptr;
  HINSTANCE resourceLibrary = nullptr;  // the reference that keeps it loaded
  HINSTANCE resources = nullptr;        // the instance it hands out
  int vbrAllowed = 0;
  fs::path folder;
  // Profile pointers given to callers point into these elements, so replacing the table ends them.
  std::vector<kvp::ProfileRecord> table;
  int current = 0;
  char nameBuffer[260] = {};
  char helpPath[260] = {};
};

// The window part: the selection dialogs and the profile editor.
using UiSelectProc = int (*)(HWND owner, HINSTANCE resources, const char* helpPath, DWORD flags, int full);
using UiEditProc = int (*)(HWND owner, HINSTANCE resources, const char* folder);
struct WindowPart {
  UiSelectProc select = nullptr;
  UiEditProc edit = nullptr;
};

Module g;
std::mutex g_shutdown;

// Without a text id, or before the resources are loaded, the error is recorded with a null text
// and the code alone.
void Fail(int code, int place, int textId = 0) {
  std::string text;
  if (textId && g.resources) text = platform::LoadResourceString(g.resources, static_cast<UINT>(textId));
  c32SetDLLErrInfo(text.empty() ? nullptr : text.c_str(), code, 0, KVP_SOURCE, place, 0);
}

// Answers "" without resources, which makes MakeDetails fall back to the description.
std::string ResText(int id) {
  return g.resources ? platform::LoadResourceString(g.resources, static_cast<UINT>(id)) : std::string();
}

// An empty path means the data folder could not be found; callers test for that.
fs::path ProfileFolder() {
  char buf[MAX_PATH] = {};
  if (!k32GetAppDataFolder(buf, MAX_PATH, 1, 1)) return {};
  return fs::path(buf) / "Profiles";
}

// Without a settings file or the key, variable bit rate stays off.
int ReadVbrAllowed() {
  char ini[MAX_PATH] = {};
  if (!k32GetKavloIniFileName(ini, MAX_PATH)) return 0;
  return static_cast<int>(GetPrivateProfileInt("WMF_Profiles", "EnableVBRProfiles", 0, ini));
}

// The new table is built before it is assigned, so running out of memory leaves the old one in
// place. True does not mean there are profiles: callers check for an empty table themselves.
bool FillTable() {
  try {
    g.table = kvp::LoadCatalogue(g.folder);
  } catch (const std::bad_alloc&) {
    Fail(kErrMemory, 5);
    return false;
  }
  return true;
}

// Resources come before the folder check because Fail needs them for its texts, and `started` is
// set last, once the table is filled. A failed start can leave the resource library loaded;
// kvWMEProfileInit calls Shutdown for that.
bool Start(HWND owner) {
  g = Module{};
  g.owner = owner;
  g.vbrAllowed = ReadVbrAllowed();
  // The capture resource library stays loaded while the module is started;
  // its texts and templates are those of the instance it hands out.
  g.resourceLibrary = LoadResourceLibrary("kvCaptureRC");
  if (g.resourceLibrary) g.resources = kvCaptureGetNewRCInstanceHandle();
  g.folder = ProfileFolder();
  std::error_code ec;
  // The starting set is written only when the folder does not exist. An existing folder without
  // profiles is not refilled and fails the start below.
  if (g.folder.empty() || (!fs::exists(g.folder, ec) && !kvp::WriteDefaultCatalogue(g.folder))) {
    Fail(IDS_KVP_INIT_FAILED, 3, IDS_KVP_INIT_FAILED);
    return false;
  }
  if (!FillTable()) return false;
  if (g.table.empty()) {
    Fail(IDS_KVP_COUNT_FAILED, 4, IDS_KVP_COUNT_FAILED);
    return false;
  }
  g.started = true;
  return true;
}

void Shutdown() {
  // Freed before the reset, which would lose the handle.
  if (g.resourceLibrary) FreeResourceLibrary(g.resourceLibrary);
  g = Module{};
}

// Tried once in the life of the process: a failed load is remembered and later calls answer null
// without another try. Both entry points must be found.
const WindowPart* LoadWindowPart() {
  static WindowPart part;
  static std::once_flag once;
  std::call_once(once, [] {
    // The address of this function leads to the module that holds it, so the window part is looked
    // for beside it, whatever the working directory.
    const fs::path self = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&LoadWindowPart));
    if (self.empty()) return;
    // Kept for the life of the process: its dialogs' handlers stay bound.
    HMODULE module = LoadLibrary((self.parent_path() / "libkvWMEProfileUi.so").c_str());
    if (!module) return;
    part.select = reinterpret_cast<UiSelectProc>(GetProcAddress(module, "kvpUiSelectProfile"));
    part.edit = reinterpret_cast<UiEditProc>(GetProcAddress(module, "kvpUiEditProfiles"));
  });
  return part.select && part.edit ? &part : nullptr;
}

// Profiles can be managed (imported, made and edited) only in a folder the
// user may write; otherwise only the short selection is offered.
bool CanManage() { return !g.folder.empty() && ::access(g.folder.c_str(), W_OK) == 0; }

// Only an answer of exactly 1 counts as a choice; other values become 0. An empty help path is
// passed on as null.
int RunSelection(HWND owner, DWORD flags, bool full) {
  const WindowPart* ui = LoadWindowPart();
  if (!ui) return 0;
  return ui->select(owner, g.resources, g.helpPath[0] ? g.helpPath : nullptr, flags, full ? 1 : 0) == 1 ? 1 : 0;
}

// The index check for the functions that take one. Null when not started or out of range;
// otherwise valid until the table is replaced.
kvp::ProfileRecord* Record(int index) {
  if (!g.started || index < 0 || index >= static_cast<int>(g.table.size())) return nullptr;
  return &g.table[index];
}

// A reload can shorten the table: with 5 profiles left, a current index of 7 goes back to 0. An
// empty table gives null.
kvp::ProfileRecord* Current() {
  if (g.current < 0 || g.current >= static_cast<int>(g.table.size())) g.current = 0;
  return Record(g.current);
}

}  // namespace

extern "C" {

// Later calls only add a reference and ignore their owner; each needs its own kvWMEProfileUninit.
int kvWMEProfileInit(HWND owner) {
  if (g.started) {
    ++g.references;
    return 1;
  }
  if (!Start(owner)) {
    Shutdown();
    return 0;
  }
  g.references = 1;
  return 1;
}

void kvWMEProfileUninit() {
  // After two starts the first end goes from 2 to 1 and returns, the second reaches 0 and shuts
  // down. When not started the count is not touched.
  if (!g.started || --g.references >= 1) return;
  c32ResetDLLErrInfo();
  std::lock_guard<std::mutex> hold(g_shutdown);
  Shutdown();
}

// Also answers before the start, by reading the folder afresh without keeping the result or
// writing the starting set.
int kvWMEGetProfileCount() {
  if (!g.table.empty()) return static_cast<int>(g.table.size());
  const fs::path folder = g.started ? g.folder : ProfileFolder();
  return static_cast<int>(kvp::LoadCatalogue(folder).size());
}

int kvWMEGetCurEncoderProfile(const KVPROFILE** profile) {
  kvp::ProfileRecord* r = Current();
  if (!r || !profile || !r->readable) return 0;
  *profile = &r->profile;
  return 1;
}

int kvWMEGetCurWMFProfile(const KVPROFILE** profile) { return kvWMEGetCurEncoderProfile(profile); }

void kvWMEReleaseWMFProfile(const KVPROFILE*) {
  // Profiles belong to the library's table.
}

int kvWMEGetCurProfileName(const char** name) {
  kvp::ProfileRecord* r = Current();
  if (!r || !name) return 0;
  // Both arrays have 260 bytes. The copy outlives a reload, but the next call overwrites it.
  std::memcpy(g.nameBuffer, r->profile.name, sizeof g.nameBuffer);
  *name = g.nameBuffer;
  return 1;
}

// Fields not asked for in `mask` stay zero, as do width and height when the frame size is unknown.
// An unreadable profile is answered too, with empty values.
int kvWMEGetWMFProfileInfo(int index, KVPROFILEINFO* info, DWORD mask) {
  kvp::ProfileRecord* r = Record(index);
  if (!r || !info) return 0;
  std::memset(info, 0, sizeof *info);
  info->mask = mask;
  const KVPROFILE& p = r->profile;
  if (mask & KVP_INFO_NAME) std::memcpy(info->name, p.name, sizeof info->name);
  if (mask & KVP_INFO_DETAILS) {
    // Built on first request and kept in the record until the table is replaced.
    if (r->details.empty()) r->details = kvp::MakeDetails(*r, ResText);
    r->details.copy(info->details, sizeof info->details - 1);
  }
  if (mask & KVP_INFO_STREAMS) {
    info->hasVideo = kvp::HasVideo(p);
    info->hasAudio = kvp::HasAudio(p);
  }
  if (mask & KVP_INFO_SIZE) {
    int w = 0, h = 0;
    if (kvp::FrameSize(p, w, h)) {
      info->width = w;
      info->height = h;
    }
  }
  if (mask & KVP_INFO_VBR) info->vbr = kvp::IsVbr(p);
  return 1;
}

// The first match in table order wins: with the starting set "MPEG-2 video" picks the 720 x 576
// profile, though the 1280 x 720 one matches too. An empty name is refused because strstr would
// find it in the first profile. Without a match the current profile stays.
int kvWMESetCurWMFProfile(const char* name) {
  if (!g.started || !name || !*name) return 0;
  for (size_t i = 0; i < g.table.size(); ++i) {
    if (std::strstr(g.table[i].profile.name, name)) {
      g.current = static_cast<int>(i);
      return 1;
    }
  }
  return 0;
}

int kvWMEGetDllStatus(int* vbrAllowed) {
  if (vbrAllowed) *vbrAllowed = g.vbrAllowed;
  return 1;
}

// Answers 1 but leaves `header` untouched when there is no 24-bit video, so the caller must clear
// it beforehand to tell the cases apart.
int kvWMEGetWmfProfileVideoInfo(int index, KV_VIDEOINFOHEADER* header) {
  kvp::ProfileRecord* r = Record(index);
  if (!r || !header || !r->readable) return 0;
  const KVPROFILE& p = r->profile;
  if (!kvp::HasVideo(p) || p.bits != 24) return 1;
  KV_VIDEOINFOHEADER h{};
  h.rcSource = RECT{0, 0, p.width, p.height};
  h.rcTarget = h.rcSource;
  h.dwBitRate = static_cast<DWORD>(p.videoBitRate);
  // Frame rate is times 1000, hence the extra factor: 25000 gives 400000 units, or 40 ms. 0 stands
  // for a rate taken from the source.
  h.AvgTimePerFrame = p.frameRate > 0 ? 10000000LL * 1000 / p.frameRate : 0;
  h.biSize = 40;
  h.biWidth = p.width;
  h.biHeight = p.height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  // Three bytes a pixel: 640 x 480 gives 921600.
  h.biSizeImage = static_cast<DWORD>(p.width) * static_cast<DWORD>(p.height) * 3;
  *header = h;
  return 1;
}

int kvWMEGetWmfProfileAudioInfo(int index, WAVEFORMATEX* format) {
  kvp::ProfileRecord* r = Record(index);
  if (!r || !format || !r->readable) return 0;
  const KVPROFILE& p = r->profile;
  const std::string codec = p.audioCodec;
  // Plain PCM as a WAVE file holds it: unsigned 8 or signed little-endian.
  const bool pcm = codec == "pcm_u8" || codec == "pcm_s16le" || codec == "pcm_s24le" || codec == "pcm_s32le";
  // As with the video header, 1 with `format` untouched: an "mp2" profile has sound but no PCM
  // format to report.
  if (!pcm) return 1;
  WAVEFORMATEX w{};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = static_cast<uint16_t>(p.channels);
  w.nSamplesPerSec = static_cast<uint32_t>(p.sampleRate);
  w.wBitsPerSample = static_cast<uint16_t>(p.sampleBits);
  // Two channels of 16 bits make 4 bytes a block, and at 44100 Hz 176400 bytes a second.
  w.nBlockAlign = static_cast<uint16_t>(p.channels * p.sampleBits / 8);
  w.nAvgBytesPerSec = w.nBlockAlign * w.nSamplesPerSec;
  *format = w;
  return 1;
}

int kvWMESelectProfileDB(HWND owner, const char* helpPath, DWORD flags) {
  if (!g.started) return 0;
  g.owner = owner;
  // strncpy adds no terminator to a path that fills its limit; the cleared last byte provides it.
  std::memset(g.helpPath, 0, sizeof g.helpPath);
  if (helpPath) std::strncpy(g.helpPath, helpPath, sizeof g.helpPath - 1);
  // A reload may have left the table empty; the folder is read once more before giving up.
  if (g.table.empty() && (!FillTable() || g.table.empty())) return 0;
  if (!g.vbrAllowed) flags |= KVP_REJECT_VBR;
  return RunSelection(owner, flags, CanManage());
}

int kvWMEProfileManager(HWND owner) {
  if (!g.started) return 0;
  if (!CanManage()) {
    const DWORD flags = KVP_ACCEPT_AUDIO | KVP_NEED_FRAME_SIZE | (g.vbrAllowed ? 0 : KVP_REJECT_VBR);
    return RunSelection(owner, flags, false);
  }
  const WindowPart* ui = LoadWindowPart();
  // A negative answer is the editor's failure. Otherwise the catalogue is read again, which ends
  // profile pointers handed out earlier.
  if (!ui || ui->edit(owner, g.resources, g.folder.c_str()) < 0) return 0;
  return kvWMEReloadProfiles();
}

// Current() runs before g.current is read, so an index left too high by a reload is corrected
// first.
int kvWMEGetCurProfileIndex() { return g.started && Current() ? g.current : -1; }

int kvWMESetCurProfileIndex(int index) {
  if (!Record(index)) return 0;
  g.current = index;
  return 1;
}

int kvWMEGetProfileFolder(char* buffer, int size) {
  const fs::path folder = g.started ? g.folder : ProfileFolder();
  const std::string s = folder.string() + "/";
  // The folder is tested rather than `s`, which holds at least the slash. `size` must have room
  // for the terminator: 10 characters need 11.
  if (!buffer || folder.empty() || static_cast<int>(s.size()) >= size) return 0;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return 1;
}

// The current index is kept as a number, so it may name another profile when files were added or
// removed before it. An empty result leaves the library started.
int kvWMEReloadProfiles() {
  if (!g.started || !FillTable()) return 0;
  return g.table.empty() ? 0 : 1;
}

int kvWMEGetProfile(int index, const KVPROFILE** profile) {
  kvp::ProfileRecord* r = Record(index);
  if (!r || !profile || !r->readable) return 0;
  *profile = &r->profile;
  return 1;
}

int kvWMEProfileAccepted(int index, DWORD flags) {
  kvp::ProfileRecord* r = Record(index);
  if (!r) return 0;
  // The same restriction as in kvWMESelectProfileDB, so both apply one filter.
  if (!g.vbrAllowed) flags |= KVP_REJECT_VBR;
  return kvp::Accepted(*r, flags) ? 1 : 0;
}
}
