// The driver frame: initialisation from the ini switches, the capability word,
// the debug log in the user's log folder and the file information export.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "DriverErrors.h"
#include "DriverState.h"
#include "PlayStreams.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/MpegOptions.h"
#include "mpegcore/Switches.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"
#include "platform/ResourceLibrary.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {
namespace {

// Holds the driver's settings for the whole process and serves them through exported calls:
// initialisation, capability, file queries and option records. One DriverState sits behind
// State(), and its mutex guards the switches, the format lock, the log and the two option sets.
// VIODRIVER_Init fills it from the ini file, and the later exports take the lock briefly to copy
// what they need or to write a log line. Option records leave as separate heap copies, so a caller
// edits its own record, hands it to VIODRIVER_SetOptions to put it in force and releases it with
// VIODRIVER_FreeOptions.
struct DriverState {
  std::mutex lock;
  VioSwitches switches;
  bool formatLock = false;
  std::FILE* log = nullptr;
  // The output options: the one in force and the default it started from.
  MpegOptions current = DefaultOptions(VioSwitches{}.performanceLevel);
  // Must stay declared after `current`, because members are initialised in declaration order and
  // this one copies it.
  MpegOptions defaults = current;
};

// The state is built on the first call, so exports reached before VIODRIVER_Init find default
// switches and options.
DriverState& State() {
  static DriverState state;
  return state;
}

std::string IniPath() {
  char path[260] = {};
  return k32GetKavloIniFileName(path, sizeof path) ? path : "";
}

// The log lives in the user's application data folder, named after the UTC
// day and time at which it was opened.
void OpenLog(DriverState& st) {
  // A second initialisation closes the earlier log first. The pointer is cleared before anything
  // can fail, so an early return leaves logging off and no closed stream behind.
  if (st.log) std::fclose(st.log);
  st.log = nullptr;
  char folder[260] = {};
  if (!k32GetAppDataFolder(folder, sizeof folder, 1, 1)) return;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char name[64];
  // The numbers are not padded and the month is left out: the 5th at 14:07:09 UTC gives
  // "5_14_7_9.log". Mode "wb" replaces an older log of the same name.
  std::snprintf(name, sizeof name, "%d_%d_%d_%d.log", t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // Folder and name are joined without a separator, so the folder text has to end in one.
  st.log = std::fopen((std::string(folder) + name).c_str(), "wb");
  if (!st.log) return;
  // Without a buffer each line reaches the file at once, so the last lines are there even if the
  // host program crashes.
  std::setvbuf(st.log, nullptr, _IONBF, 0);
  std::fprintf(st.log, "Mpeg2 vio driver Log file, Time:%d/%d/%d/%d/%d\r\n", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min);
}

// The caller must hold st.lock. Code that already holds it logs through here and not through
// DriverLog, which would lock the same non-recursive mutex again. Longer lines are cut to 259
// characters.
void LogPrint(DriverState& st, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogPrint(DriverState& st, const char* format, ...) {
  if (!st.log) return;
  char line[260];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, st.log);
}

}  // namespace

// Takes the lock itself, so it must not be called while the state is locked. The formatting is
// repeated because a variadic function cannot pass its arguments on to LogPrint.
void DriverLog(const char* format, ...) {
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  if (!st.log) return;
  char line[260];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, st.log);
}

// Hands out a copy, so a caller keeps one consistent set even if VIODRIVER_Init runs again
// meanwhile.
VioSwitches CurrentSwitches() {
  std::lock_guard guard(State().lock);
  return State().switches;
}

// `format` is both the counter's key and the printf pattern, so it needs exactly one int
// conversion: "a%d.bin" gives a0.bin, then a1.bin. The counters have their own mutex and are
// independent of the driver state. An unknown folder returns before a number is used up.
std::string DebugFilePath(const char* format) {
  static std::mutex lock;
  static std::map<std::string, int> next;
  char folder[260] = {};
  if (!k32GetAppDataFolder(folder, sizeof folder, 1, 1)) return {};
  int n = 0;
  {
    std::lock_guard guard(lock);
    // operator[] starts a new format at 0, and the post-increment hands out that 0 and keeps 1 for
    // the next call.
    n = next[format]++;
  }
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return std::string(folder) + name;
}

// Set by VIODRIVER_Init2 and cleared by neither VIODRIVER_UnInit nor a later VIODRIVER_Init, so a
// lock lasts as long as the process.
bool FormatLocked() {
  std::lock_guard guard(State().lock);
  return State().formatLock;
}

std::string DriverText(unsigned id) {
  // Loaded once, on the first text asked for, and kept from then on.
  static HINSTANCE const texts = LoadResourceLibrary("Viores");
  return platform::LoadResourceString(texts, id);
}

namespace {

// The caller's buffer holds 260 bytes. A name that cannot be loaded is a
// failure, not an empty name.
BOOL CopyName(unsigned id, char* out) {
  if (!out) return FALSE;
  const std::string text = DriverText(id);
  if (text.empty()) return FALSE;
  // Leaves room for the closing zero: a text of 300 bytes is cut to 259 and the zero goes to
  // out[259], the last byte of the buffer.
  const std::size_t n = std::min<std::size_t>(text.size(), 259);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return TRUE;
}

}  // namespace
}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

// Holds the lock throughout, which is why the log lines go through LogPrint. The order matters:
// the log and the defaults both depend on the switches just read. Options set earlier are dropped,
// since `current` starts again from the defaults.
VMB_EXPORT BOOL VIODRIVER_Init() {
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  const std::string ini = IniPath();
  st.switches = ReadSwitches(ini);
  // FFmpeg's remarks about damaged or unusual streams stay off the output
  // unless KavloQuiet is 0.
  av_log_set_level(DecoderLogLevel(st.switches));
  if (st.switches.debugLog) OpenLog(st);
  st.defaults = DefaultOptions(st.switches.performanceLevel);
  st.current = st.defaults;
  const VioSwitches& s = st.switches;
  if (s.advance) LogPrint(st, "Adavanced button set \r\n");
  if (s.debugCreateVideo) LogPrint(st, "Debug Create Video set \r\n");
  if (s.debugCreateAudio) LogPrint(st, "Debug Create Audio set \r\n");
  if (s.debugReadVideo) LogPrint(st, "Debug Read Video set \r\n");
  if (s.debugReadAudio) LogPrint(st, "Debug Read Audio set \r\n");
  if (s.kavloVideoDecoder == 1) LogPrint(st, "UseKavloReadVideo set TRUE\r\n");
  LogPrint(st, "VIODRIVER_Init() return TRUE \r\n");
  return TRUE;
}

VMB_EXPORT BOOL VIODRIVER_Init2(DWORD flags) {
  // Only bit 0 is looked at. The block releases the lock before VIODRIVER_Init takes it again;
  // holding it across the call would deadlock.
  if (flags & 1) {
    std::lock_guard guard(State().lock);
    State().formatLock = true;
  }
  return VIODRIVER_Init();
}

// Only the log is closed; switches, options and the format lock keep their values. A second call
// finds the log null and has nothing left to close.
VMB_EXPORT BOOL VIODRIVER_UnInit() {
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  LogPrint(st, "VIODRIVER_UnInit() enter \r\n");
  LogPrint(st, "VIODRIVER_UnInit() return\r\n");
  if (st.log) std::fclose(st.log);
  st.log = nullptr;
  return TRUE;
}

VMB_EXPORT BOOL VIODRIVER_GetCapability(DWORD* word) {
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  LogPrint(st, "VIODRIVER_GetCapability() enter\r\n");
  // The switches are those of the last VIODRIVER_Init, while the user frame size is asked for with
  // the ini path on each call.
  if (word) *word = CapabilityWord(st.switches, UserFrameSizeEnabled(IniPath()));
  LogPrint(st, "VIODRIVER_GetCapability() return\r\n");
  return TRUE;
}

VMB_EXPORT BOOL VIODRIVER_GetDriverName(char* name) { return CopyName(25500, name); }

VMB_EXPORT BOOL VIODRIVER_GetEncoderName(char* name) { return CopyName(25501, name); }

// Scans a registered stream or a file, adjusts the result to the switches and fills the caller's
// VIOFILEINFO. An error is recorded only when the stream or file does not exist; one that exists
// but cannot be scanned just returns FALSE.
VMB_EXPORT BOOL VIODRIVER_GetFileInfo(const char* name, void* fileInfo) {
  if (!name || !fileInfo) return FALSE;
  MPEGINFO info;
  const bool stream = IsStreamName(name);
  const bool ok = stream ? ScanStream(name, info) : ScanMpegFile(name, info);
  if (!ok && (stream ? !FindStream(name) : !std::filesystem::exists(name)))
    c32SetDLLErrInfo(name, kErrOpenFile, kModuleNumber, kTextFileInfo, 0, 1);
  {
    DriverState& st = State();
    std::lock_guard guard(st.lock);
    // Streams have no duration measure of their own: their frames stay counted.
    if (ok && !stream && ChooseReaders(st.switches).framesByDuration) MeasureFramesByDuration(name, info);
    // Sound alone in AC-3 is reported as no sound while its decoding is switched off. The call
    // still succeeds, and a file that also has video keeps its sound entry.
    if (ok && info.audioType == kAudioAc3 && !st.switches.decodeAc3 && !info.hasVideo) {
      info.hasAudio = 0;
      info.sampleCount = 0;
      info.flags &= ~2u;
    }
  }
  // The caller's block is copied in, filled and copied back, so it needs no particular alignment
  // but must hold a whole VIOFILEINFO. It is written back after a failed scan too.
  VIOFILEINFO out;
  std::memcpy(&out, fileInfo, sizeof out);
  FillFileInfo(info, ok, out);
  std::memcpy(fileInfo, &out, sizeof out);
  return ok ? TRUE : FALSE;
}

// Answers two types, time code and private data, from the first 256 KiB. The state lock is held
// only around the log lines, so a slow read does not block other calls.
VMB_EXPORT BOOL VIODRIVER_GetMiscData(const char* name, int type, void* buffer,
                                                                 int bufferSize) {
  DriverState& st = State();
  {
    std::lock_guard guard(st.lock);
    if (name)
      LogPrint(st, "VIODRIVER_GetMiscData enter = File=%.200s type=%d nBufSize=%d \r\n", name, type, bufferSize);
    else
      LogPrint(st, "VIODRIVER_GetMiscData enter = No File type=%d nBufSize=%d \r\n", type, bufferSize);
  }
  constexpr int kTimeCode = 101;
  constexpr int kPrivateData = 102;
  // A time code needs room for the whole structure, while private data takes whatever positive
  // size is offered and is cut to it.
  const bool fits = type == kTimeCode ? bufferSize >= static_cast<int>(sizeof(DSTIMECODE)) : bufferSize > 0;
  bool ok = false;
  if ((type == kTimeCode || type == kPrivateData) && name && buffer && fits) {
    // The first group of pictures and the user data of the first sequence
    // stand near the start of the file.
    constexpr std::size_t kLook = 256 * 1024;
    std::vector<std::uint8_t> bytes;
    bool read = false;
    if (IsStreamName(name)) {
      if (const std::shared_ptr<StreamEntry> entry = FindStream(name)) {
        bytes = entry->ReadAt(0, kLook);
        read = true;
      }
    } else if (std::FILE* f = platform::OpenRegularFileStream(name)) {
      bytes.resize(kLook);
      // fread's count shrinks the buffer to what was really read, so a 10 KiB file is searched as
      // 10 KiB and not as 10 KiB followed by zeros.
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
      read = true;
    }
    if (read) {
      if (type == kTimeCode) {
        DSTIMECODE tc{};
        ok = FindGopTimeCode(bytes, tc);
        // The buffer is touched only when a time code was found; after a failure it keeps what it
        // held.
        if (ok) std::memcpy(buffer, &tc, sizeof tc);
      } else {
        // The caller's whole buffer is written: the data, then zeros.
        const std::span<const std::uint8_t> data = FindPrivateData(bytes);
        ok = !data.empty();
        if (ok) {
          const std::size_t size = static_cast<std::size_t>(bufferSize);
          // With a buffer of 100 bytes, 40 bytes of data are followed by 60 zeros, and 200 bytes
          // of data are cut to the first 100 with TRUE still returned.
          std::memset(buffer, 0, size);
          std::memcpy(buffer, data.data(), std::min(size, data.size()));
        }
      }
    }
  }
  std::lock_guard guard(st.lock);
  LogPrint(st, ok ? "VIODRIVER_GetMiscData return TRUE\r\n" : "VIODRIVER_GetMiscData return FALSE\r\n");
  return ok ? TRUE : FALSE;
}

// Returns -1 for a name that is no stream or a type it does not know, 0 when there is no answer
// and 1 when `inOut` was filled. Type 8 writes eight bytes there, the stream's size.
VMB_EXPORT int VIODRIVER_Query(const char* name, int type, void* inOut, void*) {
  if (!IsStreamName(name) || (type != 1 && type != 2 && type != 4 && type != 8)) return -1;
  // The I-frame queries have no answer here: the stream's groups are not
  // indexed.
  if (type != 8) return 0;
  const std::shared_ptr<StreamEntry> entry = FindStream(name);
  if (!entry || !inOut) return 0;
  const auto size = static_cast<std::uint64_t>(entry->size);
  // The low half comes first: a size of 4294967301 is stored as 5, then 1.
  const std::uint32_t halves[2] = {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size >> 32)};
  std::memcpy(inOut, halves, sizeof halves);
  return 1;
}
}

namespace {

// Records handed to the caller are separate allocations of the byte image.
MpegOptions* NewRecord(const MpegOptions& from) { return new (std::nothrow) MpegOptions(from); }

// Null and invalid records both give the defaults, not the options in force. It locks the state
// itself, so callers take the lock only after it has returned.
MpegOptions ValidOrDefault(const MPEGOPTIONS* record) {
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  MpegOptions o;
  if (record) std::memcpy(o.bytes.data(), record, kOptionsSize);
  return record && o.Valid() ? o : st.defaults;
}

}  // namespace

extern "C" {

// Meant for two calls: without a blob it reports the size, and with a blob and a record it copies
// exactly kOptionsSize bytes and leaves `size` alone. The blob must have that room.
VMB_EXPORT BOOL VIODRIVER_PackOptions(const MPEGOPTIONS* record, void* blob,
                                                                   DWORD* size) {
  if (blob && record) std::memcpy(blob, record, kOptionsSize);
  else if (size) *size = kOptionsSize;
  return TRUE;
}

// `record` is purely an output here. A record it already points to is not released, unlike in
// VIODRIVER_GetOptions, so the caller frees that one itself.
VMB_EXPORT BOOL VIODRIVER_UnpackOptions(MPEGOPTIONS** record, const void* blob,
                                                                     DWORD size) {
  if (!record) return FALSE;
  MpegOptions def;
  int level = 0;
  {
    DriverState& st = State();
    std::lock_guard guard(st.lock);
    def = st.defaults;
    level = st.switches.performanceLevel;
  }
  MpegOptions out;
  if (!UnpackOptions(static_cast<const std::uint8_t*>(blob), size, def, level, out)) return FALSE;
  MpegOptions* made = NewRecord(out);
  if (!made) return FALSE;
  *record = reinterpret_cast<MPEGOPTIONS*>(made);
  return TRUE;
}

// Without a name the caller gets a copy of the options in force; with one, options derived from
// scanning that stream or file. *record must be null or a record from this driver, because it is
// freed.
VMB_EXPORT BOOL VIODRIVER_GetOptions(MPEGOPTIONS** record, const char* name) {
  if (!record) return FALSE;
  MpegOptions made;
  DriverState& st = State();
  if (!name) {
    std::lock_guard guard(st.lock);
    made = st.current;
  } else {
    MPEGINFO info;
    if (!(IsStreamName(name) ? ScanStream(name, info) : ScanMpegFile(name, info))) return FALSE;
    std::lock_guard guard(st.lock);
    made = OptionsForFile(info, st.switches.performanceLevel, st.switches.kavloAc3Encode != 0);
  }
  MpegOptions* copy = NewRecord(made);
  if (!copy) return FALSE;
  // The old record goes only once the new one exists, so after any failure the caller's record is
  // still valid.
  VIODRIVER_FreeOptions(*record);
  *record = reinterpret_cast<MPEGOPTIONS*>(copy);
  return TRUE;
}

// Puts a copy in force, so the caller still owns its record. Null or an invalid record brings back
// the defaults. A rate mode other than 0 or 1 becomes 0, with field order 1.
VMB_EXPORT BOOL VIODRIVER_SetOptions(const MPEGOPTIONS* record) {
  MpegOptions o = ValidOrDefault(record);
  if (o.RateMode() != 0 && o.RateMode() != 1) {
    o.SetU16(opt::kRateMode, 0);
    o.SetU16(opt::kFieldOrder, 1);
  }
  DriverState& st = State();
  std::lock_guard guard(st.lock);
  st.current = o;
  return TRUE;
}

// The record must have been made by this driver, since it is deleted as the MpegOptions it was
// allocated as. Null is accepted and does nothing.
VMB_EXPORT BOOL VIODRIVER_FreeOptions(MPEGOPTIONS* record) {
  delete reinterpret_cast<MpegOptions*>(record);
  return TRUE;
}

VMB_EXPORT BOOL VIODRIVER_GetPublicOptions(const MPEGOPTIONS* record,
                                                                        VIOPUBLICOPTIONS* out) {
  if (!out) return TRUE;
  const PublicOptions p = GetPublicOptions(ValidOrDefault(record));
  out->wVideoKbps = static_cast<WORD>(p.videoKbps);
  out->wLayer = static_cast<WORD>(p.layer);
  out->wAudioMode = static_cast<WORD>(p.audioMode);
  out->wAudioKbps = static_cast<WORD>(p.audioKbps);
  out->dwSampleRate = static_cast<DWORD>(p.sampleRate);
  out->dwStreamType = static_cast<DWORD>(p.streamType);
  out->wRateMode = static_cast<WORD>(p.rateMode);
  out->wFieldOrder = static_cast<WORD>(p.fieldOrder);
  return TRUE;
}

// Edits the caller's record in place without a validity check, so it must be a real record of this
// driver. With either pointer null nothing changes and the result is still TRUE.
VMB_EXPORT BOOL VIODRIVER_SetPublicOptions(MPEGOPTIONS* record,
                                                                        const VIOPUBLICOPTIONS* in) {
  if (!record || !in) return TRUE;
  auto* o = reinterpret_cast<MpegOptions*>(record);
  PublicOptions p;
  p.videoKbps = in->wVideoKbps;
  p.layer = in->wLayer;
  p.audioMode = in->wAudioMode;
  p.audioKbps = in->wAudioKbps;
  p.sampleRate = static_cast<int>(in->dwSampleRate);
  p.streamType = static_cast<int>(in->dwStreamType);
  p.rateMode = in->wRateMode;
  p.fieldOrder = in->wFieldOrder;
  SetPublicOptions(*o, p);
  return TRUE;
}

// Makes sure the caller ends up with a valid record: a null one is allocated from the defaults and
// an invalid one is overwritten with them. With `out` null that is all it does. A new record is
// the caller's to free.
VMB_EXPORT BOOL VIODRIVER_GetPublicOptionsEx(MPEGOPTIONS** record,
                                                                          VIOPUBLICOPTIONSEX* out) {
  if (!record) return FALSE;
  MpegOptions def;
  {
    DriverState& st = State();
    std::lock_guard guard(st.lock);
    def = st.defaults;
  }
  auto* o = reinterpret_cast<MpegOptions*>(*record);
  if (!o) {
    o = NewRecord(def);
    if (!o) return FALSE;
    *record = reinterpret_cast<MPEGOPTIONS*>(o);
  } else if (!o->Valid()) {
    *o = def;
  }
  if (!out) return TRUE;
  PublicOptionsEx p;
  // dwFlags is read before it is written, so the caller has to set it before the call.
  p.flags = out->dwFlags;
  GetPublicOptionsEx(*o, p);
  out->dwSize = sizeof(VIOPUBLICOPTIONSEX);
  out->wVideoKbps = static_cast<WORD>(p.videoKbps);
  out->wLayer = static_cast<WORD>(p.layer);
  out->wAudioMode = static_cast<WORD>(p.audioMode);
  out->wAudioKbps = static_cast<WORD>(p.audioKbps);
  out->dwStreamType = static_cast<DWORD>(p.streamType);
  out->dwSampleRate = static_cast<DWORD>(p.sampleRate);
  out->wRateMode = static_cast<WORD>(p.rateMode);
  out->wFieldOrder = static_cast<WORD>(p.fieldOrder);
  out->wVersion = 100;
  out->wWidth = static_cast<WORD>(p.width);
  out->wHeight = static_cast<WORD>(p.height);
  out->wFrameRate = static_cast<WORD>(p.frameRate);
  out->dwFlags = p.flags;
  out->dwAverageKbps = static_cast<DWORD>(p.averageKbps);
  out->lAudioKind = p.audioKind;
  return TRUE;
}

// Most arguments carry two 16-bit values in one DWORD. The edits start from the given record or,
// when there is none, from the options in force; VIODRIVER_GetPublicOptionsEx starts from the
// defaults instead.
VMB_EXPORT BOOL VIODRIVER_SetPublicOptionsEx(
    MPEGOPTIONS** record, DWORD, DWORD videoKbpsLayer, DWORD audioModeKbps, DWORD sampleRate, DWORD streamType,
    DWORD rateModeFieldOrder, DWORD height, DWORD widthFrameRate, DWORD flags, DWORD, DWORD audioKind) {
  if (!record) return FALSE;
  MpegOptions o;
  if (*record) {
    o = *reinterpret_cast<const MpegOptions*>(*record);
  } else {
    DriverState& st = State();
    std::lock_guard guard(st.lock);
    o = st.current;
  }
  auto low = [](DWORD v) { return static_cast<int>(v & 0xFFFF); };
  // The shift binds before the mask. For videoKbpsLayer 0x00021770 low() gives 6000 and high()
  // gives 2.
  auto high = [](DWORD v) { return static_cast<int>(v >> 16 & 0xFFFF); };
  PublicOptionsEx p;
  p.videoKbps = low(videoKbpsLayer);
  p.layer = high(videoKbpsLayer);
  p.audioMode = low(audioModeKbps);
  p.audioKbps = high(audioModeKbps);
  p.sampleRate = static_cast<int>(sampleRate);
  p.streamType = static_cast<int>(streamType);
  p.rateMode = low(rateModeFieldOrder);
  p.fieldOrder = high(rateModeFieldOrder);
  // The height stands in the upper half of its argument, and the lower half is ignored.
  p.height = high(height);
  p.width = low(widthFrameRate);
  p.frameRate = high(widthFrameRate);
  p.flags = flags;
  p.audioKind = static_cast<std::int32_t>(audioKind);
  SetPublicOptionsEx(o, p);
  if (*record) {
    *reinterpret_cast<MpegOptions*>(*record) = o;
  } else {
    MpegOptions* made = NewRecord(o);
    if (!made) return FALSE;
    *record = reinterpret_cast<MPEGOPTIONS*>(made);
  }
  return TRUE;
}

VMB_EXPORT BOOL VIODRIVER_CheckFrameSize(int* width, int* height, int frameRate) {
  if (!width || !height) return FALSE;
  int type = 0;
  {
    DriverState& st = State();
    std::lock_guard guard(st.lock);
    // The size is judged for the stream type in force, so the answer can change after
    // VIODRIVER_SetOptions.
    type = st.current.StreamType();
  }
  return CheckFrameSize(type, *width, *height, frameRate) ? TRUE : FALSE;
}
}
